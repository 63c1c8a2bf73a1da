// SPDX-License-Identifier: MIT
// The subcommands that work on existing sets: info, check, repair,
// fix-names and monitor. Each loads a set through the controller's Load and
// then runs the controller's own commands, so statuses, texts and messages
// are those of the window. info, check and repair take several PAR files and
// directories and report each set in turn.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>

#include "app/display_text.h"
#include "app/file_system.h"
#include "app/options.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/operand_lists.h"
#include "cli/progress_line.h"
#include "cli/set_actions.h"
#include "cli/set_run.h"
#include "ops/set_formats.h"

namespace vorlan::cli {
namespace {

bool anyDataFileDamaged(const SetController& controller) {
    for (const MemberRecord& file : controller.memberRecords()) {
        if (file.status != FileStatus::Valid) return true;
    }
    return false;
}

// The renames that took effect: the new name is there now.
std::vector<Rename> renamesDone(const SetRun& run, const std::string& directory) {
    std::vector<Rename> done;
    for (const Rename& rename : run.view().acceptedRenames()) {
        if (fileExists(joinPath(directory, rename.second))) done.push_back(rename);
    }
    return done;
}

SetReport withActions(SetRun& run, SetReport report, const std::vector<MemberRecord>& before,
                      bool failed) {
    const SetController& controller = run.controller();
    report.actions = actionsOf(before, controller.memberRecords(),
                               renamesDone(run, controller.summary().directory),
                               controller.repairRecord(), failed ? run.lastReason() : "");
    return report;
}

SetReport infoOf(SetRun& run, const CliOptions&) {
    if (!run.load()) return run.finish(ExitCode::LoadFailed);
    return run.finish(ExitCode::Ok);
}

SetReport checkOf(SetRun& run, const CliOptions&) {
    if (!run.load()) return run.finish(ExitCode::LoadFailed);
    run.check();
    return run.finishChecked();
}

SetReport repairOf(SetRun& run, const CliOptions& options) {
    if (!run.load()) return run.finish(ExitCode::LoadFailed);
    run.check();
    if (interruptRequested()) return run.finish(ExitCode::Interrupted);
    SetController& controller = run.controller();
    const std::vector<MemberRecord> before = controller.memberRecords();
    if (run.classify() == ExitCode::Ok) return withActions(run, run.finish(ExitCode::Ok), before, false);

    // Repair rebuilds recoverable files only; with --fix-names its Fix names
    // may also put back a misnamed file that is not recoverable.
    // par2's r goes no further than its verdict when the set cannot be repaired.
    Par2Transcript* transcript = run.view().transcript();
    const bool told = transcript != nullptr && transcript->spoke();
    if ((controller.hasInvalidRecoverable() ||
         ((options.fixNames || options.par2Style) && anyDataFileDamaged(controller))) &&
        (!told || controller.repairable())) {
        if (told) transcript->repairStarting();
        controller.repairCommand();
        if (told && !interruptRequested()) transcript->repairEnded(run.classify() == ExitCode::Ok);
    }
    if (interruptRequested()) return run.finish(ExitCode::Interrupted);
    const ExitCode after = run.classify();
    ExitCode code = ExitCode::Ok;
    if (after != ExitCode::Ok) {
        // Too few volumes, a damaged non-recoverable file, or only singular
        // combinations of volumes: the set cannot be repaired; anything else
        // that left damage behind is a failed repair.
        code = after == ExitCode::Unrepairable ? ExitCode::Unrepairable : ExitCode::RepairFailed;
    }
    return withActions(run, run.finish(code), before, code != ExitCode::Ok);
}

// The PAR files the operands stand for: a file as it is, a directory for
// each set found in it. A directory without a set, or one that cannot be
// listed, is a report of its own with a load failure.
struct SetOperand {
    std::string parFile;
    std::string problem;  // not empty: nothing to load
    std::vector<std::string> extraFiles;  // files after it that may hold its blocks
};

// What the PAR files of one set share in their names: the path without
// ".par2" and a ".volA+B" before it, or without PAR 1's ".par" or ".pNN".
// A file named otherwise is a set of its own.
std::string setStemOf(const std::string& path) {
    const auto endsWithNoCase = [](const std::string& text, std::string_view end) {
        if (text.size() < end.size()) return false;
        for (std::size_t i = 0; i < end.size(); ++i) {
            const char c = text[text.size() - end.size() + i];
            if (std::tolower(static_cast<unsigned char>(c)) != end[i]) return false;
        }
        return true;
    };
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    if (endsWithNoCase(path, ".par2")) {
        std::string stem = path.substr(0, dot);
        const std::size_t vol = stem.rfind('.');
        if (vol != std::string::npos && (slash == std::string::npos || vol > slash)) {
            std::string last = stem.substr(vol + 1);
            for (char& c : last) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (last.starts_with("vol") && last.find_first_of("+-") != std::string::npos) stem.resize(vol);
        }
        return stem + "\n2";
    }
    const std::string extension = path.substr(dot + 1);
    const bool par1 = extension.size() == 3 && (extension == "par" || extension == "PAR" ||
                                                ((extension[0] == 'p' || extension[0] == 'P') &&
                                                 std::isdigit(static_cast<unsigned char>(extension[1])) &&
                                                 std::isdigit(static_cast<unsigned char>(extension[2]))));
    return par1 ? path.substr(0, dot) + "\n1" : path;
}

// Several PAR files of one set are that set once; a regular file that is
// no PAR file after a set is searched for that set's blocks (a member
// split, joined or renamed), by the sets that find blocks anywhere.
std::vector<SetOperand> expandOperands(const CliOptions& options,
                                      const std::vector<std::string>& operands) {
    std::vector<SetOperand> sets;
    std::set<std::string> stems;
    for (const std::string& operand : operands) {
        struct stat entry {};
        const bool directory = ::stat(operand.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode);
        // par2cmdline's file list (`r set.par2 *`) passes folders over.
        if (directory && options.par2Style && !sets.empty()) continue;
        if (!directory) {
            const bool regular = ::stat(operand.c_str(), &entry) == 0 && S_ISREG(entry.st_mode);
            if (regular && !sets.empty() && sets.back().problem.empty() && !isParFile(operand)) {
                sets.back().extraFiles.push_back(operand);
                continue;
            }
            if (regular && !stems.insert(setStemOf(absolutePath(operand))).second) continue;
            sets.push_back({operand, {}, {}});
            continue;
        }
        std::vector<std::string> problems;
        const std::vector<std::string> found = findParSets(operand, options.recursive, problems);
        for (const std::string& problem : problems) sets.push_back({operand, problem, {}});
        // A folder without a set among the files after a PAR file (`repair
        // set.par2 *`) is not what was asked for; alone it is.
        const bool afterParFile = !sets.empty() && sets.back().problem.empty() &&
                                  !isDirectory(sets.back().parFile);
        if (found.empty() && problems.empty() && !afterParFile) {
            sets.push_back({operand,
                            "no PAR set found in " + displayName(operand) +
                                (options.recursive ? " or below" : ""),
                            {}});
        }
        for (const std::string& path : found) {
            if (!stems.insert(setStemOf(absolutePath(path))).second) continue;
            sets.push_back({path, {}, {}});
        }
    }
    for (SetOperand& set : sets) {
        if (!set.problem.empty()) continue;
        if (!findsBlocksAnywhere(set.parFile)) set.extraFiles.clear();
    }
    return sets;
}

// par2's v and r: one set, named by its first operand (see par2SetFileOf),
// and the files after it that may hold its blocks: regular files other
// than the set's own PAR files; what is not there, or a folder, is passed
// over as par2 does. No value after par2's lines were printed.
std::optional<std::vector<SetOperand>> par2SetOperand(const CliOptions& options, const TerminalIo& io) {
    const Par2SetFile file = par2SetFileOf(*options.setName);
    if (!file.problem.empty()) {
        for (const std::string& line : file.problem) io.err << line << '\n';
        io.err.flush();
        return std::nullopt;
    }
    SetOperand set{file.path, {}, {}};
    const std::string stem = setStemOf(absolutePath(file.path));
    for (const std::string& operand : options.operands) {
        if (!isRegularFile(operand) || setStemOf(absolutePath(operand)) == stem) continue;
        set.extraFiles.push_back(operand);
    }
    if (!findsBlocksAnywhere(set.parFile)) set.extraFiles.clear();
    return std::vector<SetOperand>{std::move(set)};
}

// -p: once every data file is whole, the set's PAR files go, and the
// damaged files the repair kept (NAME.1 ...).
void purgeParFiles(const TerminalIo& io, const SetReport& report, const SetController& controller) {
    if (report.exitCode != ExitCode::Ok || report.directory.empty()) return;
    std::set<std::string> paths = {report.parFile};
    for (const RecoveryFileRecord& file : report.parityFiles) {
        paths.insert(joinPath(report.directory, file.name));
    }
    const std::vector<MemberRecord> members = controller.memberRecords();
    for (const auto& [name, keptAs] : controller.repairRecord().kept) {
        for (std::size_t i = 0; i < members.size() && controller.set() != nullptr; ++i) {
            if (members[i].name != name) continue;
            paths.insert(joinPath(directoryOf(controller.set()->memberPath(i)), keptAs));
        }
    }
    for (const std::string& path : paths) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            printError(io, "cannot remove '" + displayName(path) + "': " + std::strerror(errno));
        }
    }
}

