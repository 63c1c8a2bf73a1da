// SPDX-License-Identifier: MIT
// The subcommands that work on an existing set: info, check, repair,
// fix-names and monitor. Each loads the set through the controller's Load
// and then runs the controller's own commands, so statuses, texts and
// messages are those of the window.

#include <cstdint>
#include <sstream>

#include "app/display_text.h"
#include "app/file_system.h"
#include "app/options.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "rs/volume_search.h"

namespace vorlan::cli {
namespace {

// The last non-empty line of a message: the reason under its heading.
std::string reasonOf(const std::string& message) {
    std::istringstream lines(message);
    std::string line;
    std::string reason;
    while (std::getline(lines, line)) {
        if (!line.empty()) reason = line;
    }
    return reason;
}

// One run on the set of the PARFILE operand.
class SetRun {
public:
    SetRun(const CliOptions& options, const TerminalIo& io, ViewChoices choices)
        : options_(options),
          io_(io),
          parFile_(absolutePath(options.operands.front())),
          view_(io, std::move(choices)),
          controller_(view_, parFile_) {
        view_.attach(controller_);
    }

    SetController& controller() { return controller_; }
    TerminalView& view() { return view_; }

    // Runs Load. False after telling, on one line, why the set could not be
    // loaded; the full texts of the load's messages go to the JSON document.
    bool load() {
        if (const std::optional<std::string> reason = unreadableFileReason(parFile_)) {
            return loadFailed(*reason);
        }
        view_.holdMessages(true);
        controller_.loadCommand();
        view_.holdMessages(false);
        if (controller_.setLoaded()) {
            view_.setWorkBytes(workBytes());
            return true;
        }
        const std::vector<std::string>& messages = view_.messages();
        return loadFailed(messages.empty() ? std::string("Unable to load file")
                                           : reasonOf(messages.front()));
    }

    // Check all, or with --remember a plain Check that trusts the statuses
    // the archive state memory put back. Nothing after a Ctrl-C.
    void check() {
        if (interruptRequested()) return;
        if (options_.remember) {
            controller_.checkCommand();
        } else {
            controller_.checkAllCommand();
        }
    }

    ExitCode classify() const {
        const ParitySet& set = controller_.paritySet();
        return classifySet(set.dataFiles, set.parityFiles, controller_.countStatuses());
    }

    ExitCode finish(ExitCode code, bool header = false) {
        SetReport report = reportOfSet(parFile_, controller_);
        report.operand = options_.operands.front();
        report.messages = view_.messages();
        report.exitCode = code;
        emitReport(options_, io_, report, header);
        return code;
    }

    ExitCode finishChecked() {
        return finish(interruptRequested() ? ExitCode::Interrupted : classify());
    }

    bool engineSaid(const std::string& text) const {
        for (const std::string& message : view_.messages()) {
            if (message == text) return true;
        }
        return false;
    }

private:
    bool loadFailed(const std::string& reason) {
        const std::string line =
            "cannot load '" + displayName(options_.operands.front()) + "': " + reason;
        printError(io_, line);
        view_.recordMessage("vorlan-cli: " + line);
        SetReport report;
        report.parFile = parFile_;
        report.messages = view_.messages();
        report.exitCode = ExitCode::LoadFailed;
        if (options_.json) writeJsonReport(io_.out, report);
        return false;
    }

    // What one pass over the whole set reads, for the rate on the bar.
    std::uint64_t workBytes() const {
        std::uint64_t bytes = 0;
        for (const DataFile& file : controller_.paritySet().dataFiles) bytes += file.fileSize;
        for (const ParityFile& file : controller_.paritySet().parityFiles) {
            bytes += fileLength64(file.fullPath());
        }
        return bytes;
    }

    const CliOptions& options_;
    const TerminalIo& io_;
    std::string parFile_;
    TerminalView view_;
    SetController controller_;
};

bool anyDataFileDamaged(const ParitySet& set) {
    for (const DataFile& file : set.dataFiles) {
        if (file.status != FileStatus::Valid) return true;
    }
    return false;
}

} // namespace

ExitCode runInfo(const CliOptions& options, const TerminalIo& io) {
    SetRun run(options, io, ViewChoices{options.quiet, options.yes});
    if (!run.load()) return ExitCode::LoadFailed;
    return run.finish(ExitCode::Ok, true);
}

ExitCode runCheck(const CliOptions& options, const TerminalIo& io) {
    SetRun run(options, io, ViewChoices{options.quiet, options.yes});
    if (!run.load()) return ExitCode::LoadFailed;
    run.check();
    return run.finishChecked();
}

ExitCode runRepair(const CliOptions& options, const TerminalIo& io) {
    SetRun run(options, io, ViewChoices{options.quiet, options.yes});
    if (!run.load()) return ExitCode::LoadFailed;
    run.check();
    if (interruptRequested()) return run.finish(ExitCode::Interrupted);
    const ExitCode before = run.classify();
    if (before == ExitCode::Ok) return run.finish(ExitCode::Ok);

    SetController& controller = run.controller();
    // Repair rebuilds recoverable files only; with --fix-names its Fix names
    // may also put back a misnamed file that is not recoverable.
    if (controller.hasInvalidRecoverable() ||
        (options.fixNames && anyDataFileDamaged(controller.paritySet()))) {
        controller.repairCommand();
    }
    if (interruptRequested()) return run.finish(ExitCode::Interrupted);
    const ExitCode after = run.classify();
    if (after == ExitCode::Ok) return run.finish(ExitCode::Ok);
    // Too few volumes, a damaged non-recoverable file, or only singular
    // combinations of volumes: the set cannot be repaired; anything else that
    // left damage behind is a failed repair.
    if (after == ExitCode::Unrepairable || run.engineSaid(kNoSolvableCombinationMessage)) {
        return run.finish(ExitCode::Unrepairable);
    }
    return run.finish(ExitCode::RepairFailed);
}

ExitCode runFixNames(const CliOptions& options, const TerminalIo& io) {
    SetRun run(options, io, ViewChoices{options.quiet, options.yes});
    if (!run.load()) return ExitCode::LoadFailed;
    if (interruptRequested()) return run.finish(ExitCode::Interrupted);
    if (options.remember) {
        run.controller().fixNamesCommand();
    } else {
        // Check all forgets every status first; with fixAfterCheck on it
        // runs Fix names in place of its Check, so every file is read anew.
        overrideOption(options::fixAfterCheck, 1);
        run.controller().checkAllCommand();
        overrideOption(options::fixAfterCheck, 0);
    }
    return run.finishChecked();
}

ExitCode runMonitor(const CliOptions& options, const TerminalIo& io) {
    // The only question the monitor asks is its offer to repair.
    SetRun run(options, io,
               ViewChoices{options.quiet, options.yes || options.acceptRepairOffer,
                           options.acceptRepairOffer ? "--repair" : "--yes"});
    if (!run.load()) return ExitCode::LoadFailed;
    if (interruptRequested()) return run.finish(ExitCode::Interrupted);
    run.controller().startMonitorCommand();
    run.view().runMonitorLoop();
    if (interruptRequested()) return run.finish(ExitCode::Interrupted);
    const ExitCode code = run.classify();
    // An accepted offer ran Repair; damage left after it is a failed repair.
    if (code == ExitCode::Repairable && run.view().yesAnswers() > 0) {
        return run.finish(run.engineSaid(kNoSolvableCombinationMessage) ? ExitCode::Unrepairable
                                                                        : ExitCode::RepairFailed);
    }
    return run.finish(code);
}

} // namespace vorlan::cli
