// SPDX-License-Identifier: MIT
#include "app/worker_limits.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace vorlan {
namespace {

// Process-wide: the engines read them wherever they start their threads.
std::atomic<unsigned> computeThreadLimit{0};
std::atomic<unsigned> filesAtOnceLimit{0};

// A limit of 0 leaves the count as it is. The result never drops below 1, so a
// hardware_concurrency of 0, which the standard allows when the number is unknown, still gives one
// thread. Count 8 under limit 3 gives 3; under limit 0 it gives 8.
unsigned within(unsigned count, const std::atomic<unsigned>& limit) {
    const unsigned most = limit.load(std::memory_order_relaxed);
    return std::max(1u, most == 0 ? count : std::min(count, most));
}

} // namespace

void limitComputeThreads(unsigned threads) { computeThreadLimit.store(threads, std::memory_order_relaxed); }

void limitFilesAtOnce(unsigned files) { filesAtOnceLimit.store(files, std::memory_order_relaxed); }

unsigned computeThreadCount() { return within(std::thread::hardware_concurrency(), computeThreadLimit); }

unsigned filesAtOnce(unsigned wanted) { return within(wanted, filesAtOnceLimit); }

} // namespace vorlan
