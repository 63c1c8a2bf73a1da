// SPDX-License-Identifier: MIT
#include "ui/desktop_association.h"

#include <stdexcept>

#include "ui/file_associations.h"
#include "ui/help_pages.h"

namespace vorlan {
namespace {

// Chooses between two ways of registering the program for PAR files. When it runs installed, only
// the default handler is tested or set; otherwise its own path and the logo bytes go along, empty
// when the logo cannot be loaded, since both are written into the user's files.
std::string iconBytes() {
    try {
        return loadPageResource(page_resources::logo);
    } catch (const std::runtime_error&) {
        return {};  // the entry goes without an icon
    }
}

} // namespace

bool isAssociated(const std::string& executablePath) {
    const AssociationFiles files = AssociationFiles::forCurrentUser();
    if (runsInstalled(executablePath)) return isInstalledEntryDefault(files);
    return isAssociated(files, executablePath, iconBytes());
}

void associateFileTypes(const std::string& executablePath) {
    const AssociationFiles files = AssociationFiles::forCurrentUser();
    if (runsInstalled(executablePath)) {
        makeInstalledEntryDefault(files);
        return;
    }
    associateFileTypes(files, executablePath, iconBytes());
}

} // namespace vorlan
