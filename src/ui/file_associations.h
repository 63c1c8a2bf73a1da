// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/product.h"

// The desktop's registration of this application as the handler of PAR
// files, on the freedesktop model. An installed Vorlan (its package or
// `cmake --install`) brings the MIME type and its desktop entry with it:
// only the type's default handler is set, in the user's mimeapps.list, as
// `xdg-mime default` does. Run from a build tree, everything is written
// under the current user's XDG directories: a shared-mime-info package
// declaring the type "Parity archive" for *.par and *.p00 ... *.p30 and a
// PAR 2.0 type for *.par2 and the PAR 2.0 magic, a
// desktop entry that opens this executable with the file, and the default
// handler. No toolkit is involved; failures are silent, as the callers want.
namespace vorlan {

inline constexpr std::string_view kParityMimeType = kParityMimeTypeName;
inline constexpr std::string_view kParityTypeName = "Parity archive";
inline constexpr std::string_view kPar2MimeType = kPar2MimeTypeName;
inline constexpr std::string_view kPar2TypeName = "PAR 2.0 parity archive";
inline constexpr std::string_view kPar2Glob = "*.par2";
// The entry a build tree writes. It differs from the installed entry's id,
// so that it never hides the installed one from the menus.
inline constexpr std::string_view kDesktopEntryId = "vorlan.desktop";

// "<application id>.desktop", the entry an installed Vorlan ships.
std::string installedDesktopEntryId();
// True when `executablePath` is an installed program: its prefix (the
// folder above its own) holds share/applications/<installed entry>.
bool runsInstalled(const std::filesystem::path& executablePath);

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

// The installed case: true when the installed entry is the type's default
// in mimeapps.list; setting it writes that line alone (every other line is
// kept) and nothing else.
bool isInstalledEntryDefault(const AssociationFiles& files);
void makeInstalledEntryDefault(const AssociationFiles& files);

} // namespace vorlan