// The exit code of several sets: the worst of them; a cancel ends the run.
ExitCode worseOf(ExitCode a, ExitCode b) {
    if (a == ExitCode::Interrupted || b == ExitCode::Interrupted) return ExitCode::Interrupted;
    return toInt(b) > toInt(a) ? b : a;
}

using SetCommand = SetReport (*)(SetRun&, const CliOptions&);

ExitCode runOnSets(const CliOptions& options, const TerminalIo& io, SetCommand command,
                   bool header) {
    // A folder keeps Vorlan's meaning on par2's verbs too: the sets in it.
    std::vector<SetOperand> sets;
    if (options.par2Style && options.setName && !isDirectory(*options.setName)) {
        std::optional<std::vector<SetOperand>> named = par2SetOperand(options, io);
        if (!named) return ExitCode::Usage;
        sets = std::move(*named);
    } else {
        std::vector<std::string> operands = options.operands;
        if (options.setName) operands.insert(operands.begin(), *options.setName);
        sets = expandOperands(options, operands);
    }
    const bool several = sets.size() > 1;
    std::vector<SetReport> reports;
    ExitCode worst = ExitCode::Ok;
    for (std::size_t i = 0; i < sets.size() && !interruptRequested(); ++i) {
        const std::string label =
            several ? "set " + std::to_string(i + 1) + " of " + std::to_string(sets.size()) : "";
        if (several && !options.json && !options.quiet && !options.silent) {
            if (i > 0) io.out << '\n';
            const std::string heading = "== Set " + std::to_string(i + 1) + " of " +
                                        std::to_string(sets.size()) + ": ";
            const int width = io.outColumns ? io.outColumns() : 0;
            const std::size_t room = width > 0 ? static_cast<std::size_t>(width) : 0;
            const std::string path = displayName(sets[i].parFile);
            io.out << heading
                   << (room == 0 ? path
                                 : shortenMiddle(path, room > heading.size() + 8
                                                           ? room - heading.size()
                                                           : 8))
                   << '\n';
            io.out.flush();
        }
        SetReport report;
        if (!sets[i].problem.empty()) {
            printError(io, sets[i].problem);
            report.parFile = absolutePath(sets[i].parFile);
            report.operand = sets[i].parFile;
            report.messages.push_back("vorlan-cli: " + sets[i].problem);
            report.exitCode = ExitCode::LoadFailed;
        } else {
            // par2cmdline's r repairs without asking.
            const bool yes = options.yes || (options.par2Style && options.command == Subcommand::Repair);
            SetRun run(options, io, ViewChoices{options.quiet, yes, options.yes ? "--yes" : "r does not ask"},
                       sets[i].parFile, sets[i].extraFiles);
            run.view().setRunLabel(label);
            report = command(run, options);
            if (options.par2Style && report.exitCode == ExitCode::LoadFailed &&
                !fileExists(sets[i].parFile)) {
                // par2cmdline's status for a PAR file that is not there.
                report.exitCode = ExitCode::Usage;
            }
            if (options.purge) purgeParFiles(io, report, run.controller());
        }
        worst = worseOf(worst, report.exitCode);
        if (!options.json) {
            emitReport(options, io, report, header);
        } else if (!several) {
            emitReport(options, io, report, header);
        } else {
            reports.push_back(std::move(report));
        }
    }
    if (options.json && several) writeJsonSets(io.out, reports, worst);
    io.out.flush();
    return worst;
}

} // namespace

