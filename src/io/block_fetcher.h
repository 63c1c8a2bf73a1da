// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "io/block_file.h"

namespace vorlan {

// Runs reads of one BlockFile on a helper thread, one at a time, so that the
// next block arrives while the caller works on the previous one. The caller
// alternates request and wait; the destructor waits for a read still in
// flight and stops the thread. `file` must outlive the fetcher.
class BlockFetcher {
public:
    explicit BlockFetcher(BlockFile& file);  // may throw std::system_error
    ~BlockFetcher();
    BlockFetcher(const BlockFetcher&) = delete;
    BlockFetcher& operator=(const BlockFetcher&) = delete;

    // Starts a read into `buffer`; there must be none in flight.
    void request(std::uint8_t* buffer, std::size_t size, std::uint64_t offset);
    // Blocks until the requested read is done and returns its outcome.
    BlockReadResult wait();
    bool busy() const { return inFlight_; }

private:
    void run();

    BlockFile& file_;
    std::mutex mutex_;
    std::condition_variable requested_;
    std::condition_variable completed_;
    // Guarded by mutex_.
    bool pending_ = false;
    bool done_ = false;
    bool quit_ = false;
    std::uint8_t* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::uint64_t offset_ = 0;
    BlockReadResult result_;
    // Caller's thread only.
    bool inFlight_ = false;
    std::thread thread_;
};

} // namespace vorlan
