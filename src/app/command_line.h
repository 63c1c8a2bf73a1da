#pragma once

#include <string>

namespace vorlan {

// The raw command line the parsers below work on: argv[0] and every argument
// each wrapped in double quotes, joined by single spaces.
std::string buildRawCommandLine(int argc, const char* const* argv);

// The executable path taken from a raw command line: a leading quoted part
// without its quotes, otherwise the text up to and including the first ".exe"
// in any case, otherwise the whole line.
std::string parseExecutablePath(const std::string& rawCommandLine);

// The one PAR file named after the executable name; empty when none.
std::string parseCommandLineFile(const std::string& rawCommandLine);

// The running executable, from /proc/self/exe.
std::string currentExecutablePath();

} // namespace vorlan
