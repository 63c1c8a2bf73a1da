// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/set_report.h"
#include "cli/terminal_view.h"

namespace vorlan::cli {

// A PAR 2.0 set to work on: the PAR file given, the files given after it
// that are not PAR files (they may hold its blocks), and its place among
// several sets ("set 2 of 5" on the progress bar; empty for one).
struct Par2Operand {
    std::string parFile;
    std::vector<std::string> extraFiles;
    std::string label;
};

// info, check and repair on a PAR 2.0 set, reported as the PAR 1 commands
// report, with recovery counted in blocks.
SetReport par2Info(const CliOptions& options, const TerminalIo& io, const Par2Operand& operand);
SetReport par2Check(const CliOptions& options, const TerminalIo& io, const Par2Operand& operand);
SetReport par2Repair(const CliOptions& options, const TerminalIo& io, const Par2Operand& operand);
// fix-names: members whose whole content lies under another name in their
// own directory take their names back, once the person agrees.
SetReport par2FixNames(const CliOptions& options, const TerminalIo& io, const Par2Operand& operand);
// monitor: the set is loaded and checked again every interval until every
// member is Valid, or the blocks present can rebuild the rest; then the
// person is offered the repair.
SetReport par2Monitor(const CliOptions& options, const TerminalIo& io, const Par2Operand& operand);

} // namespace vorlan::cli
