// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "cli/exit_codes.h"
#include "cli/set_report.h"
#include "cli/terminal_view.h"

namespace vorlan::cli {

// The subcommands. Each runs the controller's own commands and prints its
// report; the result is the exit status.
ExitCode runInfo(const CliOptions& options, const TerminalIo& io);
ExitCode runCheck(const CliOptions& options, const TerminalIo& io);
ExitCode runRepair(const CliOptions& options, const TerminalIo& io);
ExitCode runFixNames(const CliOptions& options, const TerminalIo& io);
ExitCode runMonitor(const CliOptions& options, const TerminalIo& io);
ExitCode runCreate(const CliOptions& options, const TerminalIo& io);
// create (PAR 2.0)'s request from the command line; no value after telling
// why not, with the exit status for that in `refusal`.
std::optional<CreateRequest> par2CreateRequest(const CliOptions& options, const TerminalIo& io,
                                               ExitCode& refusal);

// Shared by the subcommands.

// `path` made absolute against the current directory, without resolving
// links; an absolute path is only normalised.
std::string absolutePath(const std::string& path);
// Why `path` cannot be read as a file (missing, a directory, no access ...);
// no value when it can.
std::optional<std::string> unreadableFileReason(const std::string& path);
// "vorlan-cli: " and `text` on one line of standard error.
void printError(const TerminalIo& io, const std::string& text);
// The report as the options ask: the JSON document, or (unless quiet) the
// file lines with `header` first for info.
void emitReport(const CliOptions& options, const TerminalIo& io, const SetReport& report,
                bool header);

} // namespace vorlan::cli
