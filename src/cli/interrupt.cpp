// SPDX-License-Identifier: MIT
#include "cli/interrupt.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "io/staged_file.h"

namespace vorlan::cli {
namespace {

// How long the run may take to notice a request before the watchdog ends
// it: the promise is "within a second". A run that noticed it is unwinding
// (removing its temporaries, writing its report) and gets longer, so that a
// busy machine does not cut a clean stop short.
constexpr auto kGraceToNotice = std::chrono::milliseconds(800);
constexpr auto kGraceToUnwind = std::chrono::seconds(10);

// Process-wide by nature: a signal handler can reach nothing else. The
// number of the first signal received; 0 while none came.
std::atomic<int> receivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The watchdog's wake-up pipe: the handler writes one byte (write is safe in
// a signal handler); -1 when no watchdog runs.
std::atomic<int> wakeDescriptor{-1};
// The run asked whether a request came after one did: it is unwinding.
std::atomic<bool> requestNoticed{false};

extern "C" void onInterrupt(int signal) {
    const int savedErrno = errno;
    int none = 0;
    receivedSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
    const int wake = wakeDescriptor.load(std::memory_order_relaxed);
    if (wake >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wake, &byte, 1);
    }
    errno = savedErrno;
}

void watchdog(int readEnd) {
    char byte = 0;
    while (::read(readEnd, &byte, 1) < 0 && errno == EINTR) {
    }
    std::this_thread::sleep_for(kGraceToNotice);
    if (requestNoticed.load(std::memory_order_relaxed)) {
        std::this_thread::sleep_for(kGraceToUnwind - kGraceToNotice);
    }
    // The run has not ended by itself: end it as the signal asked, and take
    // the temporaries it was writing with it.
    vorlan::removeLiveStagedFiles();
    ::_exit(interruptExitStatus());
}

void startWatchdog() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // Only the write end must never block the handler; the watchdog waits.
    ::fcntl(ends[0], F_SETFL, 0);
    try {
        std::thread(watchdog, ends[0]).detach();
    } catch (...) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    wakeDescriptor.store(ends[1], std::memory_order_relaxed);
}

} // namespace

void installInterruptHandler() {
    // The watchdog thread must not take the signals itself: they are
    // blocked while it starts, so it inherits the mask, and then unblocked
    // here again.
    sigset_t stopping;
    sigemptyset(&stopping);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopping, signal);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &stopping, &previous);
    startWatchdog();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool interruptRequested() {
    const bool requested = receivedSignal.load(std::memory_order_relaxed) != 0;
    if (requested) requestNoticed.store(true, std::memory_order_relaxed);
    return requested;
}

int interruptExitStatus() {
    const int signal = receivedSignal.load(std::memory_order_relaxed);
    return 128 + (signal != 0 ? signal : SIGINT);
}

void requestInterrupt() {
    int none = 0;
    receivedSignal.compare_exchange_strong(none, SIGINT, std::memory_order_relaxed);
}

void clearInterruptForTesting() {
    receivedSignal.store(0, std::memory_order_relaxed);
    requestNoticed.store(false, std::memory_order_relaxed);
}

} // namespace vorlan::cli
