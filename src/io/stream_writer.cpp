// SPDX-License-Identifier: MIT
#include "io/stream_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/file_faults.h"
#include "app/user_interface.h"

namespace vorlan {

namespace {

void showWriteFailure(UserInterface* messages, int error)
{
    if (messages != nullptr) {
        messages->showMessage(std::string("Unable to write: ") + std::strerror(error),
                              MessageIcon::Error);
    }
}

} // namespace

StreamWriter::StreamWriter(UserInterface* messages) : messages_(messages) {}

StreamWriter::~StreamWriter()
{
    close();
}

bool StreamWriter::open(const std::string& path)
{
    if (fd_ >= 0) {
        return false;
    }
    const int fd = sys::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return false;
    }
    fd_ = fd;
    path_ = path;
    bytesWritten_ = 0;
    return true;
}

bool StreamWriter::write(const void* bytes, std::size_t count)
{
    if (fd_ < 0) {
        return false;
    }
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    std::size_t left = count;
    while (left != 0) {
        const ssize_t written = sys::write(fd_, next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            showWriteFailure(messages_, errno);
            return false;
        }
        if (written == 0) {
            showWriteFailure(messages_, ENOSPC);
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
        bytesWritten_ += static_cast<std::uint64_t>(written);
    }
    return true;
}

// A failed fsync or close means written data may not have reached the disk;
// callers often ignore the result of close, so the failure is shown here too.
bool StreamWriter::close()
{
    if (fd_ < 0) {
        return true;
    }
    int error = 0;
    // EINVAL: a pipe or device that has nothing to flush.
    if (sys::fsync(fd_) != 0 && errno != EINVAL) {
        error = errno;
    }
    if (::close(fd_) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    fd_ = -1;
    path_.clear();
    bytesWritten_ = 0;
    if (error != 0) {
        showWriteFailure(messages_, error);
        return false;
    }
    return true;
}

} // namespace vorlan
