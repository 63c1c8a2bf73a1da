// SPDX-License-Identifier: MIT
// Create: builds the records of a new set from the Create dialog's answers,
// has the creation engine write its PAR files, and loads it when asked.

#include <ctime>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>

#include "app/display_text.h"
#include "app/file_system.h"
#include "app/product.h"
#include "app/options.h"
#include "app/settings_document.h"
#include "app/settings_store.h"
#include "set/archive_state_memory.h"
#include "ops/create_parity_rules.h"
#include "set/rename_plan.h"
#include "app/repair_memory.h"
#include "ops/set_controller.h"
#include "set/checked_file.h"
#include "par2/create_plan.h"
#include "par2/member_path.h"
#include "par2/par2_creator.h"
#include "par1/creation_engine.h"

namespace vorlan {
namespace {

constexpr const char* kDataFilesElsewhere =
    "In the preferences, you've requested that parity archives should be loaded\n"
    "after creation.\n"
    "\n"
    "However, not all of the data files are in the same directory as your new\n"
    "parity archive. Because of this, your archive may appear incomplete.\n"
    "\n"
    "The archive should be properly tested (by moving all data and parity files\n"
    "into the same directory) before it is considered trustworthy.";

DataFile dataFileRecord(const std::string& path, bool recoverable) {
    DataFile file;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        file.name = path;
    } else {
        file.directory = path.substr(0, slash);
        file.name = path.substr(slash + 1);
    }
    // Taken before the engine reads the file, as a check would.
    file.checkedAs = fileIdentity(path);
    file.checkedAt = static_cast<std::int64_t>(std::time(nullptr));
    file.fileSize = getFileLength(path);
    file.recoverable = recoverable;
    file.status = FileStatus::Valid;
    file.statusText = "Just created";
    return file;
}

bool allInDirectoryOf(const std::vector<DataFile>& dataFiles, const ParityFile& indexFile) {
    std::vector<std::string> directories;
    for (const DataFile& file : dataFiles) directories.push_back(file.directory);
    return create_parity::dataFilesBesideSet(directories, indexFile.directory);
}

} // namespace

void SetController::createCommand() {
    const std::optional<CreateRequest> request = view_.runCreateDialog();
    if (!request) return;
    setBusy(true);
    try {
        createSteps(*request);
    } catch (const std::bad_alloc&) {
        endWithMessage("Out of memory");
    } catch (const std::exception& failure) {
        endWithMessage(failure.what());
    }
}

void SetController::createSteps(const CreateRequest& request) {
    if (request.format == SetFormat::Par2) {
        createPar2Steps(request);
        return;
    }
    // Every PAR file goes into the output directory itself: a base name that
    // would carry a path is refused before anything is written.
    if (!isBareFileName(volumeFileName(request.baseFileName, 0))) {
        throw std::runtime_error(
            "Unable to generate parity archive: \n\nThe base filename must not name a directory");
    }
    std::vector<ParityFile> parityFiles;
    for (std::uint32_t volume = 0; volume <= request.volumeCount; ++volume) {
        ParityFile parity;
        parity.volumeNumber = volume;
        parity.directory = request.outputDirectory;
        parity.name = volumeFileName(request.baseFileName, volume);
        parity.status = FileStatus::Valid;
        parity.statusText = "Just created";
        parityFiles.push_back(std::move(parity));
    }
    std::vector<DataFile> dataFiles;
    for (const std::string& path : request.nonRecoverableFiles) {
        dataFiles.push_back(dataFileRecord(path, false));
    }
    for (const std::string& path : request.recoverableFiles) {
        dataFiles.push_back(dataFileRecord(path, true));
    }

    Md5Digest setHash{};
    if (!createParity(setHash, parityFiles, dataFiles, &ProgressReporter::callback, &reporter_,
                      view_)) {
        setBusy(false);  // the engine has told the person why
        return;
    }
    setBusy(false);
    // What the new set remembers: the data files as they were read, unless
    // one changed meanwhile, and the PAR files as written.
    for (DataFile& file : dataFiles) {
        if (!statusStillHolds(file)) file.checkedAs.reset();
    }
    for (ParityFile& file : parityFiles) {
        file.checkedAs = fileIdentity(file.fullPath());
        file.checkedAt = static_cast<std::int64_t>(std::time(nullptr));
    }

    if (!readFlag(options::loadAfterCreate)) {
        if (!quietMode_) view_.playSound(CompletionSound::Information);
        return;
    }
    if (!allInDirectoryOf(dataFiles, parityFiles.front())) {
        view_.showMessage(kDataFilesElsewhere, MessageIcon::Warning);
    }
    SettingsStore store = SettingsStore::forCurrentUser();
    vorlan::saveArchiveState(store, setHash, parityFiles, dataFiles);
    commandLineFile_ = parityFiles.front().fullPath();
    loadCommand();
}

