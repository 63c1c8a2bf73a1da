// The window operations that check a loaded set: the missing-file scan, the
// check pass, single-file checks, the volume rescan and the state memory.

#include <cstdint>

#include "app/file_system.h"
#include "app/settings_document.h"
#include "app/settings_store.h"
#include "ops/archive_state_memory.h"
#include "ops/set_controller.h"

namespace vorlan {
namespace {

constexpr const char* kCancelledDuringValidation = "Unknown - user cancelled during validation";

template <typename Record>
void markMissing(Record& file) {
    file.status = FileStatus::Missing;
    file.statusText = "Missing";
}

} // namespace

bool SetController::saveArchiveState() {
    SettingsStore store = SettingsStore::forCurrentUser();
    return vorlan::saveArchiveState(store, paritySet_.setHash, paritySet_.parityFiles,
                                    paritySet_.dataFiles);
}

bool SetController::restoreArchiveState() {
    SettingsStore store = SettingsStore::forCurrentUser();
    return vorlan::restoreArchiveState(store, paritySet_.setHash, paritySet_.parityFiles,
                                       paritySet_.dataFiles);
}

bool SetController::hasInvalidRecoverable() const {
    for (const DataFile& file : paritySet_.dataFiles) {
        if (file.recoverable && file.status != FileStatus::Valid) return true;
    }
    return false;
}

bool SetController::rescanParityFiles() {
    std::vector<ParityFile> fresh;
    if (!paritySet_.scanParityFiles(fresh)) return false;
    for (ParityFile& file : fresh) {
        for (const ParityFile& known : paritySet_.parityFiles) {
            if (equalsIgnoringCase(file.name, known.name)) {
                file.status = known.status;
                file.statusText = known.statusText;
                break;
            }
        }
    }
    paritySet_.parityFiles = std::move(fresh);
    return true;
}

bool SetController::checkDataFile(std::size_t index, std::uint32_t total, std::uint32_t done) {
    std::string error;
    paritySet_.validateDataFileAt(index, total, done, &ProgressReporter::callback, &reporter_,
                                  error);
    if (!error.empty()) view_.showMessage(error, MessageIcon::Error);
    view_.refreshMaps();
    return index < paritySet_.dataFiles.size() &&
           paritySet_.dataFiles[index].status == FileStatus::Valid;
}

bool SetController::checkParityFile(std::size_t index, std::uint32_t total, std::uint32_t done) {
    std::string error;
    paritySet_.validateParityFileAt(index, total, done, &ProgressReporter::callback, &reporter_,
                                    error);
    if (!error.empty()) view_.showMessage(error, MessageIcon::Error);
    view_.refreshMaps();
    return index < paritySet_.parityFiles.size() &&
           paritySet_.parityFiles[index].status == FileStatus::Valid;
}

void SetController::scanMissingFiles() {
    view_.setStopEnabled(false);
    view_.setPauseEnabled(false);
    reporter_.report("Scanning for missing files...", 0.0f);
    for (DataFile& file : paritySet_.dataFiles) {
        const bool exists = fileExists(file.fullPath());
        if (exists && file.status == FileStatus::Missing) {
            file.status = FileStatus::Unknown;
            file.statusText = "Unknown";
        } else if (!exists) {
            markMissing(file);
        }
    }
    view_.setStopEnabled(true);
    view_.setPauseEnabled(true);
    view_.refreshMaps();
    saveArchiveState();
}

bool SetController::checkSet() {
    scanMissingFiles();
    view_.setStopEnabled(false);
    view_.setPauseEnabled(false);
    reporter_.report("Scanning the directory for parity files...", 0.0f);

    std::uint32_t dataToCheck = 0;
    for (const DataFile& file : paritySet_.dataFiles) {
        if (file.status != FileStatus::Valid) ++dataToCheck;
    }
    if (!rescanParityFiles()) {
        view_.showMessage("Unable to scan for new parity files", MessageIcon::Error);
        view_.setStopEnabled(true);
        view_.setPauseEnabled(true);
        return false;
    }
    std::uint32_t parityToCheck = 0;
    for (const ParityFile& file : paritySet_.parityFiles) {
        if (file.status != FileStatus::Valid) ++parityToCheck;
    }
    view_.setStopEnabled(true);
    view_.setPauseEnabled(true);

    bool allValid = true;
    std::uint32_t done = 0;
    const std::uint32_t total = dataToCheck + parityToCheck;
    for (std::size_t i = 0; i < paritySet_.dataFiles.size(); ++i) {
        if (!fileExists(paritySet_.dataFiles[i].fullPath())) markMissing(paritySet_.dataFiles[i]);
        if (paritySet_.dataFiles[i].status == FileStatus::Valid) continue;
        if (!checkDataFile(i, total, done)) allValid = false;
        ++done;
        if (reporter_.stopRequested()) {
            paritySet_.dataFiles[i].status = FileStatus::Unknown;
            paritySet_.dataFiles[i].statusText = kCancelledDuringValidation;
            saveArchiveState();
            return false;
        }
    }
    bool ranToEnd = true;
    for (std::size_t j = 0; j < paritySet_.parityFiles.size(); ++j) {
        if (paritySet_.parityFiles[j].status == FileStatus::Valid) continue;
        if (!checkParityFile(j, total, done)) allValid = false;
        ++done;
        if (reporter_.stopRequested()) {
            paritySet_.parityFiles[j].status = FileStatus::Unknown;
            paritySet_.parityFiles[j].statusText = kCancelledDuringValidation;
            allValid = false;
            ranToEnd = false;
            break;
        }
    }
    if (ranToEnd) view_.refreshMaps();
    saveArchiveState();
    return allValid;
}

} // namespace vorlan
