// SPDX-License-Identifier: MIT
#include "io/block_file.h"

#include "app/file_faults.h"
#include "io/write_activity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorlan {

// Works on a local descriptor and hands it to fd_ only after every check has passed, so a failed
// open leaves the object's state as it was, apart from openFailure_. A second open without close()
// is refused and the first file stays open.
bool BlockFile::open(const std::string& path, bool bypassCache, WhileWritten whileWritten)
{
    if (fd_.valid()) {
        openFailure_ = "already open";
        return false;
    }
    openFailure_.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is rejected
    // below as not a regular file.
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool direct = false;
    int fd = -1;
    if (bypassCache) {
        fd = sys::open(path.c_str(), kFlags | O_DIRECT);
        direct = fd >= 0;
    }
    // Reached with -1 both when no bypass was asked for and when O_DIRECT failed for whatever
    // reason; the error reported is then that of this plain open.
    if (fd < 0) {
        fd = sys::open(path.c_str(), kFlags);
    }
    if (fd < 0) {
        openFailure_ = std::strerror(errno);
        return false;
    }
    // Owns the descriptor from here on, so each early return below closes it.
    FileDescriptor file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        openFailure_ = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode) || status.st_size <= 0) {
        openFailure_ = S_ISREG(status.st_mode) ? "the file is empty" : "not a regular file";
        return false;
    }
    // A file still being written (a download in progress) is not read yet.
    // Where that cannot be told, it is read: the content decides.
    if (whileWritten == WhileWritten::Refuse && writeActivityByLease(fd) == WriteActivity::Writing) {
        openFailure_ = "another process has the file open for writing";
        return false;
    }
    fd_ = std::move(file);
    length_ = static_cast<std::uint64_t>(status.st_size);
    direct_.store(direct, std::memory_order_relaxed);
    if (!direct) {
        ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    return true;
}

std::optional<FileIdentity> BlockFile::identity() const
{
    if (!fd_.valid()) {
        return std::nullopt;
    }
    return fileIdentity(fd_.get());
}

void BlockFile::close()
{
    fd_.reset();
    length_ = 0;
    direct_.store(false, std::memory_order_relaxed);
}

// Switches the open descriptor itself to cached reads, so no reopening is needed. direct_ is
// cleared even if fcntl fails: a repeated EINVAL in readBlock is then returned instead of being
// retried forever.
void BlockFile::useCache()
{
    const int flags = ::fcntl(fd_.get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd_.get(), F_SETFL, flags & ~O_DIRECT);
    }
    ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    direct_.store(false, std::memory_order_relaxed);
}

bool BlockFile::readExactly(std::uint8_t* buffer, std::size_t size, std::uint64_t offset)
{
    for (std::size_t got = 0; got < size;) {
        // Short reads are continued: with size 10000 and a first read of 4096 bytes, the next asks
        // for 5904 at offset + 4096.
        const BlockReadResult result = readBlock(buffer + got, size - got, offset + got);
        if (result.failed() || result.bytes == 0) {
            // Zero tells the caller that the file ended early, as opposed to a read error.
            errno = result.failed() ? result.error : 0;
            return false;
        }
        got += static_cast<std::size_t>(result.bytes);
    }
    return true;
}

void BlockFile::prefetch(std::uint64_t offset, std::size_t size)
{
    if (!bypassesCache()) {
        ::posix_fadvise(fd_.get(), static_cast<off_t>(offset), static_cast<off_t>(size),
                        POSIX_FADV_WILLNEED);
    }
}

BlockReadResult BlockFile::readBlock(std::uint8_t* buffer, std::size_t size, std::uint64_t offset)
{
    for (;;) {
        const ssize_t got = sys::pread(fd_.get(), buffer, size, static_cast<off_t>(offset));
        if (got >= 0) {
            return {got, 0};
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        // Taken at most once per open, since useCache clears the flag tested here; the same range
        // is then read again through the page cache.
        if (error == EINVAL && bypassesCache()) {
            useCache();
            continue;
        }
        return {-1, error};
    }
}

} // namespace vorlan
