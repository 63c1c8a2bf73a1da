// SPDX-License-Identifier: MIT
#include "io/block_fetcher.h"

namespace vorlan {

// thread_ is declared last in the class, so the mutex, conditions and flags are initialised before
// run() can touch them.
BlockFetcher::BlockFetcher(BlockFile& file) : file_(file), thread_([this] { run(); }) {}

BlockFetcher::~BlockFetcher()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    requested_.notify_one();
    thread_.join();
}

void BlockFetcher::request(std::uint8_t* buffer, std::size_t size, std::uint64_t offset)
{
    {
        std::lock_guard lock(mutex_);
        buffer_ = buffer;
        size_ = size;
        offset_ = offset;
        // A result left over from an earlier read must not satisfy the next wait().
        done_ = false;
        pending_ = true;
    }
    inFlight_ = true;
    requested_.notify_one();
}

BlockReadResult BlockFetcher::wait()
{
    std::unique_lock lock(mutex_);
    completed_.wait(lock, [this] { return done_; });
    done_ = false;
    inFlight_ = false;
    return result_;
}

void BlockFetcher::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // A pending read is finished before quitting: its buffer is still
        // owned by the reader until the destructor returns.
        requested_.wait(lock, [this] { return pending_ || quit_; });
        // Waking without a pending read means quit_ is set, so the thread can end.
        if (!pending_) {
            return;
        }
        pending_ = false;
        std::uint8_t* const buffer = buffer_;
        const std::size_t size = size_;
        const std::uint64_t offset = offset_;
        // The parameters were copied under the lock; reading without it lets wait() or the
        // destructor take the mutex during slow I/O.
        lock.unlock();
        const BlockReadResult result = file_.readBlock(buffer, size, offset);
        lock.lock();
        result_ = result;
        done_ = true;
        completed_.notify_one();
    }
}

} // namespace vorlan