ExitCode runInfo(const CliOptions& options, const TerminalIo& io) {
    return runOnSets(options, io, infoOf, true);
}

ExitCode runCheck(const CliOptions& options, const TerminalIo& io) {
    return runOnSets(options, io, checkOf, false);
}

ExitCode runRepair(const CliOptions& options, const TerminalIo& io) {
    return runOnSets(options, io, repairOf, false);
}

ExitCode runFixNames(const CliOptions& options, const TerminalIo& io) {
    SetRun run(options, io, ViewChoices{options.quiet, options.yes}, options.operands.front());
    SetReport report;
    if (!run.load()) {
        report = run.finish(ExitCode::LoadFailed);
    } else if (interruptRequested()) {
        report = run.finish(ExitCode::Interrupted);
    } else {
        if (options.remember) {
            run.controller().fixNamesCommand();
        } else {
            // Check all forgets every status first; with fixAfterCheck on it
            // runs Fix names in place of its Check, so every file is read anew.
            overrideOption(options::fixAfterCheck, 1);
            run.controller().checkAllCommand();
            overrideOption(options::fixAfterCheck, 0);
        }
        report = run.finishChecked();
        // Fix names only renames: its actions are the renames that were done.
        const SetController& controller = run.controller();
        report.actions = actionsOf({}, controller.memberRecords(),
                                   renamesDone(run, controller.summary().directory),
                                   RepairRecord{}, "");
    }
    emitReport(options, io, report, false);
    return report.exitCode;
}

ExitCode runMonitor(const CliOptions& options, const TerminalIo& io) {
    // The only question the monitor asks is its offer to repair.
    SetRun run(options, io,
               ViewChoices{options.quiet, options.yes || options.acceptRepairOffer,
                           options.acceptRepairOffer ? "--repair" : "--yes"},
               options.operands.front());
    SetReport report;
    if (!run.load()) {
        report = run.finish(ExitCode::LoadFailed);
    } else if (interruptRequested()) {
        report = run.finish(ExitCode::Interrupted);
    } else {
        run.controller().startMonitorCommand();
        run.view().runMonitorLoop();
        ExitCode code = interruptRequested() ? ExitCode::Interrupted : run.classify();
        // An accepted offer ran Repair; damage left after it is a failed repair.
        if (code == ExitCode::Repairable && run.view().yesAnswers() > 0) {
            code = ExitCode::RepairFailed;
        }
        report = run.finish(code);
    }
    emitReport(options, io, report, false);
    return report.exitCode;
}

} // namespace vorlan::cli
