// SPDX-License-Identifier: MIT
#include "hash/file_hash_pool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "app/worker_limits.h"
#include "hash/lane_file_hasher.h"

namespace vorlan {
namespace {

// Worker threads draw file indexes from one shared counter, hash several files at once, and
// publish each result under the mutex, where waiting callers are woken. A result slot is written
// once, and its done flag is what a waiter tests. Stopping is a flag the workers read between
// steps, so both the destructor and a failed constructor set it before joining.
constexpr unsigned kMostWorkers = 8;
constexpr std::uint64_t kWholeFile = ~std::uint64_t{0};
// How often waitReporting asks whether to go on waiting.
constexpr auto kBetweenAsks = std::chrono::milliseconds(100);

} // namespace

unsigned fileHashWorkerCount() {
    return filesAtOnce(std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers));
}

FileHashPool::FileHashPool(std::vector<std::string> paths, unsigned workerCount)
    : paths_(std::move(paths)), results_(new Result[paths_.size()]), done_(new bool[paths_.size()]()) {
    // An empty list gets no workers. The lane count below rounds up: 20 files on 8 workers give
    // (20 + 7) / 8 = 3 lanes each.
    const std::size_t count = std::min<std::size_t>(std::max(workerCount, 1u), paths_.size());
    // The files shared out evenly: a short list still keeps every worker busy.
    const std::size_t lanes = count == 0 ? 1 : std::clamp<std::size_t>((paths_.size() + count - 1) / count, 1, kMd5Lanes);
    workers_.reserve(count);
    try {
        for (std::size_t w = 0; w < count; ++w) workers_.emplace_back([this, lanes] { work(lanes); });
    } catch (...) {
        // The destructor does not run when the constructor throws, and destroying a joinable
        // std::thread terminates the program, so the threads already started are joined here.
        stopping_.store(true);
        for (std::thread& worker : workers_) worker.join();
        throw;
    }
}

FileHashPool::~FileHashPool() {
    stopping_.store(true);
    for (std::thread& worker : workers_) worker.join();
}

const FileHashPool::Result& FileHashPool::wait(std::size_t k) {
    // The callback always answers true, so the pointer is never null.
    return *waitReporting(k, [] { return true; });
}

const FileHashPool::Result* FileHashPool::waitReporting(std::size_t k,
                                                        const std::function<bool()>& keepWaiting) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!finished_.wait_for(lock, kBetweenAsks, [&] { return done_[k]; })) {
        // The callback runs unlocked, so workers can publish while it takes its time.
        lock.unlock();
        if (!keepWaiting()) return nullptr;
        lock.lock();
    }
    // The pointer stays good after the lock is released: the array never moves, and a finished
    // slot is not written again.
    return &results_[k];
}

void FileHashPool::publish(std::size_t k, Result result) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_[k]) return;  // already failed by a worker that ran out of memory
    results_[k] = std::move(result);
    done_[k] = true;
    finished_.notify_all();
}

void FileHashPool::work(std::size_t lanes) {
    std::vector<LaneFileHasher::Finished> finished;
    try {
        LaneFileHasher hasher;
        while (!stopping_.load()) {
            while (hasher.activeCount() < lanes) {
                std::size_t k = 0;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (next_ == paths_.size()) break;
                    k = next_++;
                }
                // A file that cannot be added takes no lane, so the loop goes on to the next
                // index.
                if (!hasher.add(paths_[k], 0, k, kWholeFile)) publish(k, {false, {}, hasher.addFailure()});
            }
            if (hasher.activeCount() == 0) return;
            finished.clear();
            hasher.step(finished);
            for (LaneFileHasher::Finished& done : finished) {
                publish(done.tag, {done.hashed, done.digest, std::move(done.failure)});
            }
        }
    } catch (const std::bad_alloc&) {
        // Whatever this worker held or would take next ends unhashed; a
        // waiting caller must never hang on it.
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t k = 0; k < paths_.size(); ++k) {
            if (!done_[k]) {
                results_[k] = {false, {}, std::strerror(ENOMEM)};
                done_[k] = true;
            }
        }
        // Other workers find no more files to take, and publish drops what they still finish.
        next_ = paths_.size();
        finished_.notify_all();
    }
}

} // namespace vorlan
