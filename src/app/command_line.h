// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace vorlan {

// The executable path taken from a raw command line: a leading quoted part
// without its quotes, otherwise the text up to and including the first ".exe"
// in any case, otherwise the whole line.
std::string parseExecutablePath(const std::string& rawCommandLine);

// The one PAR file named after the executable name; empty when none.
std::string parseCommandLineFile(const std::string& rawCommandLine);

// The one PAR file named on the window program's command line: the first
// argument exactly as the process received it, further ones ignored; empty
// when there is none. The shell or the desktop has already split and
// unquoted the line, and a line rebuilt from the arguments could not carry a
// double quote inside a path through the parser above.
std::string commandLineFileFromArguments(int argc, const char* const* argv);

// The running executable, from /proc/self/exe.
std::string currentExecutablePath();

} // namespace vorlan
