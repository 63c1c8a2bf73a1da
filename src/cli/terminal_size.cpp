// SPDX-License-Identifier: MIT
#include "cli/terminal_size.h"

#include <signal.h>
#include <sys/ioctl.h>

#include <atomic>

namespace vorlan::cli {
namespace {

// Process-wide: the signal handler's only way to speak to the view.
std::atomic<bool> resized{false};

void noteResize(int) { resized.store(true); }

} // namespace

int terminalColumns(int fd) {
    struct winsize size {};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

void installResizeHandler() {
    struct sigaction action {};
    action.sa_handler = noteResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, nullptr);
}

bool terminalResized() { return resized.exchange(false); }

} // namespace vorlan::cli
