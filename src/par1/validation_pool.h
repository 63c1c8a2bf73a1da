// SPDX-License-Identifier: MIT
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

#include "par1/data_file.h"
#include "hash/lane_file_hasher.h"
#include "par1/parity_file.h"
#include "par1/parity_set.h"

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
// each worker hashing many files side by side in MD5 lanes. Jobs start in
// list order and end in whatever order their files allow. The caller keeps
// the person's side: it takes the results as they come, reports progress,
// answers Stop and Pause and writes the results into the set. Workers never
// call back into the caller's progress callback or view. The destructor
// cancels what is left and joins.
class ValidationPool {
public:
    // The jobs being read at one moment: the first of them in list order and
    // how many there are (0: none, `first` is then meaningless).
    struct Reading {
        std::size_t first = 0;
        std::size_t count = 0;
    };

    ValidationPool(const ParitySet& set, std::vector<ValidationJob> jobs, unsigned workerCount);
    ValidationPool(const ValidationPool&) = delete;
    ValidationPool& operator=(const ValidationPool&) = delete;
    ~ValidationPool();

    std::size_t size() const { return jobs_.size(); }
    // Waits up to `timeout` for a job to end, then hands over every job that
    // ended since the last call, in the order they ended (empty: none yet).
    std::vector<std::size_t> takeFinished(std::chrono::milliseconds timeout);
    Reading reading();
    // The share of the pass done: finished jobs count whole, running ones by
    // the part of their file read so far. Never decreases.
    double doneFraction();
    // The record of finished job `k`, rethrowing what its worker threw.
    const ValidationJob& result(std::size_t k);

    // Workers hold still between blocks while paused.
    void setPaused(bool paused) { paused_.store(paused); }
    // Running validations end early and no further job starts; returns once
    // the workers are gone, with the jobs that were cut off while being read,
    // in list order. Jobs that ended before the cut are still handed over by
    // takeFinished; jobs that never started are in neither list.
    std::vector<std::size_t> stop();

private:
    enum class JobState { Waiting, Reading, Finished, CutOff };
    struct Slot {
        std::atomic<float> fraction{0.0f};
        JobState state = JobState::Waiting;  // under mutex_
        std::exception_ptr failure;
    };

    void work();
    // The next job in list order, marked as being read; false when none is left.
    bool claim(std::size_t& k);
    void start(LaneFileHasher& hasher, std::size_t k);
    void conclude(std::size_t k, const Md5Digest* digest, const std::string& failure);
    void finish(std::size_t k, std::exception_ptr failure);
    void cutOff(std::size_t k);
    void joinWorkers();

    const ParitySet& set_;
    std::vector<ValidationJob> jobs_;
    std::unique_ptr<Slot[]> slots_;
    std::size_t workerCount_ = 1;
    std::size_t next_ = 0;  // under mutex_
    std::atomic<bool> paused_{false};
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<std::size_t> finishedOrder_;  // under mutex_, not yet taken
    double lastFraction_ = 0.0;
    std::vector<std::thread> workers_;
};

// How many files a check pass validates at once on this machine.
unsigned validationWorkerCount();

} // namespace vorlan
