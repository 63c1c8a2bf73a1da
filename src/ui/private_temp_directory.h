// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan {

// A directory of our own under the temporary directory ($TMPDIR, else
// /tmp), made fresh with mode 0700 on the first write, so that no other user
// can have placed a file or a link under the names written there. Files are
// created new (never opened through an existing name or link), mode 0600.
// Everything written, and the directory, is removed by clear() and when the
// object goes.
class PrivateTempDirectory {
public:
    PrivateTempDirectory() = default;
    PrivateTempDirectory(const PrivateTempDirectory&) = delete;
    PrivateTempDirectory& operator=(const PrivateTempDirectory&) = delete;
    ~PrivateTempDirectory();

    // Writes `bytes` as `fileName` (a bare name) and returns its path; an
    // empty path when the directory or the file could not be made.
    std::filesystem::path write(const std::string& fileName, std::string_view bytes);

    // Empty until the first successful write, and again after clear().
    const std::filesystem::path& path() const { return path_; }
    const std::vector<std::filesystem::path>& files() const { return files_; }

    // Removes the written files and the directory; failures are ignored.
    void clear();

private:
    bool create();

    std::filesystem::path path_;
    std::vector<std::filesystem::path> files_;
};

} // namespace vorlan
