#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "par/data_file.h"
#include "par/lane_file_hasher.h"
#include "par/parity_file.h"
#include "par/parity_set.h"

namespace vorlan {

// One file of a check pass: a copy of its record, validated on a worker and
// handed back whole, so the set itself is only ever written by the caller.
struct ValidationJob {
    bool isParity = false;
    std::size_t index = 0;  // in the set's data or parity list
    DataFile data;
    ParityFile parity;

    const std::string& name() const { return isParity ? parity.name : data.name; }
};

// Validates the files of a check pass on worker threads, several at once,
// each worker hashing many files side by side in MD5 lanes, taking them in
// list order. The caller keeps the person's side: it waits
// for the jobs in order, reports progress, answers Stop and Pause and writes
// the results into the set. Workers never call back into the caller's
// progress callback or view. The destructor cancels what is left and joins.
class ValidationPool {
public:
    ValidationPool(const ParitySet& set, std::vector<ValidationJob> jobs, unsigned workerCount);
    ValidationPool(const ValidationPool&) = delete;
    ValidationPool& operator=(const ValidationPool&) = delete;
    ~ValidationPool();

    std::size_t size() const { return jobs_.size(); }
    // Waits up to `timeout` for job `k` to end; true once it has.
    bool waitFor(std::size_t k, std::chrono::milliseconds timeout);
    // The share of the pass done: finished jobs count whole, running ones by
    // the part of their file read so far. Never decreases.
    double doneFraction();
    // The record of finished job `k`, rethrowing what its worker threw.
    const ValidationJob& result(std::size_t k);

    // Workers hold still between blocks while paused.
    void setPaused(bool paused) { paused_.store(paused); }
    // Running validations end early; no further job starts.
    void cancel() { cancelled_.store(true); }

private:
    struct Slot {
        std::atomic<float> fraction{0.0f};
        bool finished = false;  // under mutex_
        std::exception_ptr failure;
    };

    void work();
    void start(LaneFileHasher& hasher, std::size_t k);
    void conclude(std::size_t k, const Md5Digest* digest);
    void finish(std::size_t k, std::exception_ptr failure);

    const ParitySet& set_;
    std::vector<ValidationJob> jobs_;
    std::unique_ptr<Slot[]> slots_;
    std::size_t workerCount_ = 1;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> paused_{false};
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable finished_;
    double lastFraction_ = 0.0;
    std::vector<std::thread> workers_;
};

// How many files a check pass validates at once on this machine.
unsigned validationWorkerCount();

} // namespace vorlan
