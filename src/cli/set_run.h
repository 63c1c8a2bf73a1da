// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/cli_options.h"
#include "cli/exit_codes.h"
#include "cli/set_report.h"
#include "cli/terminal_view.h"
#include "ops/set_controller.h"

namespace vorlan::cli {

// The last non-empty line of a message: the reason under its heading.
std::string reasonOf(const std::string& message);
// The reason of the last of `messages`; empty when there are none.
std::string lastReasonOf(const std::vector<std::string>& messages);

// One run of a subcommand on one set: its own view and controller, the
// set's Load, the controller's commands, and the report at the end.
class SetRun {
public:
    // `parFile` as typed (relative paths are taken against the current
    // directory); `extraFiles`, files beside it that may hold its blocks.
    SetRun(const CliOptions& options, const TerminalIo& io, ViewChoices choices,
           const std::string& parFile, const std::vector<std::string>& extraFiles = {});

    SetController& controller() { return controller_; }
    TerminalView& view() { return view_; }
    const TerminalView& view() const { return view_; }
    // The last line of the last message shown: the reason of a failure.
    std::string lastReason() const;

    // Runs Load. False after telling, on one line, why the set could not be
    // loaded; the load's messages go to the report.
    bool load();
    // Check all, or with --remember a plain Check that trusts the statuses
    // the archive state memory put back. Nothing after a Ctrl-C.
    void check();
    ExitCode classify() const;

    // The report of the set as it stands, with `code` as its result.
    SetReport finish(ExitCode code);
    // finish with the classification of the checked set (or the cancel).
    SetReport finishChecked();

private:
    std::uint64_t workBytes() const;

    const CliOptions& options_;
    const TerminalIo& io_;
    std::string typed_;
    std::string parFile_;
    TerminalView view_;
    SetController controller_;
    bool loadFailed_ = false;
};

} // namespace vorlan::cli
