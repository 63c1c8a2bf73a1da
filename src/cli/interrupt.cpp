#include "cli/interrupt.h"

#include <signal.h>

#include <atomic>

namespace vorlan::cli {
namespace {

// Process-wide by nature: a signal handler can reach nothing else.
std::atomic<bool> interruptFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int) { interruptFlag.store(true, std::memory_order_relaxed); }

} // namespace

void installInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

bool interruptRequested() { return interruptFlag.load(std::memory_order_relaxed); }

void requestInterrupt() { interruptFlag.store(true, std::memory_order_relaxed); }

void clearInterruptForTesting() { interruptFlag.store(false, std::memory_order_relaxed); }

} // namespace vorlan::cli
