// SPDX-License-Identifier: MIT
#include "ui/private_temp_directory.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "io/file_descriptor.h"

namespace vorlan {

// Makes a directory on the first write and records each file it creates there, so that clear() can
// remove them again. write() calls create() itself, and after clear() the next write gets a new
// directory.
PrivateTempDirectory::~PrivateTempDirectory() { clear(); }

bool PrivateTempDirectory::create() {
    if (!path_.empty()) return true;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return false;
    std::string pattern = (base / "vorlan-XXXXXX").string();
    // mkdtemp() replaces the X characters in place, so `pattern` holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    path_ = pattern;
    return true;
}

std::filesystem::path PrivateTempDirectory::write(const std::string& fileName,
                                                  std::string_view bytes) {
    if (fileName.empty() || fileName.find('/') != std::string::npos || !create()) return {};
    const std::filesystem::path file = path_ / fileName;
    FileDescriptor descriptor(
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!descriptor.valid()) return {};
    // Recorded before the bytes are written, so clear() also removes a file that a failed write
    // cut short.
    files_.push_back(file);
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor.get(), data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return {};
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return file;
}

void PrivateTempDirectory::clear() {
    for (const std::filesystem::path& file : files_) ::unlink(file.c_str());
    files_.clear();
    // rmdir() takes only an empty directory, so the files go first.
    if (!path_.empty()) ::rmdir(path_.c_str());
    path_.clear();
}

} // namespace vorlan
