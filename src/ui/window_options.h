// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "ops/start_request.h"

// The window program's command line. `vorlan --help` and `--version` answer
// on the terminal without opening a window; otherwise the arguments say what
// the window starts with:
//   vorlan [FILE]             loads FILE (the first argument, taken as is)
//   vorlan --create [PATH...] the Create dialog with the files added (a
//                             folder adds every file below it)
//   vorlan --check [FILE]     loads FILE's set and checks it
//   vorlan --repair [FILE]    loads FILE's set and repairs it
// (without FILE, Check and Repair ask for the file as Load does).
// `--` ends the options, for a file whose name starts with a dash.
namespace vorlan {

// The text to print (ending in a line break) when the first argument asks
// for help or the version; nothing when the window should start.
std::optional<std::string> windowInformationText(int argc, const char* const* argv);

// What the window starts with, or the complaint about the arguments (ending
// in a line break, for the terminal) when they make no sense.
struct WindowArguments {
    StartRequest start;
    std::string error;
};
WindowArguments parseWindowArguments(int argc, const char* const* argv);

} // namespace vorlan
