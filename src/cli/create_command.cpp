// SPDX-License-Identifier: MIT
// create: the Create dialog's answers come from the command line; the
// controller's Create builds the records and has the engine write the set.

#include <cstdint>

#include "app/display_text.h"
#include "app/file_system.h"
#include "app/options.h"
#include "app/settings_store.h"
#include "cli/commands.h"
#include "cli/create_request.h"
#include "cli/interrupt.h"
#include "set/archive_state_memory.h"
#include "ops/create_parity_rules.h"
#include "hash/md5_hasher.h"
#include "par1/parity_set.h"

namespace vorlan::cli {
namespace {

constexpr const char* kJustCreated = "Just created";

std::vector<std::string> absolutePaths(const std::vector<std::string>& paths) {
    std::vector<std::string> absolute;
    for (const std::string& path : paths) absolute.push_back(absolutePath(path));
    return absolute;
}

// The new set as Create left it: every file Valid, "Just created". The data
// file list and the set hash are read back from the index file's header, so
// the report shows what was written.
struct CreatedSet {
    std::vector<DataFile> dataFiles;
    std::vector<ParityFile> parityFiles;
    Md5Digest setHash{};
    std::string generator;
    std::optional<std::string> problem;  // why the index file could not be read back
};

CreatedSet readBackCreatedSet(const CreateRequest& request) {
    CreatedSet set;
    for (std::uint32_t volume = 0; volume <= request.volumeCount; ++volume) {
        ParityFile parity;
        parity.volumeNumber = volume;
        parity.directory = request.outputDirectory;
        parity.name = volumeFileName(request.baseFileName, volume);
        parity.status = FileStatus::Valid;
        parity.statusText = kJustCreated;
        set.parityFiles.push_back(std::move(parity));
    }
    ParityFile header;
    if (!header.readHeader(request.outputDirectory, set.parityFiles.front().name, set.generator,
                           set.dataFiles)) {
        set.problem = header.statusText;
        return set;
    }
    set.setHash = header.setHash;
    for (DataFile& file : set.dataFiles) {
        file.status = FileStatus::Valid;
        file.statusText = kJustCreated;
    }
    for (ParityFile& parity : set.parityFiles) parity.setHash = header.setHash;
    return set;
}

SetReport reportOfCreatedSet(const CreateRequest& request, const CreatedSet& set) {
    SetReport report;
    report.directory = request.outputDirectory;
    report.baseName = request.baseFileName;
    std::vector<std::string> created;
    for (const ParityFile& parity : set.parityFiles) created.push_back(parity.fullPath());
    report.parFile = created.front();
    report.operand = report.parFile;
    report.checked = true;
    report.created = std::move(created);
    report.dataFiles = recordsOf(set.dataFiles);
    report.parityFiles = recordsOf(set.parityFiles);
    if (!set.problem) {
        report.generator = set.generator;
        report.setHash = digestToHex(set.setHash);
    }
    report.counts = countStatuses(set.dataFiles, set.parityFiles);
    countVolumes(report);
    return report;
}

// The window warns when the data files are not where the set was written
// (its Load would find them missing); the terminal says so too, and how to
// put that right.
void warnWhenDataFilesElsewhere(const CreateRequest& request, TerminalView& view) {
    std::vector<std::string> directories;
    for (const auto* list : {&request.nonRecoverableFiles, &request.recoverableFiles}) {
        for (const std::string& path : *list) {
            const std::size_t slash = path.rfind('/');
            directories.push_back(slash == std::string::npos ? std::string()
                                                             : path.substr(0, slash));
        }
    }
    if (create_parity::dataFilesBesideSet(directories, request.outputDirectory)) return;
    const std::string directory = displayName(request.outputDirectory);
    view.showMessage("Not all of the data files are in the output directory\n  " + directory +
                         "\nso the new set cannot be checked or repaired where it stands. Copy "
                         "or move\nthe data files into that directory, beside " +
                         displayName(volumeFileName(request.baseFileName, 0)) +
                         ", before checking it.",
                     MessageIcon::Warning);
}

} // namespace

ExitCode runCreate(const CliOptions& options, const TerminalIo& io) {
    CreateChoices choices;
    choices.recoverableFiles = absolutePaths(options.operands);
    choices.nonRecoverableFiles = absolutePaths(options.nonRecoverableFiles);
    choices.volumeCount = options.volumeCount;
    choices.recoveryRatio = options.recoveryRatio.value_or(readOption(options::recoveryRatio));
    if (options.outputDirectory) choices.outputDirectory = absolutePath(*options.outputDirectory);
    choices.baseName = options.baseName;

    TerminalView view(io, ViewChoices{options.quiet, options.yes});
    SetController controller(view);
    view.attach(controller);

    const auto failed = [&](ExitCode code) {
        SetReport report;
        report.messages = view.messages();
        report.exitCode = code;
        emitReport(options, io, report, false);
        return code;
    };

    std::uint64_t workBytes = 0;
    for (const auto* list : {&choices.recoverableFiles, &choices.nonRecoverableFiles}) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string& path = (*list)[i];
            if (const std::optional<std::string> reason = unreadableFileReason(path)) {
                const std::string& typed = list == &choices.recoverableFiles
                                               ? options.operands[i]
                                               : options.nonRecoverableFiles[i];
                const std::string line = "cannot read '" + displayName(typed) + "': " + *reason;
                printError(io, line);
                view.recordMessage("vorlan-cli: " + line);
                return failed(ExitCode::CreateFailed);
            }
            workBytes += fileLength64(path);
        }
    }

    std::optional<CreateRequest> request = prepareCreateRequest(choices, view);
    if (!request) {
        printError(io, "nothing was created");
        view.recordMessage("vorlan-cli: nothing was created");
        return failed(ExitCode::CreateFailed);
    }
    const CreateRequest accepted = *request;
    view.setWorkBytes(workBytes);
    view.setCreateRequest(std::move(request));
    controller.createCommand();

    if (interruptRequested()) return failed(ExitCode::Interrupted);
    // With loadAfterCreate off for the run, Create ends with the information
    // sound exactly when every PAR file was written.
    if (view.lastSound() != CompletionSound::Information) return failed(ExitCode::CreateFailed);

    warnWhenDataFilesElsewhere(accepted, view);
    const CreatedSet set = readBackCreatedSet(accepted);
    SetReport report = reportOfCreatedSet(accepted, set);
    if (set.problem) {
        printError(io, "cannot read back '" + displayName(report.parFile) + "': " + *set.problem);
    }
    if (options.remember && !set.problem) {
        SettingsStore store = SettingsStore::forCurrentUser();
        saveArchiveState(store, set.setHash, set.parityFiles, set.dataFiles);
    }
    report.messages = view.messages();
    report.exitCode = set.problem ? ExitCode::CreateFailed : ExitCode::Ok;
    emitReport(options, io, report, false);
    return report.exitCode;
}

} // namespace vorlan::cli
