// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>

namespace vorlan {

// An exclusive advisory lock (flock) on a lock file of its own, held until
// destruction. The guarded file is replaced by rename, which would drop a
// lock taken on the file itself; the lock file keeps one inode for all
// writers. A lock file that was removed or replaced while this process
// waited is opened again, so removing it under the lock is safe.
class FileLock {
public:
    // Blocks until the lock is held; none when the lock file cannot be
    // opened or locked.
    static std::optional<FileLock> acquire(const std::filesystem::path& lockFile);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Removes the lock file while still holding it; waiting processes then
    // notice and start over.
    void removeLockFile();

private:
    FileLock(int descriptor, std::filesystem::path lockFile);

    int descriptor_;
    std::filesystem::path lockFile_;
};

} // namespace vorlan
