// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vorlan {

class UserInterface;

// Reads one file front to back in 64 KiB blocks. Reads go through the page
// cache with sequential advice by default; with cache bypass asked for, the
// file is opened with O_DIRECT where the file system takes it.
//
// Read-ahead mode keeps the next block in flight while the caller works on
// the previous one: for cached reads startRead asks the kernel to fetch the
// next block (POSIX_FADV_WILLNEED, on top of its sequential read-ahead) and
// nextBuffer copies it out; for O_DIRECT reads a helper thread reads the next
// block into the second buffer. The synchronous mode (setting
// disableOverlappingIO) yields exactly the same blocks.
//
// Calling pattern: open; startRead; loop { nextBuffer -> stop on null (error)
// or count 0 (end); startRead -> stop on false (error); use the block }.
// A block stays valid until the next nextBuffer. Not copyable; one thread.
class StreamReader {
public:
    static constexpr std::size_t kBlockSize = 0x10000;
    static constexpr std::uint32_t kWholeFile = 0xFFFFFFFF;
    // Reads go through the page cache unless asked otherwise: a file that was
    // just downloaded or written is usually still cached, O_DIRECT would read
    // it from the disk again, and even on a cold cache the kernel's
    // read-ahead beats 64 KiB direct reads (bench/md5.md has the figures).
    static constexpr bool kBypassCacheByDefault = false;
    // With O_DIRECT, below this many bytes after the first block, blocks are
    // read on the caller's thread: starting the helper thread would cost more
    // than the overlap gains.
    static constexpr std::uint32_t kMinReadAheadBytes = 8 * kBlockSize;

    // Mode from the current user's disableOverlappingIO setting. `messages`
    // (may be null) receives the allocation failure messages.
    explicit StreamReader(UserInterface* messages = nullptr);
    // Mode chosen by the caller.
    StreamReader(bool readAhead, UserInterface* messages);
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // `start` must be a multiple of 512 (callers use multiples of 64 KiB);
    // `limit` is an absolute offset, kWholeFile for the whole file. False for
    // an empty, missing or unopenable file, or when already open.
    bool open(const std::string& path, std::uint32_t start, std::uint32_t limit);
    void close();
    bool startRead();
    // A 64 KiB buffer holding `count` valid bytes followed by zeros; count 0
    // at the end (repeatable); null on a read error.
    const std::uint8_t* nextBuffer(std::uint32_t& count);

    bool isOpen() const;
    // Why the last open failed: the system's reason, or what the file is not.
    std::string openFailure() const;
    bool readAhead() const { return readAhead_; }
    // Whether the next open asks for O_DIRECT (default kBypassCacheByDefault).
    void setCacheBypass(bool bypass) { bypassCache_ = bypass; }
    // True while the open file is being read with O_DIRECT.
    bool cacheBypassed() const;
    std::uint32_t delivered() const { return delivered_; }
    std::uint32_t startOffset() const { return startOffset_; }
    std::uint32_t endOffset() const { return endOffset_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool readAhead_;
    bool bypassCache_ = kBypassCacheByDefault;
    UserInterface* messages_;
    std::uint32_t delivered_ = 0;
    std::uint32_t startOffset_ = 0;
    std::uint32_t endOffset_ = 0;
};

// Writes one output file sequentially. open creates or truncates; close
// flushes to disk (fsync) before closing. A failed write shows "Unable to
// write: " and the system's error text through `messages` (when given).
class StreamWriter {
public:
    explicit StreamWriter(UserInterface* messages = nullptr);
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    bool open(const std::string& path);
    bool write(const void* bytes, std::size_t count);
    // Flushes and closes; false when the flush or close failed.
    bool close();

    bool isOpen() const { return fd_ >= 0; }
    std::uint64_t bytesWritten() const { return bytesWritten_; }

private:
    UserInterface* messages_;
    int fd_ = -1;
    std::string path_;
    std::uint64_t bytesWritten_ = 0;
};

} // namespace vorlan
