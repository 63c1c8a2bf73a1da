// SPDX-License-Identifier: MIT
#include "ui/file_associations.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/atomic_file.h"

// Registers a desktop entry as the default handler of the PAR types by editing files in the user's
// XDG directories, and tests that registration. The set of paths is built first and handed to each
// operation; an empty path stands for a place that could not be determined, and nothing is written
// there. The list of defaults is handled as text: some functions take its content and return the
// changed content, others read and replace the file around them. The tests can write as well,
// because they first move a legacy PAR 2.0 default.
extern char** environ;

namespace vorlan {
namespace {

// 1048576 bytes, the limit given to each read here.
constexpr std::size_t kMaxReadBytes = 1 << 20;
// The first bytes of a PAR version 1 file, as a MIME package writes them.
constexpr std::string_view kParityMagic = "PAR\\0\\0\\0\\0\\0";
constexpr std::string_view kDefaultApplications = "[Default Applications]";

// Only absolute values count, as the XDG rules ask; an unset, empty or relative variable falls
// back to the place below HOME. Without an absolute HOME either, the result is an empty path,
// which callers must test for.
std::filesystem::path xdgDirectory(const char* variable, const char* fallbackBelowHome) {
    if (const char* value = ::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    if (const char* home = ::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / fallbackBelowHome;
    }
    return {};
}

// A file that cannot be read looks like an empty one here, which suits the tests. Code that writes
// the file back calls readFileContents itself to tell the two apart.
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
    // The child's three standard streams go to /dev/null, so the tool neither waits for input nor
    // prints into the terminal the program was started from.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Held in std::string variables because the argument array needs writable char pointers that
    // stay valid through the spawn.
    std::string program = "update-mime-database";
    std::string directory = mimeDirectory.string();
    char* arguments[] = {program.data(), directory.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments, environ) == 0) {
        int status = 0;
        // A signal can interrupt the wait, so it is repeated on EINTR; giving up would leave the
        // child unreaped. Its exit status is not used.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // A carriage return goes too, so lines of a CRLF file compare equal to plain ones.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The views point into `text`, which must outlive them. A final newline adds no empty line: "a\n"
// gives one line, "a\n\nb" gives three.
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

// Records `desktopEntryId` as the default of both types (a legacy PAR 2.0
// line goes); an existing list that cannot be read is left alone rather
// than replaced.
void writeDefaultHandler(const AssociationFiles& files, std::string_view desktopEntryId) {
    if (files.mimeApps.empty()) return;
    const std::optional<FileContents> current = readFileContents(files.mimeApps, kMaxReadBytes);
    if (!current) return;
    // The legacy line goes first; the two calls after it then set both types whatever they held
    // before, and the file is written once with the final text.
    std::string text = withLegacyPar2DefaultMoved(current->text, desktopEntryId);
    text = withDefaultHandler(text, kParityMimeType, desktopEntryId);
    writeText(files.mimeApps, withDefaultHandler(text, kPar2MimeType, desktopEntryId));
}

// The person chose our entry for the PAR 2.0 type earlier versions
// declared: the choice carries over to the desktop's type, silently.
void moveLegacyPar2Default(const AssociationFiles& files, std::string_view desktopEntryId) {
    if (files.mimeApps.empty()) return;
    const std::optional<FileContents> current = readFileContents(files.mimeApps, kMaxReadBytes);
    if (!current) return;
    const std::string moved = withLegacyPar2DefaultMoved(current->text, desktopEntryId);
    // Without a legacy line the text comes back unchanged, so an ordinary test does not rewrite
    // the file.
    if (moved != current->text) writeText(files.mimeApps, moved);
}

// Both types open with `desktopEntryId`.
bool isDefaultForBothTypes(const AssociationFiles& files, std::string_view desktopEntryId) {
    const std::string mimeApps = readText(files.mimeApps);
    // A type without a default gives an empty optional, which never equals an id.
    return defaultHandler(mimeApps, kParityMimeType) == desktopEntryId &&
           defaultHandler(mimeApps, kPar2MimeType) == desktopEntryId;
}

} // namespace

std::string installedDesktopEntryId() { return std::string(kApplicationId) + ".desktop"; }

// Looks for the entry beside the program's bin directory: /usr/bin/vorlan leads to
// /usr/share/applications. A relative path is refused, as it would be resolved against the working
// directory.
bool runsInstalled(const std::filesystem::path& executablePath) {
    if (!executablePath.is_absolute()) return false;
    const std::filesystem::path entry = executablePath.parent_path().parent_path() / "share" /
                                        "applications" / installedDesktopEntryId();
    // The overload with an error code reports failures as false instead of throwing.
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

std::string mimePackageText() {
    // By content only, as the installed package declares it: a lone name
    // match would outrank the content of an unrelated notes.p05.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"";
    text += kParityMimeType;
    text += "\">\n    <comment>";
    text += kParityTypeName;
    text += "</comment>\n"
            "    <magic priority=\"80\">\n"
            "      <match type=\"string\" offset=\"0\" value=\"";
    text += kParityMagic;
    text += "\"/>\n    </magic>\n  </mime-type>\n</mime-info>\n";
    return text;
}

// Works character by character on the input, so backslashes added for one character are not
// escaped again.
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

// The two layers matter: /opt/a$b first becomes "/opt/a\$b" and then, with the backslash doubled
// by escapedValue, "/opt/a\\$b" in the file.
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
    // The %f stays outside the quoting, which would turn it into a literal %%f; the desktop
    // replaces it with the file to open.
    text += "\nExec=" + quotedExecArgument(executablePath) + " %f\n";
    if (!iconFile.empty()) text += "Icon=" + escapedValue(iconFile.string()) + "\n";
    text += "Terminal=false\nMimeType=";
    text += kParityMimeType;
    text += ";";
    text += kPar2MimeType;
    text += ";\nCategories=Utility;Archiving;\n";
    return text;
}

// Searches for the same attribute spellings that mimePackageText writes, so a change to its
// quoting must be made here too.
bool declaresParityType(std::string_view packageText) {
    const std::string typeAttribute = "type=\"" + std::string(kParityMimeType) + "\"";
    const std::string magic = "value=\"" + std::string(kParityMagic) + "\"";
    return packageText.find(typeAttribute) != std::string_view::npos &&
           packageText.find(magic) != std::string_view::npos;
}

// The first line for the type within the section decides, and of its list only the first item:
// "a.desktop;b.desktop;" gives a.desktop. An empty first item counts as no default.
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

// Copies the list line by line and changes only the lines for `mimeType` in the defaults section,
// so other sections, comments and types survive. Each copied line ends in a newline, even if the
// last one had none.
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
            // The section ends without a line for the type, so the entry goes in before the next
            // header; later it would belong to the wrong section.
            if (inDefaults && !written) {
                result += entry + "\n";
                written = true;
            }
            inDefaults = trimmed(line) == kDefaultApplications;
            sectionSeen = sectionSeen || inDefaults;
        } else if (inDefaults && lineKey(line) == mimeType) {
            // The first line for the type is replaced in place and further ones are dropped,
            // leaving a single entry.
            if (!written) result += entry + "\n";
            written = true;
            continue;
        }
        result += line;
        result += '\n';
    }
    // Reached when the defaults section is the last one or is absent. Empty text becomes just the
    // header and the entry.
    if (!written) {
        if (!sectionSeen) {
            if (!result.empty()) result += '\n';
            result += std::string(kDefaultApplications) + "\n";
        }
        result += entry + "\n";
    }
    return result;
}

