// SPDX-License-Identifier: MIT
#include "par1/validation_pool.h"

#include "app/worker_limits.h"

#include <algorithm>

#include "par1/par_format.h"

namespace vorlan {
namespace {

// Checks a list of files on several threads and hands the results back as they are ready. Each
// worker claims jobs in list order, settles what the length alone decides, and hashes the rest a
// step at a time until each is concluded and queued as finished. The caller collects indexes with
// takeFinished and then reads the records with result. Job states, failures and the finished queue
// are guarded by one mutex, while progress, pause and cancel are atomics, so they can be read
// without holding up the hashing.
constexpr auto kPausePoll = std::chrono::milliseconds(20);
constexpr unsigned kMostWorkers = 8;

} // namespace

unsigned validationWorkerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, which the lower bound turns
    // into 1; 16 cores give 8. filesAtOnce has the last word on the number.
    return filesAtOnce(std::clamp(cores, 1u, kMostWorkers));
}

ValidationPool::ValidationPool(const ParitySet& set, std::vector<ValidationJob> jobs,
                               unsigned workerCount)
    : set_(set), jobs_(std::move(jobs)), slots_(new Slot[jobs_.size()]) {
    // Never more threads than jobs: 3 files with 8 workers asked for start 3. An empty list starts
    // none, so work() never divides by a zero workerCount_.
    const std::size_t count = std::min<std::size_t>(std::max(workerCount, 1u), jobs_.size());
    // Set before the first thread starts, because work() reads it without a lock.
    workerCount_ = count;
    workers_.reserve(count);
    try {
        for (std::size_t w = 0; w < count; ++w) workers_.emplace_back([this] { work(); });
    } catch (...) {
        // The destructor doesn't run for a half-built object, and destroying a joinable thread
        // ends the program, so the threads already started are joined here.
        joinWorkers();
        throw;
    }
}

ValidationPool::~ValidationPool() { joinWorkers(); }

void ValidationPool::joinWorkers() {
    // Also wakes paused workers from their wait, without which the joins could hang. Calling this
    // again is harmless, as joined threads are no longer joinable.
    cancelled_.store(true);
    for (std::thread& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

std::vector<std::size_t> ValidationPool::stop() {
    // After the joins no state can change any more, so the list below is final.
    joinWorkers();
    std::vector<std::size_t> cut;
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t k = 0; k < jobs_.size(); ++k) {
        if (slots_[k].state == JobState::CutOff) cut.push_back(k);
    }
    return cut;
}

// Each worker hashes its files side by side in MD5 lanes, taking the next
// file in list order whenever a lane frees up. The workers share the files
// out evenly, so a small set still keeps every core busy. A file ends as
// soon as its last block is hashed, whatever its place in the list.
void ValidationPool::work() {
    LaneFileHasher hasher;
    std::vector<LaneFileHasher::Finished> finished;
    // The division rounds up: 20 jobs for 8 workers give 3 lanes each, and 3 jobs for 3 workers
    // give 1.
    const std::size_t lanes =
        std::clamp<std::size_t>((jobs_.size() + workerCount_ - 1) / workerCount_, 1, kMd5Lanes);
    while (!cancelled_.load()) {
        try {
            std::size_t claimed = 0;
            // A loop, since a job settled without hashing leaves its lane free for the next. claim
            // comes last in the condition because it takes a job for good, and a job taken without
            // a free lane would be lost.
            while (hasher.activeCount() < lanes && !cancelled_.load() && claim(claimed)) {
                start(hasher, claimed);
            }
            // Still nothing to hash after filling the lanes means the list is used up, so this
            // worker is done.
            if (hasher.activeCount() == 0) break;
            while (paused_.load() && !cancelled_.load()) std::this_thread::sleep_for(kPausePoll);
            if (cancelled_.load()) break;
            finished.clear();
            hasher.step(finished);
            hasher.forEachActive([this](std::size_t k, double share) {
                slots_[k].fraction.store(static_cast<float>(share));
            });
            for (const LaneFileHasher::Finished& done : finished) {
                conclude(done.tag, done.hashed ? &done.digest : nullptr, done.failure);
            }
        } catch (...) {
            // Every file this worker holds shares the failure.
            const std::exception_ptr failure = std::current_exception();
            // The failure is stored with each job and rethrown to the caller by result(). Clearing
            // the hasher then frees its lanes, and the worker goes on with the next jobs.
            hasher.forEachActive([&](std::size_t k, double) { finish(k, failure); });
            hasher.clear();
        }
    }
    // Cut off by a cancel: these files have no result.
    hasher.forEachActive([&](std::size_t k, double) { cutOff(k); });
    hasher.clear();
}

bool ValidationPool::claim(std::size_t& k) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (next_ >= jobs_.size()) return false;
    // Taking and advancing under the lock gives each job to exactly one worker, which may then
    // change jobs_[k] without locking.
    k = next_++;
    slots_[k].state = JobState::Reading;
    return true;
}

