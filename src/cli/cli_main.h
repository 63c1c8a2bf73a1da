// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "cli/terminal_view.h"

namespace vorlan::cli {

// One run of vorlan-cli: `arguments` without the program name. Prints to the
// streams of `io` and returns the exit status (see exit_codes.h). Options of
// the run (--memory, --remember ...) are fixed for the rest of the process.
int runCli(const std::vector<std::string>& arguments, const TerminalIo& io);

} // namespace vorlan::cli
