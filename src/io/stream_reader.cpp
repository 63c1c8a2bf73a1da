// SPDX-License-Identifier: MIT
#include "io/stream_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "app/options.h"
#include "app/user_interface.h"
#include "io/aligned_buffer.h"
#include "io/block_fetcher.h"
#include "io/block_file.h"

namespace vorlan {

// Buffer A (index 0) is used in both modes; buffer B (index 1) only with
// read-ahead, where a read in flight on the helper thread always goes to the
// buffer the caller does not hold. The helper serves O_DIRECT reads only:
// for cached reads the kernel's read-ahead does the overlapping, and handing
// each block across threads measured slower than copying it out here. The
// first block, and every block of a short range, is read on the caller's
// thread: there is nothing yet to overlap it with.
struct StreamReader::Impl {
    BlockFile file;
    AlignedBuffer buffers[2];
    std::optional<BlockFetcher> fetcher;
    int fetchTarget = 0;
    int held = 1;
    bool endBufferGiven = false;
};

StreamReader::StreamReader(UserInterface* messages)
    : StreamReader(!readFlag(options::disableOverlappingIO), messages)
{
}

StreamReader::StreamReader(bool readAhead, UserInterface* messages)
    : impl_(std::make_unique<Impl>()), readAhead_(readAhead), messages_(messages)
{
}

StreamReader::~StreamReader()
{
    close();
}

bool StreamReader::isOpen() const
{
    return impl_->file.isOpen();
}

std::string StreamReader::openFailure() const
{
    // Without a reason from the file, the open stopped at its buffers.
    const std::string& failure = impl_->file.openFailure();
    return failure.empty() && !impl_->file.isOpen() ? "out of memory" : failure;
}

bool StreamReader::cacheBypassed() const
{
    return impl_->file.isOpen() && impl_->file.bypassesCache();
}

bool StreamReader::open(const std::string& path, std::uint32_t start, std::uint32_t limit)
{
    if (isOpen()) {
        return false;
    }
    Impl& impl = *impl_;
    impl.buffers[0] = AlignedBuffer(kBlockSize);
    if (!impl.buffers[0]) {
        if (messages_ != nullptr) {
            messages_->showMessage("Unable to allocate virtual RAM (1)", MessageIcon::Error);
        }
        return false;
    }
    if (readAhead_) {
        impl.buffers[1] = AlignedBuffer(kBlockSize);
        if (!impl.buffers[1]) {
            impl.buffers[0] = AlignedBuffer();
            if (messages_ != nullptr) {
                messages_->showMessage("Unable to allocate virtual RAM (2)", MessageIcon::Error);
            }
            return false;
        }
    }
    if (!impl.file.open(path, bypassCache_)) {
        impl.buffers[0] = AlignedBuffer();
        impl.buffers[1] = AlignedBuffer();
        return false;
    }
    impl.held = 1;
    impl.fetchTarget = 0;
    impl.endBufferGiven = false;
    delivered_ = 0;
    startOffset_ = start;
    endOffset_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(impl.file.length(), limit));
    return true;
}

void StreamReader::close()
{
    Impl& impl = *impl_;
    impl.fetcher.reset();  // waits for a read still in flight
    impl.file.close();
    impl.buffers[0] = AlignedBuffer();
    impl.buffers[1] = AlignedBuffer();
}

bool StreamReader::startRead()
{
    if (!isOpen()) {
        return false;
    }
    if (!readAhead_) {
        return true;
    }
    Impl& impl = *impl_;
    if (impl.fetcher && impl.fetcher->busy()) {
        return true;
    }
    const std::uint64_t position = std::uint64_t{startOffset_} + delivered_;
    if (position >= endOffset_ || delivered_ == 0) {
        return true;
    }
    if (!impl.file.bypassesCache()) {
        impl.file.prefetch(position, kBlockSize);
        return true;
    }
    if (!impl.fetcher) {
        if (endOffset_ - position < kMinReadAheadBytes) {
            return true;
        }
        try {
            impl.fetcher.emplace(impl.file);
        } catch (const std::system_error&) {
            return true;  // no thread to spare: read on this one
        }
    }
    impl.fetchTarget = 1 - impl.held;
    impl.fetcher->request(impl.buffers[impl.fetchTarget].data(), kBlockSize, position);
    return true;
}

const std::uint8_t* StreamReader::nextBuffer(std::uint32_t& count)
{
    count = 0;
    if (!isOpen()) {
        return nullptr;
    }
    Impl& impl = *impl_;
    const std::uint64_t position = std::uint64_t{startOffset_} + delivered_;
    if (position >= endOffset_) {
        if (!impl.endBufferGiven) {
            std::memset(impl.buffers[0].data(), 0, kBlockSize);
            impl.endBufferGiven = true;
        }
        return impl.buffers[0].data();
    }

    int target = 0;
    BlockReadResult result;
    if (impl.fetcher && impl.fetcher->busy()) {
        target = impl.fetchTarget;
        result = impl.fetcher->wait();
    } else {
        target = readAhead_ ? 1 - impl.held : 0;
        result = impl.file.readBlock(impl.buffers[target].data(), kBlockSize, position);
    }
    if (result.failed()) {
        errno = result.error;
        return nullptr;
    }

    const auto received = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(result.bytes), endOffset_ - position));
    std::uint8_t* const buffer = impl.buffers[target].data();
    if (received < kBlockSize) {
        std::memset(buffer + received, 0, kBlockSize - received);
    }
    delivered_ += received;
    impl.held = target;
    count = received;
    return buffer;
}

} // namespace vorlan
