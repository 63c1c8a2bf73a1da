// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace vorlan::cli {

// Reads one line typed on standard input, waiting in short slices so that
// Ctrl-C ends the wait (no value then, and at end of input). The line break
// is not part of the result.
std::optional<std::string> readTerminalLine();

} // namespace vorlan::cli