// The checks that need no reading happen here too, off the caller's thread.
void ValidationPool::start(LaneFileHasher& hasher, std::size_t k) {
    ValidationJob& job = jobs_[k];
    const bool needsHash = job.isParity ? job.parity.validateLength() : job.data.validateLength();
    if (!needsHash) {
        finish(k, nullptr);
        return;
    }
    const std::string path = job.isParity ? job.parity.fullPath() : job.data.fullPath();
    // A parity file is hashed only from the point its control hash covers, a data file from its
    // first byte.
    const std::uint32_t skip = job.isParity ? par_format::kControlHashStart : 0;
    // A file that can't be opened for hashing is concluded at once, with a null digest and the
    // reason.
    if (!hasher.add(path, skip, k)) conclude(k, nullptr, hasher.addFailure());
}

void ValidationPool::conclude(std::size_t k, const Md5Digest* digest, const std::string& failure) {
    ValidationJob& job = jobs_[k];
    if (job.isParity) {
        job.parity.validateDigest(digest, failure);
    } else if (!job.data.validateDigest(digest, failure) && digest != nullptr) {
        set_.findMisnamed(job.data, *digest);
    }
    finish(k, nullptr);
}

// Has to be the last step for a job: the lock taken here makes the worker's changes to the record
// visible to the caller, who may read it once the index is taken.
void ValidationPool::finish(std::size_t k, std::exception_ptr failure) {
    Slot& slot = slots_[k];
    std::lock_guard<std::mutex> lock(mutex_);
    slot.failure = failure;
    slot.fraction.store(1.0f);
    slot.state = JobState::Finished;
    finishedOrder_.push_back(k);
    finished_.notify_all();
}

void ValidationPool::cutOff(std::size_t k) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Not added to the finished queue, so the job is reported by stop() alone.
    slots_[k].state = JobState::CutOff;
}

std::vector<std::size_t> ValidationPool::takeFinished(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition guards against false wake-ups and returns at once when jobs ended before the
    // call. On a timeout the result is empty.
    finished_.wait_for(lock, timeout, [&] { return !finishedOrder_.empty(); });
    std::vector<std::size_t> taken;
    taken.swap(finishedOrder_);
    return taken;
}

ValidationPool::Reading ValidationPool::reading() {
    Reading reading;
    std::lock_guard<std::mutex> lock(mutex_);
    // Jobs start in list order, so every job being read lies below next_.
    for (std::size_t k = 0; k < next_; ++k) {
        if (slots_[k].state != JobState::Reading) continue;
        if (reading.count == 0) reading.first = k;
        ++reading.count;
    }
    return reading;
}

double ValidationPool::doneFraction() {
    // An empty pass counts as done and avoids a division by zero.
    if (jobs_.empty()) return 1.0;
    double sum = 0.0;
    for (std::size_t k = 0; k < jobs_.size(); ++k) sum += slots_[k].fraction.load();
    // Four jobs at 1.0, 0.5, 0 and 0 give 0.375. The highest value so far is kept in a plain
    // member, so only one thread may call this.
    lastFraction_ = std::max(lastFraction_, sum / static_cast<double>(jobs_.size()));
    return lastFraction_;
}

const ValidationJob& ValidationPool::result(std::size_t k) {
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied under the lock and thrown after it is released. The record returned below is a
        // reference into the pool and lasts no longer than it.
        failure = slots_[k].failure;
    }
    if (failure) std::rethrow_exception(failure);
    return jobs_[k];
}

} // namespace vorlan
