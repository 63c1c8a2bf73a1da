// SPDX-License-Identifier: MIT
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlan {

// The kinds of file-system call that tests can make fail.
enum class FileCall { Open, Read, Write, Rename, Sync };
inline constexpr std::size_t kFileCallKinds = 5;

// Thin wrappers over the system calls that the code touching the user's files
// and the settings makes. Outside a FileFaultSession each is the system call
// behind one relaxed atomic load. Within one, the calls on paths under the
// session's directory are counted per kind, and the planned one fails.
namespace sys {
int open(const char* path, int flags, mode_t mode = 0);
int mkostemp(char* pattern, int flags);  // counted as Open
ssize_t read(int fd, void* buffer, std::size_t count);
ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset);
ssize_t write(int fd, const void* bytes, std::size_t count);
ssize_t pwrite(int fd, const void* bytes, std::size_t count, off_t offset);
int rename(const char* from, const char* to);
int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
              unsigned flags);  // counted as Rename
int link(const char* from, const char* to);  // counted as Rename
int fsync(int fd);
} // namespace sys

// A planned failure: call number `ordinal` (from 1) of kind `call` fails with
// `error`, or, when `error` is 0, transfers only half of what it was asked to
// (at least one byte; Read and Write only).
struct FileFault {
    FileCall call = FileCall::Write;
    std::uint64_t ordinal = 0;
    int error = 0;
};

// Test-only and process-wide: one session at a time. Counting starts at
// construction and ends at destruction. Calls on paths outside `directory`
// (a descriptor's path is looked up in /proc/self/fd) pass untouched and
// uncounted, so that a test can aim at one set's files or at the settings.
class FileFaultSession {
public:
    explicit FileFaultSession(const std::string& directory);
    FileFaultSession(const std::string& directory, const FileFault& fault);
    ~FileFaultSession();
    FileFaultSession(const FileFaultSession&) = delete;
    FileFaultSession& operator=(const FileFaultSession&) = delete;

    // Calls of `kind` counted so far.
    std::uint64_t count(FileCall kind) const;
    // Whether the planned failure has happened.
    bool fired() const;
};

} // namespace vorlan
