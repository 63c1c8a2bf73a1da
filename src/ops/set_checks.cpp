// The window operations that check a loaded set: the missing-file scan, the
// check pass, single-file checks, the volume rescan and the state memory.

#include <chrono>
#include <cstdint>
#include <vector>

#include "app/file_system.h"
#include "app/settings_document.h"
#include "app/settings_store.h"
#include "ops/archive_state_memory.h"
#include "ops/set_controller.h"
#include "ops/validation_pool.h"

namespace vorlan {
namespace {

constexpr const char* kCancelledDuringValidation = "Unknown - user cancelled during validation";
// How often the calling thread reports and dispatches events while the
// workers validate.
constexpr auto kReportInterval = std::chrono::milliseconds(40);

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

bool SetController::checkSet() { return checkPass(false); }

bool SetController::checkUnknownFiles() { return checkPass(true); }

bool SetController::hasUncheckedFiles() const {
    for (const DataFile& file : paritySet_.dataFiles) {
        if (file.status == FileStatus::Unknown) return true;
    }
    for (const ParityFile& file : paritySet_.parityFiles) {
        if (file.status == FileStatus::Unknown) return true;
    }
    return false;
}

bool SetController::checkPass(bool unknownOnly) {
    // Which files the pass reads: every file not Valid, or only those no
    // check has read yet.
    const auto wanted = [unknownOnly](FileStatus status) {
        return unknownOnly ? status == FileStatus::Unknown : status != FileStatus::Valid;
    };
    scanMissingFiles();
    view_.setStopEnabled(false);
    view_.setPauseEnabled(false);
    reporter_.report("Scanning the directory for parity files...", 0.0f);

    if (!rescanParityFiles()) {
        view_.showMessage("Unable to scan for new parity files", MessageIcon::Error);
        view_.setStopEnabled(true);
        view_.setPauseEnabled(true);
        return false;
    }
    view_.setStopEnabled(true);
    view_.setPauseEnabled(true);

    // The files are validated several at once on worker threads; this
    // thread takes their results in list order, so statuses, the progress
    // text and a Stop land on the same file as they would one at a time.
    std::vector<ValidationJob> jobs;
    for (std::size_t i = 0; i < paritySet_.dataFiles.size(); ++i) {
        if (!wanted(paritySet_.dataFiles[i].status)) continue;
        jobs.push_back({false, i, paritySet_.dataFiles[i], {}});
    }
    for (std::size_t j = 0; j < paritySet_.parityFiles.size(); ++j) {
        if (!wanted(paritySet_.parityFiles[j].status)) continue;
        jobs.push_back({true, j, {}, paritySet_.parityFiles[j]});
    }
    if (jobs.empty()) {
        view_.refreshMaps();
        saveArchiveState();
        return true;
    }

    struct Pending {
        bool isParity;
        std::size_t index;
        std::string text;
    };
    std::vector<Pending> order;
    for (const ValidationJob& job : jobs) {
        order.push_back({job.isParity, job.index, "Validating  --  " + job.name()});
    }
    ValidationPool pool(paritySet_, std::move(jobs), validationWorkerCount());
    bool allValid = true;
    for (std::size_t k = 0; k < pool.size(); ++k) {
        const Pending& pending = order[k];
        bool finished = false;
        bool carryOn = true;
        do {
            pool.setPaused(reporter_.paused());
            reporter_.pumpMessages();
            const auto percent = static_cast<float>(pool.doneFraction() * 100.0);
            carryOn = reporter_.report(pending.text, percent);
            pool.setPaused(reporter_.paused());
            if (!carryOn) break;
            finished = pool.waitFor(k, kReportInterval);
        } while (!finished);
        if (carryOn) {
            const ValidationJob& job = pool.result(k);
            // Only what validation changes is copied back: workers still
            // read the other records' names and fingerprints.
            const FileStatus status = job.isParity ? job.parity.status : job.data.status;
            if (job.isParity) {
                paritySet_.parityFiles[job.index].status = job.parity.status;
                paritySet_.parityFiles[job.index].statusText = job.parity.statusText;
            } else {
                paritySet_.dataFiles[job.index].status = job.data.status;
                paritySet_.dataFiles[job.index].statusText = job.data.statusText;
            }
            view_.refreshMaps();
            if (status != FileStatus::Valid) allValid = false;
            carryOn = !reporter_.stopRequested();
        }
        if (!carryOn) {
            pool.cancel();
            if (pending.isParity) {
                paritySet_.parityFiles[pending.index].status = FileStatus::Unknown;
                paritySet_.parityFiles[pending.index].statusText = kCancelledDuringValidation;
            } else {
                paritySet_.dataFiles[pending.index].status = FileStatus::Unknown;
                paritySet_.dataFiles[pending.index].statusText = kCancelledDuringValidation;
            }
            view_.refreshMaps();
            saveArchiveState();
            return false;
        }
    }
    view_.refreshMaps();
    saveArchiveState();
    return allValid;
}

} // namespace vorlan
