// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "cli/set_report.h"

namespace vorlan::cli {

// The last line of a text report: how the set stands, in plain words, and
// the command to run next where there is one, for example
// "Repairable: 3 files damaged, 5 volumes to spare. Run: vorlan-cli repair set.par".
// Empty when there is nothing to judge (the set did not load).
std::string verdictLine(const SetReport& report);

// The lines scripts look for in par2cmdline's output, for the same outcome
// (c, v and r print them in place of the verdict); each ends in '\n'.
// Empty when it would print none (a set that did not load).
std::string par2StatusLines(const SetReport& report);

// `word` as one argument of a POSIX shell, quoted only when it must be and
// with control characters shown escaped.
std::string shellWord(const std::string& word);

} // namespace vorlan::cli
