// SPDX-License-Identifier: MIT
// The window operations that check a loaded set: the missing-file scan, the
// check pass, single-file checks, the volume rescan and the state memory.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/file_system.h"
#include "app/settings_document.h"
#include "app/settings_store.h"
#include "set/check_texts.h"
#include "set/archive_state_memory.h"
#include "par2/par2_state_memory.h"
#include "ops/set_controller.h"
#include "par1/validation_pool.h"
#include "set/checked_file.h"

namespace vorlan {
namespace {

using check_texts::kCancelledDuringValidation;
// How often the calling thread reports and dispatches events while the
// workers validate.
constexpr auto kReportInterval = std::chrono::milliseconds(40);

// A file of the check pass, by its place in the set.
struct CheckTarget {
    bool isParity;
    std::size_t index;
    std::string name;
};

// Names the file being read that comes first in list order, and how many
// more are read beside it. Before the workers take up the next file, the
// first file still without a result stands in.

std::string readingText(ValidationPool& pool, const std::vector<CheckTarget>& targets,
                        std::size_t firstUnpublished) {
    const ValidationPool::Reading reading = pool.reading();
    if (reading.count == 0) {
        return "Validating  --  " + targets[std::min(firstUnpublished, targets.size() - 1)].name;
    }
    std::string text = "Validating  --  " + targets[reading.first].name;
    if (reading.count > 1) text += " (and " + std::to_string(reading.count - 1) + " more)";
    return text;
}

template <typename Record>
void markMissing(Record& file) {
    file.status = FileStatus::Missing;
    file.statusText = "Missing";
}

// A Valid file that was changed since it was read is read again.
template <typename Record>
void forgetChanged(std::vector<Record>& files) {
    for (Record& file : files) {
        if (file.status == FileStatus::Valid && !statusStillHolds(file)) {
            file.status = FileStatus::Unknown;
            file.statusText = "Unknown";
            file.checkedAs.reset();
        }
    }
}

} // namespace

bool SetController::saveArchiveState() {
    SettingsStore store = SettingsStore::forCurrentUser();
    if (format_ == SetFormat::Par2) return savePar2State(store, par2Set_);
    return vorlan::saveArchiveState(store, paritySet_.setHash, paritySet_.parityFiles,
                                    paritySet_.dataFiles);
}

bool SetController::restoreArchiveState() {
    SettingsStore store = SettingsStore::forCurrentUser();
    if (format_ == SetFormat::Par2) return restorePar2State(store, par2Set_);
    return vorlan::restoreArchiveState(store, paritySet_.setHash, paritySet_.parityFiles,
                                       paritySet_.dataFiles);
}

bool SetController::hasInvalidRecoverable() const {
    for (const Par2Member& member : par2Set_.members) {
        if (member.recoverable && member.status != FileStatus::Valid) return true;
    }
    for (const DataFile& file : paritySet_.dataFiles) {
        if (file.recoverable && file.status != FileStatus::Valid) return true;
    }
    return false;
}

bool SetController::rescanParityFiles() {
    std::vector<ParityFile> fresh;
    if (!paritySet_.scanParityFiles(fresh)) return false;
    // A status goes only to the very file it was found on: the same name,
    // byte for byte (set.P01 is not set.p01 here), and not changed since.
    for (ParityFile& file : fresh) {
        for (const ParityFile& known : paritySet_.parityFiles) {
            if (file.name == known.name) {
                if (statusStillHolds(known)) {
                    file.status = known.status;
                    file.statusText = known.statusText;
                    file.checkedAs = known.checkedAs;
                    file.checkedAt = known.checkedAt;
                }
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
    if (format_ == SetFormat::Par2) {
        par2ScanMissingFiles();
        return;
    }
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
    for (const Par2Member& member : par2Set_.members) {
        if (member.status == FileStatus::Unknown) return true;
    }
    for (const DataFile& file : paritySet_.dataFiles) {
        if (file.status == FileStatus::Unknown) return true;
    }
    for (const ParityFile& file : paritySet_.parityFiles) {
        if (file.status == FileStatus::Unknown) return true;
    }
    return false;
}

bool SetController::checkPass(bool unknownOnly) {
    if (format_ == SetFormat::Par2) return par2CheckPass();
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
    forgetChanged(paritySet_.dataFiles);
    forgetChanged(paritySet_.parityFiles);

    // The files are validated several at once on worker threads. Each result
    // is written into the set and shown as soon as its file is done, in
    // whatever order the files finish; a Stop keeps every result known by
    // then and marks the files it cut off.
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

    std::vector<CheckTarget> targets;
    for (const ValidationJob& job : jobs) targets.push_back({job.isParity, job.index, job.name()});
    const auto setStatus = [&](const CheckTarget& target, FileStatus status, const std::string& text) {
        if (target.isParity) {
            paritySet_.parityFiles[target.index].status = status;
            paritySet_.parityFiles[target.index].statusText = text;
        } else {
            paritySet_.dataFiles[target.index].status = status;
            paritySet_.dataFiles[target.index].statusText = text;
        }
    };

    ValidationPool pool(paritySet_, std::move(jobs), validationWorkerCount());
    std::vector<bool> published(pool.size(), false);
    std::size_t publishedCount = 0;
    std::size_t firstUnpublished = 0;
    bool allValid = true;
    // Only what validation changes is copied back: workers still read the
    // other records' names and fingerprints.
    const auto publish = [&](const std::vector<std::size_t>& finished) {
        for (const std::size_t k : finished) {
            const ValidationJob& job = pool.result(k);
            const FileStatus status = job.isParity ? job.parity.status : job.data.status;
            setStatus(targets[k], status, job.isParity ? job.parity.statusText
                                                       : job.data.statusText);
            if (job.isParity) {
                paritySet_.parityFiles[job.index].checkedAs = job.parity.checkedAs;
                paritySet_.parityFiles[job.index].checkedAt = job.parity.checkedAt;
            } else {
                paritySet_.dataFiles[job.index].checkedAs = job.data.checkedAs;
                paritySet_.dataFiles[job.index].checkedAt = job.data.checkedAt;
            }
            if (status != FileStatus::Valid) allValid = false;
            published[k] = true;
            ++publishedCount;
        }
        while (firstUnpublished < published.size() && published[firstUnpublished]) {
            ++firstUnpublished;
        }
        if (!finished.empty()) view_.refreshMaps();
    };

    while (publishedCount < pool.size()) {
        reporter_.pumpMessages();
        // Reading holds while paused, and while the person is asked to
        // confirm a Stop.
        pool.setPaused(reporter_.paused() || reporter_.stopRequested());
        const auto percent = static_cast<float>(pool.doneFraction() * 100.0);
        const bool carryOn = reporter_.report(readingText(pool, targets, firstUnpublished),
                                              percent);
        pool.setPaused(reporter_.paused());
        if (!carryOn) {
            const std::vector<std::size_t> cut = pool.stop();
            publish(pool.takeFinished(std::chrono::milliseconds(0)));
            for (const std::size_t k : cut) {
                setStatus(targets[k], FileStatus::Unknown, kCancelledDuringValidation);
            }
            view_.refreshMaps();
            saveArchiveState();
            return false;
        }
        publish(pool.takeFinished(kReportInterval));
    }
    view_.refreshMaps();
    saveArchiveState();
    return allValid;
}

} // namespace vorlan
