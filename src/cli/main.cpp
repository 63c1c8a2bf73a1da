// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "app/descriptor_limit.h"
#include "cli/cli_main.h"
#include "cli/cli_options.h"
#include "cli/interrupt.h"
#include "cli/terminal_input.h"
#include "cli/terminal_size.h"

namespace {

// A standard descriptor the caller closed would be taken by the next file
// the run opens, and the report would then be written into that file. Each
// closed one is held by /dev/null opened for reading only: reads see the
// end, writes fail (and a report that cannot be written fails the run).
void holdClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace vorlan::cli;
    holdClosedStandardDescriptors();
    vorlan::raiseDescriptorLimit();
    installInterruptHandler();
    // A reader that went away is a failed write of the report (exit 6), not
    // a silent death by signal.
    ::signal(SIGPIPE, SIG_IGN);
    TerminalIo io{std::cout, std::cerr, nullptr, ::isatty(STDERR_FILENO) == 1, nullptr, nullptr};
    if (::isatty(STDIN_FILENO) == 1) io.readAnswer = readTerminalLine;
    if (io.errorIsTerminal) {
        installResizeHandler();
        io.columns = [] { return terminalColumns(STDERR_FILENO); };
    }
    if (::isatty(STDOUT_FILENO) == 1) io.outColumns = [] { return terminalColumns(STDOUT_FILENO); };
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    return runCli(argumentsOfProgram(argc > 0 ? argv[0] : "", std::move(arguments)), io);
}
