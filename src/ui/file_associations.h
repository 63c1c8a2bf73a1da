// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/product.h"

// The desktop's registration of this application as the handler of PAR
// files, on the freedesktop model. PAR 2.0 files have shared-mime-info's own
// type (application/x-par2); PAR version 1 files have ours, known by the
// first bytes of a file alone (the names a set's files take are worn by
// unrelated files too). An installed Vorlan (its package or `cmake
// --install`) brings our type and its desktop entry with it: only the
// types' default handler is set, in the user's mimeapps.list, as `xdg-mime
// default` does. Run from a build tree, everything is written under the
// current user's XDG directories: a shared-mime-info package declaring the
// type "Parity archive", a desktop entry that opens this executable with the
// file, and the default handler. Earlier versions registered a PAR 2.0 type
// of their own; a default recorded for it moves to application/x-par2. No
// toolkit is involved; failures are silent, as the callers want.
namespace vorlan {

inline constexpr std::string_view kParityMimeType = kParityMimeTypeName;
inline constexpr std::string_view kParityTypeName = "Parity archive";
inline constexpr std::string_view kPar2MimeType = kPar2MimeTypeName;
// The PAR 2.0 type Vorlan 2.9.0 and earlier declared themselves.
inline constexpr std::string_view kLegacyPar2MimeType = "application/x-vorlan-par2";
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

std::string mimePackageText();
// The desktop entry; Exec runs the quoted executable with the file.
std::string desktopEntryText(const std::string& executablePath,
                             const std::filesystem::path& iconFile);
// `value` with the string escapes of a desktop entry (\\ \n \t \r).
std::string escapedValue(std::string_view value);
// `argument` as one quoted argument of an Exec line, escaped for both the
// Exec quoting rules and the desktop entry's string escapes.
std::string quotedExecArgument(std::string_view argument);

// True when `packageText` declares our type with the PAR version 1 magic.
bool declaresParityType(std::string_view packageText);
// The first desktop entry named as default for `mimeType` in mimeapps.list.
std::optional<std::string> defaultHandler(std::string_view mimeAppsText,
                                          std::string_view mimeType);
// mimeapps.list with `desktopEntryId` as the default for `mimeType`; every
// other line is kept.
std::string withDefaultHandler(std::string_view mimeAppsText, std::string_view mimeType,
                               std::string_view desktopEntryId);
// mimeapps.list without the legacy PAR 2.0 type's default; when it named
// `desktopEntryId` and application/x-par2 has no default yet, that entry
// becomes it. Unchanged when the legacy type has no default.
std::string withLegacyPar2DefaultMoved(std::string_view mimeAppsText,
                                       std::string_view desktopEntryId);

// Writes the package, the desktop entry (and the icon, when given PNG
// bytes), then the default handler; stops at the first part that cannot be
// written and keeps what was written before it.
void associateFileTypes(const AssociationFiles& files, const std::string& executablePath,
                        std::string_view iconPng = {});
// True when the package declares our type and our desktop entry is the
// default of both types; it then writes everything again, so that the entry
// follows the executable's current location. A legacy PAR 2.0 default of
// our entry is moved first.
bool isAssociated(const AssociationFiles& files, const std::string& executablePath,
                  std::string_view iconPng = {});

// The installed case: true when the installed entry is the default of both
// types in mimeapps.list (after moving a legacy PAR 2.0 default of it);
// setting it writes those lines alone (every other line is kept) and
// nothing else.
bool isInstalledEntryDefault(const AssociationFiles& files);
void makeInstalledEntryDefault(const AssociationFiles& files);

} // namespace vorlan
