// SPDX-License-Identifier: MIT
#include "ui/file_associations.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/atomic_file.h"

extern char** environ;

namespace vorlan {
namespace {

constexpr std::size_t kMaxReadBytes = 1 << 20;
constexpr int kLastVolumeExtension = 30;
constexpr std::string_view kDefaultApplications = "[Default Applications]";

std::filesystem::path xdgDirectory(const char* variable, const char* fallbackBelowHome) {
    if (const char* value = ::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    if (const char* home = ::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / fallbackBelowHome;
    }
    return {};
}

std::string readText(const std::filesystem::path& file) {
    const std::optional<FileContents> contents = readFileContents(file, kMaxReadBytes);
    return contents ? contents->text : std::string();
}

bool writeText(const std::filesystem::path& file, std::string_view text) {
    if (file.empty() || !createPrivateDirectories(file.parent_path())) return false;
    return replaceFileAtomically(file, text);
}

// Runs update-mime-database on the user's database, quietly; a missing tool
// leaves the package to be picked up by the next update.
void compileMimeDatabase(const std::filesystem::path& mimeDirectory) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "update-mime-database";
    std::string directory = mimeDirectory.string();
    char* arguments[] = {program.data(), directory.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments, environ) == 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        result.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return result;
}

// The key of a "key=value" line, or empty.
std::string_view lineKey(std::string_view line) {
    const std::size_t equals = line.find('=');
    return equals == std::string_view::npos ? std::string_view{} : trimmed(line.substr(0, equals));
}

bool isSectionHeader(std::string_view line) {
    line = trimmed(line);
    return !line.empty() && line.front() == '[';
}

// Records `desktopEntryId` as the type's default; an existing list that
// cannot be read is left alone rather than replaced.
void writeDefaultHandler(const AssociationFiles& files, std::string_view desktopEntryId) {
    if (files.mimeApps.empty()) return;
    const std::optional<FileContents> current = readFileContents(files.mimeApps, kMaxReadBytes);
    if (!current) return;
    const std::string withPar1 = withDefaultHandler(current->text, kParityMimeType, desktopEntryId);
    writeText(files.mimeApps, withDefaultHandler(withPar1, kPar2MimeType, desktopEntryId));
}

// Both types open with `desktopEntryId`.
bool isDefaultForBothTypes(const AssociationFiles& files, std::string_view desktopEntryId) {
    const std::string mimeApps = readText(files.mimeApps);
    return defaultHandler(mimeApps, kParityMimeType) == desktopEntryId &&
           defaultHandler(mimeApps, kPar2MimeType) == desktopEntryId;
}

} // namespace

std::string installedDesktopEntryId() { return std::string(kApplicationId) + ".desktop"; }

bool runsInstalled(const std::filesystem::path& executablePath) {
    if (!executablePath.is_absolute()) return false;
    const std::filesystem::path entry = executablePath.parent_path().parent_path() / "share" /
                                        "applications" / installedDesktopEntryId();
    std::error_code error;
    return std::filesystem::is_regular_file(entry, error);
}

AssociationFiles AssociationFiles::forCurrentUser() {
    AssociationFiles files;
    const std::filesystem::path dataHome = xdgDirectory("XDG_DATA_HOME", ".local/share");
    const std::filesystem::path configHome = xdgDirectory("XDG_CONFIG_HOME", ".config");
    if (!dataHome.empty()) {
        files.mimeDirectory = dataHome / "mime";
        files.mimePackage = files.mimeDirectory / "packages" / "vorlan.xml";
        files.desktopEntry = dataHome / "applications" / std::string(kDesktopEntryId);
        files.icon = dataHome / "icons" / "vorlan.png";
    }
    if (!configHome.empty()) files.mimeApps = configHome / "mimeapps.list";
    return files;
}

std::vector<std::string> parityGlobs() {
    std::vector<std::string> globs{"*.par"};
    for (int volume = 0; volume <= kLastVolumeExtension; ++volume) {
        char glob[8];
        std::snprintf(glob, sizeof glob, "*.p%02d", volume);
        globs.emplace_back(glob);
    }
    return globs;
}

std::string mimePackageText() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"";
    text += kParityMimeType;
    text += "\">\n    <comment>";
    text += kParityTypeName;
    text += "</comment>\n";
    // Weight above the default: these extensions belong to the parity type
    // even where another type claims one of them.
    for (const std::string& glob : parityGlobs()) {
        text += "    <glob pattern=\"" + glob + "\" weight=\"60\"/>\n";
    }
    text += "  </mime-type>\n  <mime-type type=\"";
    text += kPar2MimeType;
    text += "\">\n    <comment>";
    text += kPar2TypeName;
    text += "</comment>\n"
            "    <magic priority=\"60\">\n"
            "      <match type=\"string\" offset=\"0\" value=\"PAR2\\0PKT\"/>\n"
            "    </magic>\n"
            "    <glob pattern=\"";
    text += kPar2Glob;
    text += "\" weight=\"60\"/>\n  </mime-type>\n</mime-info>\n";
    return text;
}

