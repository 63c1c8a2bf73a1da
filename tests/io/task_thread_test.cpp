// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/worker_limits.h"
#include "io/task_thread.h"

namespace vorlan {
namespace {

int threadNice() {
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

// Tasks run in order, a failing one is reported at the next wait and stops
// no other, and runBelowCaller lowers the helper's priority, not the caller's.
// Limited to one computing thread, the same holds with every task run on the
// caller's thread, whose priority stays.
TEST(TaskThread, RunsInOrderReportsFailuresAndRunsBelowTheCaller) {
    for (const unsigned limit : {0u, 1u}) {
        SCOPED_TRACE(limit == 0 ? "a helper thread" : "one computing thread");
        limitComputeThreads(limit);
        const int callers = threadNice();
        TaskThread helper;
        helper.runBelowCaller();
        int helpers = callers;
        std::thread::id ranOn;
        std::vector<int> order;
        helper.submit([&order] { order.push_back(1); });
        const std::uint64_t failing = helper.submit([] { throw std::runtime_error("task failed"); });
        helper.submit([&order, &helpers, &ranOn] {
            order.push_back(2);
            helpers = threadNice();
            ranOn = std::this_thread::get_id();
        });
        EXPECT_THROW(helper.waitFor(failing), std::runtime_error);
        helper.drain();
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
        EXPECT_EQ(threadNice(), callers);
        if (limit == 1) {
            EXPECT_EQ(ranOn, std::this_thread::get_id());
            EXPECT_EQ(helpers, callers);
        } else {
            EXPECT_NE(ranOn, std::this_thread::get_id());
            EXPECT_GT(helpers, std::min(callers, 18));  // 19 is the lowest there is
        }
    }
    limitComputeThreads(0);
}

} // namespace
} // namespace vorlan
