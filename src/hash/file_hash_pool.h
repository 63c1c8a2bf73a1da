// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hash/md5_hasher.h"

namespace vorlan {

// Hashes whole files on worker threads, each worker reading and hashing many
// of them side by side in MD5 lanes (LaneFileHasher), so every core hashes
// at lane speed and no thread waits on another's reads. Files are taken up
// in list order: a caller that waits for them in that order waits least.
// The destructor stops the workers (files not yet hashed are dropped) and
// joins them.
class FileHashPool {
public:
    struct Result {
        bool hashed = false;  // false: it could not be opened or read
        Md5Digest digest{};
        std::string failure;  // why it was not hashed: the system's reason
    };

    // Starts hashing every path (non-empty regular files; anything else
    // ends unhashed) on `workerCount` threads, at most one per file.
    FileHashPool(std::vector<std::string> paths, unsigned workerCount);
    FileHashPool(const FileHashPool&) = delete;
    FileHashPool& operator=(const FileHashPool&) = delete;
    ~FileHashPool();

    std::size_t size() const { return paths_.size(); }
    // Waits until file `k` is hashed or has failed.
    const Result& wait(std::size_t k);
    // The same, asking `keepWaiting` every 100 ms meanwhile
    // (a caller reports progress there, so that a large file's hash leaves a
    // window answering and a Stop heard); null once it answers false.
    const Result* waitReporting(std::size_t k, const std::function<bool()>& keepWaiting);

private:
    void work(std::size_t lanes);
    void publish(std::size_t k, Result result);

    std::vector<std::string> paths_;
    std::unique_ptr<Result[]> results_;
    std::unique_ptr<bool[]> done_;  // under mutex_
    std::size_t next_ = 0;          // under mutex_
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<std::thread> workers_;
};

// How many threads hash files at once on this machine.
unsigned fileHashWorkerCount();

} // namespace vorlan
