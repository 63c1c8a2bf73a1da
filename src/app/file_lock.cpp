// SPDX-License-Identifier: MIT
#include "app/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "app/file_faults.h"

namespace vorlan {

// Opens or creates the lock file, blocks in flock, then compares the inode it holds with the one
// the path names now. A match becomes a FileLock that owns the descriptor until its destructor
// closes it; a mismatch starts the loop again.
std::optional<FileLock> FileLock::acquire(const std::filesystem::path& lockFile) {
    for (;;) {
        const int descriptor = sys::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor < 0) return std::nullopt;
        int result;
        do {
            result = ::flock(descriptor, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            ::close(descriptor);
            return std::nullopt;
        }
        struct stat held {};
        struct stat current {};
        // If the previous holder unlinked the file, flock succeeds on an inode without a name, and
        // another process could lock a newly created file at the same time.
        if (::fstat(descriptor, &held) == 0 && ::stat(lockFile.c_str(), &current) == 0 &&
            held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
            return FileLock(descriptor, lockFile);
        }
        ::close(descriptor);  // the lock file went away while we waited
    }
}

FileLock::FileLock(int descriptor, std::filesystem::path lockFile)
    : descriptor_(descriptor), lockFile_(std::move(lockFile)) {}

// The -1 left behind keeps the moved-from object from closing the descriptor, which would drop the
// lock early.
FileLock::FileLock(FileLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), lockFile_(std::move(other.lockFile_)) {}

FileLock::~FileLock() {
    if (descriptor_ >= 0) ::close(descriptor_);  // closing releases the lock
}

void FileLock::removeLockFile() {
    ::unlink(lockFile_.c_str());
}

} // namespace vorlan
