/*
 * Runs a list of file validations on a few threads and lets the caller collect them by index. Each
 * worker claims its next index from an atomic counter, so no two threads work on the same job, and
 * marks the slot finished under the mutex that waitFor sleeps on. Progress, pause and cancel
 * travel through atomics without that mutex. A job must be waited for before its result is read.
 */
#include "ops/validation_pool.h"

#include <algorithm>

namespace vorlan {
namespace {

constexpr auto kPausePoll = std::chrono::milliseconds(20);
constexpr unsigned kMostWorkers = 8;

} // namespace

unsigned validationWorkerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown, which becomes one worker here; 32
    // cores give 8.
    return std::clamp(cores, 1u, kMostWorkers);
}

ValidationPool::ValidationPool(const ParitySet& set, std::vector<ValidationJob> jobs,
                               unsigned workerCount)
    : set_(set), jobs_(std::move(jobs)), slots_(new Slot[jobs_.size()]) {
    const std::size_t count = std::min<std::size_t>(std::max(workerCount, 1u), jobs_.size());
    workers_.reserve(count);
    try {
        for (std::size_t w = 0; w < count; ++w) workers_.emplace_back([this] { work(); });
    } catch (...) {
        // The destructor does not run when the constructor throws, and destroying a joinable
        // std::thread ends the program, so the threads already started are joined here.
        cancel();
        for (std::thread& worker : workers_) worker.join();
        throw;
    }
}

ValidationPool::~ValidationPool() {
    cancel();
    for (std::thread& worker : workers_) worker.join();
}

void ValidationPool::work() {
    for (std::size_t k = next_++; k < jobs_.size(); k = next_++) {
        if (cancelled_.load()) {
            // Left as it was; the caller reads no result after a cancel.
            std::lock_guard<std::mutex> lock(mutex_);
            slots_[k].finished = true;
            finished_.notify_all();
            continue;
        }
        run(k);
    }
}

struct WorkerProgress {
    std::atomic<float>* fraction;
    const std::atomic<bool>* paused;
    const std::atomic<bool>* cancelled;
};

bool ValidationPool::onProgress(void* context, const std::string&, float percent) {
    auto* progress = static_cast<WorkerProgress*>(context);
    // A cancel also ends the pause, or joining a paused worker would never return.
    while (progress->paused->load() && !progress->cancelled->load()) {
        std::this_thread::sleep_for(kPausePoll);
    }
    progress->fraction->store(std::clamp(percent / 100.0f, 0.0f, 1.0f));
    return !progress->cancelled->load();
}

void ValidationPool::run(std::size_t k) {
    ValidationJob& job = jobs_[k];
    Slot& slot = slots_[k];
    WorkerProgress progress{&slot.fraction, &paused_, &cancelled_};
    std::exception_ptr failure;
    try {
        // One file of one: hashFile's percentage is then the file's own.
        if (job.isParity) {
            set_.validateParityFile(job.parity, 1, 0, &ValidationPool::onProgress, &progress);
        } else {
            set_.validateDataFile(job.data, 1, 0, &ValidationPool::onProgress, &progress);
        }
    } catch (...) {
        // An exception leaving a thread's function would end the program; it is kept for result to
        // rethrow.
        failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    slot.failure = failure;
    slot.fraction.store(1.0f);
    slot.finished = true;
    finished_.notify_all();
}

bool ValidationPool::waitFor(std::size_t k, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return finished_.wait_for(lock, timeout, [&] { return slots_[k].finished; });
}

double ValidationPool::doneFraction() {
    if (jobs_.empty()) return 1.0;
    double sum = 0.0;
    for (std::size_t k = 0; k < jobs_.size(); ++k) sum += slots_[k].fraction.load();
    // Four jobs, two done and one half read, give 2.5 / 4 = 0.625.
    lastFraction_ = std::max(lastFraction_, sum / static_cast<double>(jobs_.size()));
    return lastFraction_;
}

const ValidationJob& ValidationPool::result(std::size_t k) {
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure = slots_[k].failure;
    }
    if (failure) std::rethrow_exception(failure);
    // Read without the lock: once waitFor has returned true, the worker no longer writes this job.
    return jobs_[k];
}

} // namespace vorlan
