// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/file_system.h"

#include "io/file_descriptor.h"

namespace vorlan {

// The outcome of one positional read: bytes read (0 at the end of the file)
// or, when negative, a failure with its errno value.
struct BlockReadResult {
    long long bytes = 0;
    int error = 0;
    bool failed() const { return bytes < 0; }
};

// A regular file opened for positional block reads. With cache bypass asked
// for, it opens with O_DIRECT; a file system that refuses it (EINVAL at open or
// at a read, e.g. for an unaligned offset after a short read) is read through
// the page cache instead, with sequential read-ahead advice.
//
// readBlock may be called from one thread at a time (not necessarily the one
// that opened the file).
// Whether a file another process holds open for writing may be read. Only
// readers whose every byte is checked again later (against a slice's or a
// whole file's checksum) read such a file.
enum class WhileWritten { Refuse, Read };

class BlockFile {
public:
    // Opens `path` read-only. Fails (false) for a missing file, anything that
    // is not a regular file, an empty file, and, unless `whileWritten` says
    // otherwise, a file that another process holds open for writing (a
    // download still in progress).
    bool open(const std::string& path, bool bypassCache, WhileWritten whileWritten = WhileWritten::Refuse);
    // Why the last open failed: the system's text, or what the file is not
    // ("not a regular file" ...). Empty after an open that succeeded.
    const std::string& openFailure() const { return openFailure_; }
    void close();

    bool isOpen() const { return fd_.valid(); }
    std::uint64_t length() const { return length_; }
    bool bypassesCache() const { return direct_.load(std::memory_order_relaxed); }
    // The identity of the open file; none when closed.
    std::optional<FileIdentity> identity() const;

    // Reads up to `size` bytes at `offset` into `buffer` (page-aligned, `size`
    // a multiple of 4096). Retries on EINTR; a short read is returned as is.
    BlockReadResult readBlock(std::uint8_t* buffer, std::size_t size, std::uint64_t offset);
    // Reads exactly `size` bytes at `offset` (through the page cache: any
    // buffer, size and offset), however many reads that takes. False on a
    // read error (errno is its error) or when the file ends first (errno 0).
    bool readExactly(std::uint8_t* buffer, std::size_t size, std::uint64_t offset);
    // Asks the kernel to start reading the range into the page cache without
    // waiting for it (cached reads only; a no-op with O_DIRECT).
    void prefetch(std::uint64_t offset, std::size_t size);

private:
    void useCache();

    FileDescriptor fd_;
    std::string openFailure_;
    std::uint64_t length_ = 0;
    std::atomic<bool> direct_{false};
};

} // namespace vorlan