std::string escapedValue(std::string_view value) {
    std::string escaped;
    for (const char c : value) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string quotedExecArgument(std::string_view argument) {
    // Exec quoting: inside double quotes, " ` $ and \ take a backslash; a
    // literal % is written %%. The whole value then goes through the string
    // escapes of a key file.
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return escapedValue(quoted);
}

std::string desktopEntryText(const std::string& executablePath,
                             const std::filesystem::path& iconFile) {
    std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Vorlan\n"
        "Comment=";
    text += kParityTypeName;
    text += "\nExec=" + quotedExecArgument(executablePath) + " %f\n";
    if (!iconFile.empty()) text += "Icon=" + escapedValue(iconFile.string()) + "\n";
    text += "Terminal=false\nMimeType=";
    text += kParityMimeType;
    text += ";";
    text += kPar2MimeType;
    text += ";\nCategories=Utility;Archiving;\n";
    return text;
}

bool declaresEveryParityGlob(std::string_view packageText) {
    const std::string typeAttribute = "type=\"" + std::string(kParityMimeType) + "\"";
    if (packageText.find(typeAttribute) == std::string_view::npos) return false;
    for (const std::string& glob : parityGlobs()) {
        if (packageText.find("<glob pattern=\"" + glob + "\"") == std::string_view::npos) {
            return false;
        }
    }
    const std::string par2Type = "type=\"" + std::string(kPar2MimeType) + "\"";
    return packageText.find(par2Type) != std::string_view::npos &&
           packageText.find("<glob pattern=\"" + std::string(kPar2Glob) + "\"") !=
               std::string_view::npos;
}

std::optional<std::string> defaultHandler(std::string_view mimeAppsText,
                                          std::string_view mimeType) {
    bool inDefaults = false;
    for (const std::string_view line : lines(mimeAppsText)) {
        if (isSectionHeader(line)) {
            inDefaults = trimmed(line) == kDefaultApplications;
            continue;
        }
        if (!inDefaults || lineKey(line) != mimeType) continue;
        std::string_view value = trimmed(line.substr(line.find('=') + 1));
        value = trimmed(value.substr(0, value.find(';')));
        if (value.empty()) return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

std::string withDefaultHandler(std::string_view mimeAppsText, std::string_view mimeType,
                               std::string_view desktopEntryId) {
    const std::string entry =
        std::string(mimeType) + "=" + std::string(desktopEntryId) + ";";
    std::string result;
    bool inDefaults = false;
    bool sectionSeen = false;
    bool written = false;
    for (const std::string_view line : lines(mimeAppsText)) {
        if (isSectionHeader(line)) {
            if (inDefaults && !written) {
                result += entry + "\n";
                written = true;
            }
            inDefaults = trimmed(line) == kDefaultApplications;
            sectionSeen = sectionSeen || inDefaults;
        } else if (inDefaults && lineKey(line) == mimeType) {
            if (!written) result += entry + "\n";
            written = true;
            continue;
        }
        result += line;
        result += '\n';
    }
    if (!written) {
        if (!sectionSeen) {
            if (!result.empty()) result += '\n';
            result += std::string(kDefaultApplications) + "\n";
        }
        result += entry + "\n";
    }
    return result;
}

void associateFileTypes(const AssociationFiles& files, const std::string& executablePath,
                        std::string_view iconPng) {
    if (!writeText(files.mimePackage, mimePackageText())) return;
    if (files.updateMimeDatabase) compileMimeDatabase(files.mimeDirectory);

    const bool haveIcon = !iconPng.empty() && writeText(files.icon, iconPng);
    const std::filesystem::path iconFile = haveIcon ? files.icon : std::filesystem::path();
    if (!writeText(files.desktopEntry, desktopEntryText(executablePath, iconFile))) return;
    writeDefaultHandler(files, kDesktopEntryId);
}

bool isAssociated(const AssociationFiles& files, const std::string& executablePath,
                  std::string_view iconPng) {
    if (files.mimePackage.empty() || files.mimeApps.empty()) return false;
    if (!declaresEveryParityGlob(readText(files.mimePackage))) return false;
    if (!isDefaultForBothTypes(files, kDesktopEntryId)) return false;
    associateFileTypes(files, executablePath, iconPng);
    return true;
}

bool isInstalledEntryDefault(const AssociationFiles& files) {
    if (files.mimeApps.empty()) return false;
    return isDefaultForBothTypes(files, installedDesktopEntryId());
}

void makeInstalledEntryDefault(const AssociationFiles& files) {
    writeDefaultHandler(files, installedDesktopEntryId());
}

} // namespace vorlan
