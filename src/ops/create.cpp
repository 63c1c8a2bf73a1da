// SPDX-License-Identifier: MIT
// Create: builds the records of a new set from the Create dialog's answers,
// has the creation engine write its PAR files, and loads it when asked.

#include <ctime>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>

#include "app/file_system.h"
#include "app/options.h"
#include "app/settings_document.h"
#include "app/settings_store.h"
#include "ops/archive_state_memory.h"
#include "ops/create_parity_rules.h"
#include "ops/rename_plan.h"
#include "ops/set_controller.h"
#include "par/checked_file.h"
#include "rs/creation_engine.h"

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

} // namespace vorlan