std::string withLegacyPar2DefaultMoved(std::string_view mimeAppsText,
                                       std::string_view desktopEntryId) {
    const std::optional<std::string> legacy = defaultHandler(mimeAppsText, kLegacyPar2MimeType);
    // Returned byte for byte, which lets moveLegacyPar2Default see by comparison that nothing
    // changed.
    if (!legacy) return std::string(mimeAppsText);
    std::string result;
    bool inDefaults = false;
    for (const std::string_view line : lines(mimeAppsText)) {
        if (isSectionHeader(line)) {
            inDefaults = trimmed(line) == kDefaultApplications;
        } else if (inDefaults && lineKey(line) == kLegacyPar2MimeType) {
            continue;
        }
        result += line;
        result += '\n';
    }
    // The legacy line is gone whichever handler it named, but the choice carries over only if it
    // named this entry and the current type has no default yet; an existing default wins.
    if (*legacy == desktopEntryId && !defaultHandler(result, kPar2MimeType)) {
        result = withDefaultHandler(result, kPar2MimeType, desktopEntryId);
    }
    return result;
}

// The default is recorded last, and a failed package or entry write stops before it, so the list
// is not pointed at an entry that could not be written.
void associateFileTypes(const AssociationFiles& files, const std::string& executablePath,
                        std::string_view iconPng) {
    if (!writeText(files.mimePackage, mimePackageText())) return;
    if (files.updateMimeDatabase) compileMimeDatabase(files.mimeDirectory);

    // A missing icon does not stop the registration: the empty path makes desktopEntryText leave
    // out the Icon line.
    const bool haveIcon = !iconPng.empty() && writeText(files.icon, iconPng);
    const std::filesystem::path iconFile = haveIcon ? files.icon : std::filesystem::path();
    if (!writeText(files.desktopEntry, desktopEntryText(executablePath, iconFile))) return;
    writeDefaultHandler(files, kDesktopEntryId);
}

// More than a test: when the registration holds, it is written again, so the entry follows a
// program that has moved and takes the current icon.
bool isAssociated(const AssociationFiles& files, const std::string& executablePath,
                  std::string_view iconPng) {
    if (files.mimePackage.empty() || files.mimeApps.empty()) return false;
    if (!declaresParityType(readText(files.mimePackage))) return false;
    // Must come before the check below, or a person who chose this entry for the legacy type would
    // be reported as not associated.
    moveLegacyPar2Default(files, kDesktopEntryId);
    if (!isDefaultForBothTypes(files, kDesktopEntryId)) return false;
    associateFileTypes(files, executablePath, iconPng);
    return true;
}

// Unlike isAssociated, this touches only the list of defaults; the user's package, entry and icon
// are not written.
bool isInstalledEntryDefault(const AssociationFiles& files) {
    if (files.mimeApps.empty()) return false;
    moveLegacyPar2Default(files, installedDesktopEntryId());
    return isDefaultForBothTypes(files, installedDesktopEntryId());
}

void makeInstalledEntryDefault(const AssociationFiles& files) {
    writeDefaultHandler(files, installedDesktopEntryId());
}

} // namespace vorlan
