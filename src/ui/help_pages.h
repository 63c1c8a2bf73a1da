// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ui/private_temp_directory.h"

namespace vorlan {

// A page or image carried inside the executable and the name it is written
// under; pages refer to their images by these bare names.
struct PageResource {
    const char* resourcePath;  // in the Qt resource system
    const char* fileName;
    const char* kind;  // "image", "image(2)" or "HTML", for the failure texts
};

namespace page_resources {
inline constexpr PageResource logo{":/vorlan/logo.png", "logo.png", "image"};
inline constexpr PageResource helpPicture{":/vorlan/help1.png", "help1.png", "image(2)"};
inline constexpr PageResource aboutPage{":/vorlan/about.html", "VorlanAboutBox.html", "HTML"};
inline constexpr PageResource helpPage{":/vorlan/help.html", "VorlanHelp.html", "HTML"};
} // namespace page_resources

// The bytes of a resource; throws std::runtime_error with "Unable to
// locate <kind> resource" when it is missing and "Unable to locate <kind>
// resource length" when it is empty.
std::string loadPageResource(const PageResource& resource);

// The files of one open About or Help window: written into a fresh private
// directory when the window opens and removed when it closes.
class WrittenPages {
public:
    // Writes `resources` in order; throws std::runtime_error with the
    // failure text of the first that cannot be loaded or written ("Unable to
    // create temporary <kind> resource file"), keeping those written before.
    void write(const std::vector<PageResource>& resources);
    // The written file of that name, or an empty path.
    std::filesystem::path pathOf(const char* fileName) const;
    const std::filesystem::path& directory() const { return directory_.path(); }
    void remove() { directory_.clear(); }

private:
    PrivateTempDirectory directory_;
};

} // namespace vorlan
