// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "cli/cli_options.h"
#include "cli/set_report.h"
#include "cli/terminal_view.h"

namespace vorlan::cli {

// info, check and repair on a PAR 2.0 set, reported as the PAR 1 commands
// report, with recovery counted in blocks. `label` names the set on the
// progress bar when there are several ("set 2 of 5").
SetReport par2Info(const CliOptions& options, const TerminalIo& io, const std::string& parFile,
                   const std::string& label);
SetReport par2Check(const CliOptions& options, const TerminalIo& io, const std::string& parFile,
                    const std::string& label);
SetReport par2Repair(const CliOptions& options, const TerminalIo& io, const std::string& parFile,
                     const std::string& label);

} // namespace vorlan::cli
