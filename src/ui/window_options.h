// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

// What `vorlan` answers on the terminal instead of opening the window: the
// usage text for -h/--help and the version for --version. Any other first
// argument is the file to load, as the window's command line has it.
namespace vorlan {

// The text to print (ending in a line break) when the first argument asks
// for help or the version; nothing when the window should start.
std::optional<std::string> windowInformationText(int argc, const char* const* argv);

} // namespace vorlan
