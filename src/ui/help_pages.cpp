// SPDX-License-Identifier: MIT
#include "ui/help_pages.h"

#include <QFile>

#include <stdexcept>

// The resource file is compiled into the static library, which the linker
// would leave out unless something refers to it.
static void initialisePageResources() { Q_INIT_RESOURCE(vorlan); }

namespace vorlan {

std::string loadPageResource(const PageResource& resource) {
    // The static's initialiser runs on the first call alone, so the resources are registered
    // before the first ":/" path is looked up below.
    static const bool initialised = (initialisePageResources(), true);
    (void)initialised;
    // A std::string, since two char pointers cannot be joined with +.
    const std::string kind = resource.kind;
    QFile file(QString::fromLatin1(resource.resourcePath));
    if (!file.exists()) throw std::runtime_error("Unable to locate " + kind + " resource");
    if (file.size() <= 0) throw std::runtime_error("Unable to locate " + kind + " resource length");
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Unable to load " + kind + " resource");
    const QByteArray bytes = file.readAll();
    // A short read fails with the same text as a failed open, so no caller is handed part of a
    // page.
    if (bytes.size() != file.size()) throw std::runtime_error("Unable to load " + kind + " resource");
    return bytes.toStdString();
}

void WrittenPages::write(const std::vector<PageResource>& resources) {
    for (const PageResource& resource : resources) {
        const std::string bytes = loadPageResource(resource);
        // An empty path from the directory means the file was not written. The throw ends the
        // loop, so the resources after it are not tried.
        if (directory_.write(resource.fileName, bytes).empty()) {
            throw std::runtime_error("Unable to create temporary " + std::string(resource.kind) +
                                     " resource file");
        }
    }
}

std::filesystem::path WrittenPages::pathOf(const char* fileName) const {
    // Compares the last path component alone, so `fileName` has to be the bare name, without a
    // directory.
    for (const std::filesystem::path& file : directory_.files()) {
        if (file.filename() == fileName) return file;
    }
    return {};
}

} // namespace vorlan
