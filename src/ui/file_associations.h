#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The desktop's registration of this application as the handler of PAR
// files, on the freedesktop model: a shared-mime-info package declaring the
// type "Parity archive" for *.par and *.p00 ... *.p30, a desktop entry that
// opens the application with the file, and the type's default handler in
// mimeapps.list, all under the current user's XDG directories. No toolkit
// is involved; failures are silent, as the callers want.
namespace vorlan {

inline constexpr std::string_view kParityMimeType = "application/x-vorlan-par";
inline constexpr std::string_view kParityTypeName = "Parity archive";
inline constexpr std::string_view kDesktopEntryId = "vorlan.desktop";

// Where the registration lives.
struct AssociationFiles {
    std::filesystem::path mimeDirectory;  // the user's MIME database
    std::filesystem::path mimePackage;    // our package inside it
    std::filesystem::path desktopEntry;
    std::filesystem::path icon;
    std::filesystem::path mimeApps;
    // Recompile the user's MIME database after the package is written.
    bool updateMimeDatabase = true;

    // Below $XDG_DATA_HOME (default ~/.local/share) and $XDG_CONFIG_HOME
    // (default ~/.config); empty paths when neither the variable nor HOME
    // gives an absolute directory.
    static AssociationFiles forCurrentUser();
};

// "*.par", then "*.p00" ... "*.p30".
std::vector<std::string> parityGlobs();

std::string mimePackageText();
// The desktop entry; Exec runs the quoted executable with the file.
std::string desktopEntryText(const std::string& executablePath,
                             const std::filesystem::path& iconFile);
// `value` with the string escapes of a desktop entry (\\ \n \t \r).
std::string escapedValue(std::string_view value);
// `argument` as one quoted argument of an Exec line, escaped for both the
// Exec quoting rules and the desktop entry's string escapes.
std::string quotedExecArgument(std::string_view argument);

// True when `packageText` maps every parity glob to our type.
bool declaresEveryParityGlob(std::string_view packageText);
// The first desktop entry named as default for `mimeType` in mimeapps.list.
std::optional<std::string> defaultHandler(std::string_view mimeAppsText,
                                          std::string_view mimeType);
// mimeapps.list with `desktopEntryId` as the default for `mimeType`; every
// other line is kept.
std::string withDefaultHandler(std::string_view mimeAppsText, std::string_view mimeType,
                               std::string_view desktopEntryId);

// Writes the package, the desktop entry (and the icon, when given PNG
// bytes), then the default handler; stops at the first part that cannot be
// written and keeps what was written before it.
void associateFileTypes(const AssociationFiles& files, const std::string& executablePath,
                        std::string_view iconPng = {});
// True when the package declares every parity glob and our desktop entry is
// the type's default; it then writes everything again, so that the entry
// follows the executable's current location.
bool isAssociated(const AssociationFiles& files, const std::string& executablePath,
                  std::string_view iconPng = {});

} // namespace vorlan
