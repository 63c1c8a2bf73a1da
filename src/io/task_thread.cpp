// SPDX-License-Identifier: MIT
#include "io/task_thread.h"

#include "app/worker_limits.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace vorlan {

TaskThread::TaskThread() {
    if (computeThreadCount() > 1) thread_ = std::thread([this] { run(); });
}

TaskThread::~TaskThread() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    work_.notify_one();
    thread_.join();
}

std::uint64_t TaskThread::submit(std::function<void()> task) {
    if (!thread_.joinable()) {
        try {
            task();
        } catch (...) {
            // Kept rather than thrown from submit, so the caller meets it in waitFor or drain just
            // as with a helper; the first failure wins.
            if (!failure_) failure_ = std::current_exception();
        }
        ++completed_;
        return submitted_++;
    }
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        // Taken under the same lock as the push, so ticket order is queue order. Tickets count
        // from 0, hence ticket 0 is done once completed_ is 1.
        ticket = submitted_++;
    }
    work_.notify_one();
    return ticket;
}

void TaskThread::waitFor(std::uint64_t ticket) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return completed_ > ticket || failure_; });
    rethrowFailure();
}

void TaskThread::runBelowCaller() {
    // Nice values are per thread on Linux. A few steps lower give the caller
    // about twice the helper's share of a contended core; a failure only
    // leaves the helper as it was.
    constexpr int kSteps = 4;
    if (!thread_.joinable()) return;  // the caller's own thread: left as it is
    // -1 is also a valid nice value, so only errno tells a failure from it.
    errno = 0;
    const int callers = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    if (callers == -1 && errno != 0) return;
    // Runs as a task because the thread id must be the helper's own; tasks queued earlier still
    // run at the old priority.
    submit([callers] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), std::min(callers + kSteps, 19));
    });
}

void TaskThread::drain() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return completed_ == submitted_ || failure_; });
    rethrowFailure();
}

void TaskThread::rethrowFailure() {
    // Clearing failure_ lets later waits work again. Both callers hold mutex_ here.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TaskThread::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Tested before the queue is touched, so stopping wins over waiting tasks.
            if (stopping_) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            // A failed task counts as completed too, and its failure is stored under the same
            // lock, so no waiter can see the count without the exception.
            ++completed_;
            if (failure && !failure_) failure_ = failure;
        }
        done_.notify_all();
    }
}

} // namespace vorlan
