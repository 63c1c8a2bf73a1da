// SPDX-License-Identifier: MIT
#include "app/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace vorlan {

namespace {

// Sizes come from the file's status; anything that is not a regular file
// (directory, device, FIFO, dangling link) has no length of its own.
std::uint64_t regularFileSize(const std::string& path) {
    struct stat status {};
    // A missing file and an empty one both give 0, so callers that need to tell them apart must
    // ask fileExists as well.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

// Coarse file system clocks (one or two seconds on some) and the kernel's
// own tick both stay well inside this.
constexpr std::int64_t kSettleSeconds = 3;

} // namespace

namespace {

std::optional<FileIdentity> identityFrom(const struct stat& status) {
    // Both fileIdentity overloads end here, so neither gives an identity for a directory or a
    // device.
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::uint64_t>(status.st_size);
    identity.modifiedSeconds = status.st_mtim.tv_sec;
    identity.modifiedNanoseconds = status.st_mtim.tv_nsec;
    identity.changedSeconds = status.st_ctim.tv_sec;
    identity.changedNanoseconds = status.st_ctim.tv_nsec;
    return identity;
}

} // namespace

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return identityFrom(status);
}

// Describes the file that was opened, even if its path has since been given to another one;
// comparing this with the identity by path reveals such a replacement.
std::optional<FileIdentity> fileIdentity(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return identityFrom(status);
}

bool identitySettled(const FileIdentity& identity, std::int64_t takenAt) {
    // With takenAt 100, a file modified at 97 is settled and one modified at 98 is not. Only the
    // modification time counts here, not the change time.
    return identity.modifiedSeconds <= takenAt - kSettleSeconds;
}

bool fileExists(const std::string& path) {
    // lstat: a dangling symbolic link still occupies the name.
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

std::uint32_t getFileLength(const std::string& path) {
    // A file of exactly 4 GiB gives 0 here, and one of 4 GiB + 5 bytes gives 5.
    return static_cast<std::uint32_t>(regularFileSize(path) & 0xFFFFFFFFu);
}

std::uint64_t fileLength64(const std::string& path) {
    return regularFileSize(path);
}

bool isDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isSpecialFile(const std::string& path) {
    struct stat status {};
    // False also for a missing path or a dangling link, since stat fails on both.
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

bool isSymbolicLink(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat status {};
    // A link to a regular file gives false here, and isSpecialFile gives false for it too, because
    // that one follows the link.
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The unit is chosen from the exact byte count, before rounding: 1023 gives "1023 bytes", 1536
// gives "1.50KB", and 1048575, one byte short of a MiB, gives "1024.00KB".
std::string formatSize(std::uint64_t byteCount) {
    constexpr std::uint64_t kKiB = 1ull << 10;
    constexpr std::uint64_t kMiB = 1ull << 20;
    constexpr std::uint64_t kGiB = 1ull << 30;
    char text[64];
    const double count = static_cast<double>(byteCount);
    if (byteCount >= kGiB) {
        std::snprintf(text, sizeof text, "%.2fGB", count / static_cast<double>(kGiB));
    } else if (byteCount >= kMiB) {
        std::snprintf(text, sizeof text, "%.2fMB", count / static_cast<double>(kMiB));
    } else if (byteCount < kKiB) {
        // The cast to int loses nothing, as the count is below 1024 in this branch.
        std::snprintf(text, sizeof text, "%d bytes", static_cast<int>(byteCount));
    } else {
        std::snprintf(text, sizeof text, "%.2fKB", count / static_cast<double>(kKiB));
    }
    return text;
}

std::uint64_t totalPhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1. Callers get 0 for an unknown size and must not take it for a
    // real amount.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::string joinPath(const std::string& directory, const std::string& name) {
    // Nothing is normalized: "a/" and "b" give "a//b", and an empty directory gives "/b", a path
    // from the root.
    return directory + "/" + name;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "/file" and "file" both give an empty string, so the result alone does not tell the root
    // from a path without a directory.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A path that ends in a slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace vorlan
