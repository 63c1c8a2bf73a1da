// SPDX-License-Identifier: MIT
// create: the Create dialog's answers come from the command line, for
// either format; the controller's Create has the set written.

#include <cstdint>

#include "app/display_text.h"
#include "app/file_system.h"
#include "app/options.h"
#include "app/settings_store.h"
#include "cli/commands.h"
#include "cli/create_request.h"
#include "cli/interrupt.h"

namespace vorlan::cli {
namespace {

// Order and length are kept, so entry i of the result is the path typed at index i. runCreate
// relies on that to quote a file as it was typed when it cannot be read.
std::vector<std::string> absolutePaths(const std::vector<std::string>& paths) {
    std::vector<std::string> absolute;
    for (const std::string& path : paths) absolute.push_back(absolutePath(path));
    return absolute;
}

// The new set as Create left it: every file Valid, "Just created".
SetReport reportOfCreatedSet(const CreatedSet& created) {
    SetReport report;
    // front() needs at least one written file; runCreate returns before this call when `written`
    // is empty.
    report.parFile = created.written.front();
    report.operand = report.parFile;
    report.checked = true;
    report.created = created.written;
    const SetSummary& summary = created.summary;
    report.directory = summary.directory;
    report.baseName = summary.baseName;
    report.blockSize = summary.blockSize;
    // NeedUnit::Blocks gives "block", any other unit "volume".
    report.recoveryUnit = summary.needUnit == NeedUnit::Blocks ? "block" : "volume";
    report.dataFiles = created.members;
    report.parityFiles = created.recoveryFiles;
    // Counted from the report's own list, so this has to stay below the line that fills
    // `dataFiles`.
    report.counts = countByStatus(report.dataFiles);
    report.recoveryPresent = summary.recoveryPresent;
    report.recoverySpare = summary.recoverySpare;
    // When the new set could not be read back, the generator and set hash keep their defaults,
    // while the files are still listed.
    if (!created.problem) {
        report.generator = summary.creator;
        report.setHash = summary.setId;
    }
    return report;
}

// The window warns when the data files are not where the set was written
// (its Load would find them missing); the terminal says so too, and how to
// put that right.
void warnWhenDataFilesElsewhere(const CreateRequest& request, const CreatedSet& created,
                                TerminalView& view) {
    // Past this test the written list is read with front(), so the caller must already know that
    // it is not empty.
    if (!created.dataFilesElsewhere) return;
    const std::string directory = displayName(request.outputDirectory);
    view.showMessage("Not all of the data files are in the output directory\n  " + directory +
                         "\nso the new set cannot be checked or repaired where it stands. Copy "
                         "or move\nthe data files into that directory, beside " +
                         displayName(fileNameOf(created.written.front())) +
                         ", before checking it.",
                     MessageIcon::Warning);
}

} // namespace

// Both formats end up as one CreateRequest, which the controller carries out. Each way out passes
// through emitReport, either in `failed` or at the end, so a refused or interrupted run yields a
// report with its exit code too.
ExitCode runCreate(const CliOptions& options, const TerminalIo& io) {
    ViewChoices viewChoices{options.quiet, options.yes};
    viewChoices.par2Transcript = par2TranscriptOf(options);
    TerminalView view(io, viewChoices);
    SetController controller(view);
    // The controller takes the view when it is built, so the view can be given the controller only
    // afterwards, and must have it before the creation starts.
    view.attach(controller);

    // Ends a run without a set: reports the messages held by the view so far and hands the code
    // back for the return statement. A line meant for that report must be recorded before this is
    // called.
    const auto failed = [&](ExitCode code) {
        SetReport report;
        report.messages = view.messages();
        report.exitCode = code;
        emitReport(options, io, report, false);
        return code;
    };

    std::optional<CreateRequest> request;
    if (options.par2) {
        // par2CreateRequest replaces this when it refuses, for instance with Usage when -b asks
        // for fewer blocks than there are files. It has already printed the reason by then.
        ExitCode refusal = ExitCode::CreateFailed;
        request = par2CreateRequest(options, io, refusal);
        if (!request) return failed(refusal);
    } else {
        CreateChoices choices;
        choices.recoverableFiles = absolutePaths(options.operands);
        choices.nonRecoverableFiles = absolutePaths(options.nonRecoverableFiles);
        choices.volumeCount = options.volumeCount;
        // An explicit -r wins; without it the ratio comes from the settings.
        choices.recoveryRatio = options.recoveryRatio.value_or(readOption(options::recoveryRatio));
        if (options.outputDirectory) choices.outputDirectory = absolutePath(*options.outputDirectory);
        if (options.setName) {
            const TypedSetName name = splitSetName(*options.setName);
            // Applied after -o, so a directory typed as part of the set's name overrides the
            // output directory.
            if (name.directory) choices.outputDirectory = absolutePath(*name.directory);
            choices.baseName = name.baseName;
        }
        // Going through pointers lets one loop serve both lists, and comparing the pointer tells
        // which typed list to quote from. The first unreadable file ends the run before a request
        // is prepared.
        for (const auto* list : {&choices.recoverableFiles, &choices.nonRecoverableFiles}) {
            for (std::size_t i = 0; i < list->size(); ++i) {
                const std::string& path = (*list)[i];
                if (const std::optional<std::string> reason = unreadableFileReason(path)) {
                    const std::string& typed = list == &choices.recoverableFiles
                                                   ? options.operands[i]
                                                   : options.nonRecoverableFiles[i];
                    const std::string line = "cannot read '" + displayName(typed) + "': " + *reason;
                    printError(io, line);
                    // printError writes only to standard error and adds the program name itself;
                    // the recorded copy is for the report, so the prefix is spelled out here.
                    view.recordMessage("vorlan-cli: " + line);
                    return failed(ExitCode::CreateFailed);
                }
            }
        }
        request = prepareCreateRequest(choices, view);
        if (!request) {
            printError(io, "nothing was created");
            view.recordMessage("vorlan-cli: nothing was created");
            return failed(ExitCode::CreateFailed);
        }
    }
    // The summed length of protected and -N files, 300 and 200 bytes giving 500, is handed to the
    // view before the work begins.
    std::uint64_t workBytes = 0;
    for (const auto* list : {&request->recoverableFiles, &request->nonRecoverableFiles}) {
        for (const std::string& path : *list) workBytes += fileLength64(path);
    }
    view.setWorkBytes(workBytes);
    // With --remember the new set's statuses go into the archive state memory.
    controller.createFromRequest(*request, options.remember);

    // Tested before the empty result below, because an interrupted run may also have written
    // nothing and would then be reported as CreateFailed.
    if (interruptRequested()) return failed(ExitCode::Interrupted);
    const CreatedSet& created = controller.lastCreated();
    if (created.written.empty()) return failed(ExitCode::CreateFailed);

    // With --json, standard output is kept for the JSON document, so these lines are left out.
    if (!options.quiet && !options.json) {
        for (const std::string& name : created.skipped) {
            io.out << "Skipping the empty file " << displayName(name) << '\n';
        }
    }
    warnWhenDataFilesElsewhere(*request, created, view);
    SetReport report = reportOfCreatedSet(created);
    if (created.problem) {
        printError(io, "cannot read back '" + displayName(report.parFile) + "': " + *created.problem);
    }
    // Collected after the warning has gone through the view, not before.
    report.messages = view.messages();
    // A set that was written but cannot be read back counts as a failure, although the report
    // still names its files.
    report.exitCode = created.problem ? ExitCode::CreateFailed : ExitCode::Ok;
    // The view may have no transcript, so the pointer is tested before it is asked whether it
    // spoke.
    report.transcribed = view.transcript() != nullptr && view.transcript()->spoke();
    emitReport(options, io, report, false);
    return report.exitCode;
}

} // namespace vorlan::cli
