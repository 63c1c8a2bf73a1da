// SPDX-License-Identifier: MIT
#include "cli/par2_run.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/display_text.h"
#include "app/file_system.h"
#include "app/options.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/set_actions.h"
#include "cli/set_run.h"
#include "set/monitor_texts.h"
#include "par2/par2_renames.h"
#include "app/repair_memory.h"
#include "hash/md5_hasher.h"
#include "par2/par2_check.h"
#include "par2/par2_repair.h"
#include "par2/par2_set.h"

namespace vorlan::cli {
namespace {

// One run on one PAR 2.0 set: its load, check and repair, and the report.
class Par2Run {
public:
    // `options_` and `io_` are kept as references, so the caller's objects must outlive the run.
    // The name as typed is kept beside the absolute path: messages show the former, the file work
    // uses the latter.
    Par2Run(const CliOptions& options, const TerminalIo& io, const Par2Operand& operand)
        : options_(options), io_(io), typed_(operand.parFile),
          parFile_(absolutePath(operand.parFile)), extraFiles_(operand.extraFiles),
          view_(io, ViewChoices{options.quiet, options.yes}) {
        view_.setRunLabel(operand.label);
    }

    // Asks first whether the file can be read, so that an unreadable one is reported with that
    // reason and `set_.load` is not tried. After false the line is already printed and recorded,
    // and the caller has only to finish with LoadFailed.
    bool load() {
        std::string error;
        if (const std::optional<std::string> unreadable = unreadableFileReason(parFile_)) {
            error = *unreadable;
        } else if (set_.load(parFile_, error)) {
            loaded_ = true;
            return true;
        }
        fail("cannot load '" + displayName(typed_) + "': " + error);
        return false;
    }

    // Needs a loaded set. With an interrupt already pending nothing is checked and `checked_`
    // keeps its value; `classify` asks for the interrupt itself, so callers need no result from
    // here. May be called again on the same run, as `renameMisnamed` does.
    void check() {
        if (interruptRequested()) return;
        Par2CheckOptions choices;
        for (const std::string& path : extraFiles_) choices.extraFiles.push_back(absolutePath(path));
        choices.scanDirectory = options_.scanExtra;
        choices.progress = &Par2Run::progress;
        choices.progressContext = this;
        check_.run(set_, choices);
        view_.clearProgress();
        // A cancelled check does not count as one, so the report will not present its partial
        // statuses as checked.
        checked_ = !check_.cancelled;
    }

    // Rebuilds what the check found damaged; false after telling why not.
    bool repair() {
        Par2RepairOptions choices;
        choices.memoryBudget = repairMemoryBudget();
        choices.keepDamaged = options_.keepDamaged;
        choices.progress = &Par2Run::progress;
        choices.progressContext = this;
        std::string error;
        // Works from what the last `check` left in `check_`, so a check must come before it.
        const bool repaired = repairPar2Set(set_, check_, error, choices, &repairResult_);
        view_.clearProgress();
        // A cancelled repair is no error to show: `classify` and the caller turn it into
        // Interrupted.
        if (!repaired && !repairResult_.cancelled) view_.showMessage(error, MessageIcon::Error);
        // A repair can succeed and still have refused some files, hence a warning beside a true
        // result.
        if (repaired && !repairResult_.refused.empty()) {
            view_.showMessage(notRebuiltText(repairResult_.refused), MessageIcon::Warning);
        }
        return repaired;
    }

    // What the repair refused and kept, as the PAR 1 repair records it.
    RepairRecord repairRecord() const {
        RepairRecord record;
        record.refused = repairResult_.refused;
        record.kept = repairResult_.kept;
        return record;
    }

    // The interrupt comes first, since statuses from a check cut short prove nothing. One
    // unrecoverable member then decides for Unrepairable at once, whatever `check_.repairable`
    // says. With two Valid members and one damaged but recoverable, `check_.repairable` decides. A
    // set without members gives Ok.
    ExitCode classify() const {
        if (interruptRequested() || check_.cancelled) return ExitCode::Interrupted;
        bool allValid = true;
        for (const Par2Member& member : set_.members) {
            if (member.status == FileStatus::Valid) continue;
            allValid = false;
            if (!member.recoverable) return ExitCode::Unrepairable;
        }
        if (allValid) return ExitCode::Ok;
        return check_.repairable ? ExitCode::Repairable : ExitCode::Unrepairable;
    }

