// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorlan {

// True when something exists at `path` (no access rights asked).
bool fileExists(const std::string& path);
// The size of a regular file; 0 when it is missing, unreadable or not a
// regular file. Sizes of 4 GiB and more give their low 32 bits: callers that
// must not be fooled by that use fileLength64.
std::uint32_t getFileLength(const std::string& path);
// The full size of a regular file; 0 as getFileLength.
std::uint64_t fileLength64(const std::string& path);
bool isDirectory(const std::string& path);
// True when `path` leads (links followed) to something other than a regular
// file: a directory, FIFO, socket or device.
bool isSpecialFile(const std::string& path);
// True for a symbolic link itself.
bool isSymbolicLink(const std::string& path);
// True for a regular file (not following a final symbolic link).
bool isRegularFile(const std::string& path);

// "%d bytes", "%.2fKB", "%.2fMB" or "%.2fGB" (2^30 and above in GB).
std::string formatSize(std::uint64_t byteCount);

// Total physical memory of the machine in bytes.
std::uint64_t totalPhysicalMemory();

// What tells a file apart from a changed or replaced one without reading
// it: where it lives (device and inode), its size, and when its content
// (mtime) and its inode (ctime, which no program can set back) last changed,
// to the nanosecond.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at `path` (links followed); none for
// anything else or when it cannot be examined.
std::optional<FileIdentity> fileIdentity(const std::string& path);
// The same for an open descriptor.
std::optional<FileIdentity> fileIdentity(int descriptor);

// Whether `identity`, taken at `takenAt` (seconds since 1970), can vouch for
// what was read after it: a file modified within the last few seconds may be
// written again within the same tick of the file system's clock without its
// times changing. A modification time in the future never settles.
bool identitySettled(const FileIdentity& identity, std::int64_t takenAt);

// `directory` + "/" + `name`.
std::string joinPath(const std::string& directory, const std::string& name);
// The part of `path` before its last '/' (empty when it has none), and the
// part after it (the whole path when it has none).
std::string directoryOf(const std::string& path);
std::string fileNameOf(const std::string& path);

} // namespace vorlan
