// SPDX-License-Identifier: MIT
#include "cli/terminal_input.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "cli/interrupt.h"

namespace vorlan::cli {

// Waits for input in slices of 100 ms and takes one byte at a time, so an interrupt is noticed
// between slices and nothing after the line break is consumed.
std::optional<std::string> readTerminalLine() {
    constexpr int kPollMilliseconds = 100;
    std::string line;
    while (!interruptRequested()) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, kPollMilliseconds);
        if (ready < 0 && errno != EINTR) return std::nullopt;
        if (ready <= 0) continue;
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        // Text typed before the end of input without a line break is dropped.
        if (got <= 0) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
    return std::nullopt;
}

} // namespace vorlan::cli