void SetController::createPar2Steps(const CreateRequest& request) {
    constexpr const char* kHeading = "Unable to generate parity archive: \n\n";
    if (!isBareFileName(par2IndexName(request.baseFileName))) {
        throw std::runtime_error(std::string(kHeading) + "The base filename must not name a directory");
    }
    // Each file is stored under its path below the output directory; one
    // outside it has no name the set could give it.
    Par2CreateJob job;
    std::vector<std::uint64_t> lengths;
    std::vector<bool> recoverable;
    const auto add = [&](const std::string& path, bool protect) {
        const std::string prefix = request.outputDirectory == "/" ? "/" : request.outputDirectory + "/";
        const std::string name = path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size())
                                                                             : std::string();
        if (!isSafeMemberPath(name)) {
            throw std::runtime_error(std::string(kHeading) + displayName(path) +
                                     "\n\nA PAR 2.0 set stores only files inside its output directory.");
        }
        const std::uint64_t length = fileLength64(path);
        if (length == 0) return;  // an empty file has no block to protect
        job.files.push_back({path, name, protect});
        lengths.push_back(length);
        recoverable.push_back(protect);
    };
    for (const std::string& path : request.nonRecoverableFiles) add(path, false);
    for (const std::string& path : request.recoverableFiles) add(path, true);
    if (job.files.empty()) throw std::runtime_error(std::string(kHeading) + "There is no file with data to protect");

    Par2ShapeRequest asked;
    if (request.par2.blockSize != 0) asked.sliceSize = request.par2.blockSize;
    asked.percent = request.par2.recoveryPercent;
    asked.scheme = request.par2.uniformSizes ? RecoveryFileScheme::Uniform : RecoveryFileScheme::Doubling;
    asked.fileCount = request.par2.recoveryFileCount;
    std::string error;
    const std::optional<Par2Shape> shape = shapePar2Set(lengths, recoverable, asked, error);
    if (!shape) throw std::runtime_error(kHeading + error);
    job.sliceSize = shape->sliceSize;
    job.recoveryFileSizes = shape->recoveryFileSizes;
    job.outputDirectory = request.outputDirectory;
    job.baseName = request.baseFileName;
    job.creator = std::string("Created by Vorlan version ") + kVersionText + ".";
    job.memoryBudget = repairMemoryBudget();
    job.progress = &ProgressReporter::callback;
    job.progressContext = &reporter_;

    Par2CreateResult result;
    const bool created = createPar2Set(job, result, error);
    setBusy(false);
    if (!created) {
        if (result.cancelled) {
            view_.showMessage("Operation cancelled", MessageIcon::Information);
        } else {
            view_.showMessage(kHeading + error, MessageIcon::Error);
        }
        return;
    }
    if (!readFlag(options::loadAfterCreate)) {
        if (!quietMode_) view_.playSound(CompletionSound::Information);
        return;
    }
    commandLineFile_ = result.written.front();
    loadCommand();
}

} // namespace vorlan