    const Par2Set& set() const { return set_; }
    TerminalView& view() { return view_; }
    std::string lastReason() const { return lastReasonOf(view_.messages()); }

    // Can be called at whatever point the run has reached. It copies the messages gathered so far,
    // so call it after the last step that may add one.
    SetReport finish(ExitCode code) const {
        SetReport report;
        report.parFile = parFile_;
        report.operand = typed_;
        report.messages = view_.messages();
        report.exitCode = code;
        report.recoveryUnit = "block";
        // Without a loaded set the fields below have nothing to tell; the report keeps the file,
        // the messages and the exit code.
        if (!loaded_) return report;
        report.directory = set_.directory;
        report.baseName = set_.baseName;
        report.generator = set_.creator;
        report.setHash = digestToHex(set_.setId);
        report.blockSize = set_.sliceSize;
        report.dataFiles = recordsOf(set_.members);
        report.parityFiles = recordsOf(set_.recoveryFiles);
        for (const Par2RecoveryFile& file : set_.recoveryFiles) {
            report.recoveryPresent += file.recoveryBlocks;
        }
        report.counts = countByStatus(report.dataFiles);
        // Set after `countByStatus`, whose result replaces the whole of `counts`.
        report.counts.need = check_.need();
        // Recovery blocks left over once the missing ones are covered, held at zero by the min: 10
        // blocks for 4 missing leave 6, while 3 blocks for 5 missing leave 3 - 3 = 0.
        report.recoverySpare =
            check_.recoveryBlocks - std::min(check_.recoveryBlocks, check_.missingBlocks);
        report.checked = checked_;
        return report;
    }

private:
    // Shared by check and repair, which hand back the run as `context`. The percentage is cut to a
    // whole number (42.9 shows as 42), and false tells the caller that an interrupt is pending.
    static bool progress(void* context, const std::string& text, float percent) {
        auto* run = static_cast<Par2Run*>(context);
        run->view_.setProgressText(text);
        run->view_.setProgressPosition(static_cast<int>(percent));
        return !interruptRequested();
    }

    // The line goes to the terminal now and, with the program's name before it, among the view's
    // messages, from where `finish` puts it in the report.
    void fail(const std::string& line) {
        printError(io_, line);
        view_.recordMessage("vorlan-cli: " + line);
    }

