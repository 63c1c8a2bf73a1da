// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace vorlan {

// One helper thread that runs tasks in the order they were submitted. The
// caller keeps its own work going and waits only for the task whose results
// it needs next. A task that throws ends no other: its exception is rethrown
// to the caller from the next wait. Destruction drops the tasks not yet
// started and waits for the running one, so the data tasks use may be freed
// right after.
//
// Where the process may compute on one thread only (computeThreadCount()
// is 1 when it starts), there is no helper: each task runs within submit,
// on the caller's thread, and the rest behaves the same.
class TaskThread {
public:
    TaskThread();
    ~TaskThread();
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    // Queues `task`; the number returned names it in waitFor.
    std::uint64_t submit(std::function<void()> task);
    // Returns once task `ticket` and every one before it have run.
    void waitFor(std::uint64_t ticket);
    void drain();
    // Runs the coming tasks a little below the caller's scheduling priority:
    // a caller feeding as many helpers as there are cores keeps a core
    // whenever it has work of its own, and the helpers take what is left.
    void runBelowCaller();

private:
    void run();
    void rethrowFailure();

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<std::function<void()>> queue_;
    std::uint64_t submitted_ = 0;
    std::uint64_t completed_ = 0;
    std::exception_ptr failure_;
    bool stopping_ = false;
    std::thread thread_;  // not started where tasks run within submit
};

} // namespace vorlan
