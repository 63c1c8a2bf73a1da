// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "io/task_thread.h"

namespace vorlan {
namespace {

int threadNice() {
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

// Tasks run in order, a failing one is reported at the next wait and stops
// no other, and runBelowCaller lowers the helper's priority, not the caller's.
TEST(TaskThread, RunsInOrderReportsFailuresAndRunsBelowTheCaller) {
    const int callers = threadNice();
    TaskThread helper;
    helper.runBelowCaller();
    int helpers = callers;
    std::vector<int> order;
    helper.submit([&order] { order.push_back(1); });
    const std::uint64_t failing = helper.submit([] { throw std::runtime_error("task failed"); });
    helper.submit([&order, &helpers] {
        order.push_back(2);
        helpers = threadNice();
    });
    EXPECT_THROW(helper.waitFor(failing), std::runtime_error);
    helper.drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(threadNice(), callers);
    EXPECT_GT(helpers, std::min(callers, 18));  // 19 is the lowest there is
}

} // namespace
} // namespace vorlan