    const CliOptions& options_;
    const TerminalIo& io_;
    std::string typed_;
    std::string parFile_;
    std::vector<std::string> extraFiles_;
    TerminalView view_;
    Par2Set set_;
    Par2Check check_;
    Par2RepairResult repairResult_;
    bool loaded_ = false;
    bool checked_ = false;
};

// Declared here because `par2Repair` uses it before its definition. Both unnamed namespaces of
// this file are the same one, so this is the function defined further down.
std::vector<Rename> renameMisnamed(Par2Run& run);

} // namespace

// No check is made, so the report has `checked` false and the exit code says no more than that the
// set loaded.
SetReport par2Info(const CliOptions& options, const TerminalIo& io, const Par2Operand& operand) {
    Par2Run run(options, io, operand);
    if (!run.load()) return run.finish(ExitCode::LoadFailed);
    return run.finish(ExitCode::Ok);
}

SetReport par2Check(const CliOptions& options, const TerminalIo& io, const Par2Operand& operand) {
    Par2Run run(options, io, operand);
    if (!run.load()) return run.finish(ExitCode::LoadFailed);
    run.check();
    return run.finish(run.classify());
}

// Load, check, rename, repair, in that order. A set that is not Repairable after the renames is
// reported without touching its data; otherwise the exit code comes from the statuses after the
// repair, not from the repair's own result.
SetReport par2Repair(const CliOptions& options, const TerminalIo& io, const Par2Operand& operand) {
    Par2Run run(options, io, operand);
    if (!run.load()) return run.finish(ExitCode::LoadFailed);
    run.check();
    // Taken before renames and repair change the statuses: `actionsOf` sets this state against the
    // final one to tell what was done.
    const std::vector<MemberRecord> damaged = recordsOf(run.set().members);
    // Misnamed members take their names back first, as the person agrees.
    const std::vector<Rename> renamed =
        options.fixNames && run.classify() != ExitCode::Ok ? renameMisnamed(run) : std::vector<Rename>{};
    // Asked again, since the renames may have made the set whole, or repairable where it was not.
    const ExitCode before = run.classify();
    if (before != ExitCode::Repairable) {
        SetReport report = run.finish(before);
        const std::string why =
            report.counts.need > 0
                ? "not rebuilt: " + std::to_string(report.counts.need) + " more blocks needed"
                : std::string();
        // The repair has not run, so its record is empty. `why` is filled only where blocks are
        // lacking, and stays empty for a set that is Ok.
        report.actions = actionsOf(damaged, report.dataFiles, renamed, RepairRecord{}, why);
        return report;
    }
    const bool repaired = run.repair();
    const ExitCode after = interruptRequested() ? ExitCode::Interrupted : run.classify();
    // After a repair that ran, anything but Ok or Interrupted is a failure: a set still
    // Repairable, or now Unrepairable, ends as RepairFailed.
    const ExitCode code = after == ExitCode::Ok ? ExitCode::Ok
                          : after == ExitCode::Interrupted ? after
                                                           : ExitCode::RepairFailed;
    SetReport report = run.finish(code);
    report.actions =
        actionsOf(damaged, report.dataFiles, renamed, run.repairRecord(), repaired ? "" : run.lastReason());
    return report;
}

namespace {

// Offers the renames that give misnamed members their names back and, once
// the person agrees, carries them out and checks the set again. The renames
// that took effect.
std::vector<Rename> renameMisnamed(Par2Run& run) {
    Par2Renames renames = par2RenamesOf(run.set());
    // With nothing to rename nobody is asked. An empty result here also means no second check, so
    // the earlier statuses still stand.
    if (renames.empty() || !run.view().confirmRenames(renames.from, renames.to)) return {};
    std::vector<Rename> done = applyPar2Renames(run.set(), renames, run.view());
    // The renames had the set as const, so its statuses still describe the old names. Without this
    // check the members renamed would go on counting as Misnamed.
    run.check();
    return done;
}

} // namespace

SetReport par2FixNames(const CliOptions& options, const TerminalIo& io, const Par2Operand& operand) {
    Par2Run run(options, io, operand);
    if (!run.load()) return run.finish(ExitCode::LoadFailed);
    run.check();
    // Tested before the offer, so that nobody is asked about renames after Ctrl-C.
    if (interruptRequested()) return run.finish(ExitCode::Interrupted);
    const std::vector<Rename> done = renameMisnamed(run);
    SetReport report = run.finish(run.classify());
    // No damaged members are passed and no repair record, since this command does nothing but
    // rename.
    report.actions = actionsOf({}, report.dataFiles, done, RepairRecord{}, "");
    return report;
}

SetReport par2Monitor(const CliOptions& options, const TerminalIo& io, const Par2Operand& operand) {
    // At least one second: an option of 0 or below would otherwise load and check the set without
    // a pause.
    const auto interval =
        std::chrono::seconds(std::max<std::int64_t>(1, readOption(options::downloadMonitorInterval)));
    for (;;) {
        // A fresh run each time: new .par2 files join the set as they arrive.
        Par2Run run(options, io, operand);
        // A load that fails ends the monitoring at once; there is no waiting for the file to
        // become readable.
        if (!run.load()) return run.finish(ExitCode::LoadFailed);
        run.check();
        const ExitCode state = run.classify();
        if (state == ExitCode::Interrupted) return run.finish(state);
        if (state == ExitCode::Ok) return run.finish(ExitCode::Ok);
        if (state == ExitCode::Repairable) {
            // When the options already accept the offer, the question is skipped.
            const bool accepted = options.acceptRepairOffer ||
                                  run.view().askYesNo(monitor_texts::kRepairOffer,
                                                      MessageIcon::Question);
            if (!accepted) return run.finish(ExitCode::Repairable);
            // Starts a run of its own, which loads and checks the set once more, so the repair
            // works from the files as they are after the answer. This run's report is dropped.
            return par2Repair(options, io, operand);
        }
        // Not enough yet: wait, a second at a time so that Ctrl-C is heard.
        run.view().setProgressText(monitor_texts::kMonitoring);
        // The steady clock keeps the wait at its length when the system time is changed.
        const auto until = std::chrono::steady_clock::now() + interval;
        while (std::chrono::steady_clock::now() < until) {
            if (interruptRequested()) return run.finish(ExitCode::Interrupted);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
}

} // namespace vorlan::cli
