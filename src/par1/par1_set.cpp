// SPDX-License-Identifier: MIT
// A PAR version 1 set behind the set interface: the check pass over data
// files and volumes, the missing-file scan, the volume rescan, the rebuild,
// Fix names and the download monitor's tick.

#include "par1/par1_set.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>

#include "app/file_system.h"
#include "app/settings_store.h"
#include "hash/md5_hasher.h"
#include "par1/fix_names_scan.h"
#include "par1/par1_records.h"
#include "par1/recovery_engine.h"
#include "par1/validation_pool.h"
#include "set/check_texts.h"
#include "set/archive_state_memory.h"
#include "set/checked_file.h"
#include "set/missing_files.h"
#include "set/monitor_texts.h"
#include "set/rename_plan.h"

namespace vorlan {
namespace {

using check_texts::kCancelledDuringValidation;
using monitor_texts::kMonitoring;
// How often the calling thread reports and dispatches events while the
// workers validate.
constexpr auto kReportInterval = std::chrono::milliseconds(40);

// A file of the check pass, by its place in the set.
struct CheckTarget {
    // Tells which list `index` counts in: the set's parity files when true, its data files when
    // false.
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
        // The clamp keeps the index inside the list even when every file has its result. `targets`
        // must not be empty, as size() - 1 would wrap; check() returns early when it has no jobs.
        return "Validating  --  " + targets[std::min(firstUnpublished, targets.size() - 1)].name;
    }
    std::string text = "Validating  --  " + targets[reading.first].name;
    // The named file is not counted again: with three files being read, the text ends in "(and 2
    // more)".
    if (reading.count > 1) text += " (and " + std::to_string(reading.count - 1) + " more)";
    return text;
}

// Only ever moves a file to Missing. One that exists keeps its status, even an earlier Missing,
// until a validation replaces it.
template <typename Record>
void markMissingWhenAbsent(Record& file) {
    if (fileExists(file.fullPath())) return;
    file.status = FileStatus::Missing;
    file.statusText = "Missing";
}

template <typename Record>
void markUnknown(std::vector<Record>& files) {
    for (Record& file : files) {
        file.status = FileStatus::Unknown;
        file.statusText = "Unknown";
    }
}

// A Valid file that was changed since it was read is read again.
template <typename Record>
void forgetChanged(std::vector<Record>& files) {
    for (Record& file : files) {
        // Only Valid needs this doubt: a full check reads files of every other status again
        // anyway.
        if (file.status == FileStatus::Valid && !statusStillHolds(file)) {
            file.status = FileStatus::Unknown;
            file.statusText = "Unknown";
            file.checkedAs.reset();
        }
    }
}

// The callers in check, scanMissingFiles and monitorTick ignore the result, so a failed save does
// not change what they report.
bool saveToCurrentUser(const RecoverySet& set) {
    SettingsStore store = SettingsStore::forCurrentUser();
    return set.saveState(store);
}

} // namespace

bool Par1Set::load(const std::string& path, std::string& error) { return set_.load(path, error); }

SetSummary Par1Set::summary() const {
    SetSummary summary;
    summary.directory = set_.directory;
    summary.baseName = set_.baseName;
    summary.creator = set_.generatorText;
    summary.createdBy = set_.generatorText;
    summary.setId = digestToHex(set_.setHash);
    summary.needUnit = NeedUnit::Volumes;
    const VolumeTally tally = volumeTally(members(), recoveryFiles());
    summary.recoveryPresent = tally.present;
    summary.recoverySpare = tally.spare;
    return summary;
}

std::vector<MemberRecord> Par1Set::members() const { return recordsOf(set_.dataFiles); }

std::vector<RecoveryFileRecord> Par1Set::recoveryFiles() const {
    return recordsOf(set_.parityFiles);
}

StatusCounts Par1Set::counts() const { return countStatuses(set_.dataFiles, set_.parityFiles); }

// The PAR names are derived from the base name instead of the volumes found, so they do not depend
// on the last directory scan.
std::vector<std::string> Par1Set::ownFileNames() const {
    std::vector<std::string> names = parFileNamesOf(set_.baseName);
    for (const DataFile& file : set_.dataFiles) names.push_back(file.name);
    return names;
}

// at() throws std::out_of_range for a bad index, here and in the other accessors that take one,
// instead of reading past the list.
std::string Par1Set::memberPath(std::size_t index) const {
    return set_.dataFiles.at(index).fullPath();
}

std::string Par1Set::recoveryFilePath(std::size_t index) const {
    return set_.parityFiles.at(index).fullPath();
}

bool Par1Set::mayDelete(FileMap map, std::size_t index) const {
    // A PAR 1 name is one plain component of the set's directory.
    return isBareFileName(map == FileMap::Data ? set_.dataFiles.at(index).name
                                               : set_.parityFiles.at(index).name);
}

// Changes only the record; the file on disk is the caller's business. The status is Missing, so
// the file counts as damaged from now on, and only the text tells that it was deleted.
void Par1Set::markDeleted(FileMap map, std::size_t index) {
    FileStatus& status = map == FileMap::Data ? set_.dataFiles.at(index).status
                                              : set_.parityFiles.at(index).status;
    std::string& text = map == FileMap::Data ? set_.dataFiles.at(index).statusText
                                             : set_.parityFiles.at(index).statusText;
    status = FileStatus::Missing;
    text = "Deleted";
}

void Par1Set::forgetStatuses() {
    markUnknown(set_.dataFiles);
    markUnknown(set_.parityFiles);
}

bool Par1Set::hasUncheckedFiles() const {
    for (const DataFile& file : set_.dataFiles) {
        if (file.status == FileStatus::Unknown) return true;
    }
    for (const ParityFile& file : set_.parityFiles) {
        if (file.status == FileStatus::Unknown) return true;
    }
    return false;
}

// A file not yet checked counts as invalid here, since only Valid passes. Files that are not
// recoverable are ignored.
bool Par1Set::hasInvalidRecoverable() const {
    for (const DataFile& file : set_.dataFiles) {
        if (file.recoverable && file.status != FileStatus::Valid) return true;
    }
    return false;
}

bool Par1Set::repairable() const { return par1Repairable(set_.dataFiles, set_.parityFiles); }

void Par1Set::scanMissingFiles(SetHost& host) {
    // The namespace is needed: inside this method the plain name finds the member function and
    // hides the free one.
    vorlan::scanMissingFiles(host, set_.dataFiles,
                             [](const DataFile& file) { return file.fullPath(); });
    saveToCurrentUser(*this);
}

// Builds the new list aside and swaps it in only after a successful scan, so a failure leaves the
// old list and its statuses in place. After a success, earlier indexes and references into
// parityFiles no longer hold.
bool Par1Set::rescanParityFiles() {
    std::vector<ParityFile> fresh;
    if (!set_.scanParityFiles(fresh)) return false;
    // A status goes only to the very file it was found on: the same name,
    // byte for byte (set.P01 is not set.p01 here), and not changed since.
    for (ParityFile& file : fresh) {
        for (const ParityFile& known : set_.parityFiles) {
            if (file.name == known.name) {
                if (statusStillHolds(known)) {
                    file.status = known.status;
                    file.statusText = known.statusText;
                    file.checkedAs = known.checkedAs;
                    file.checkedAt = known.checkedAt;
                }
                // The first record of the same name decides. If its file has changed, the fresh
                // record keeps the status the scan gave it.
                break;
            }
        }
    }
    set_.parityFiles = std::move(fresh);
    return true;
}

// True means that each file read in this pass was Valid, not that the set is whole: with
// `unknownOnly`, a file found Corrupt earlier is not read and does not turn the result false. A
// failed volume scan and a Stop both give false.
bool Par1Set::check(SetHost& host, bool unknownOnly) {
    ProgressReporter& reporter = host.progress();
    // Which files the pass reads: every file not Valid, or only those no
    // check has read yet.
    const auto wanted = [unknownOnly](FileStatus status) {
        return unknownOnly ? status == FileStatus::Unknown : status != FileStatus::Valid;
    };
    scanMissingFiles(host);
    // Stop and Pause are off only during the directory scan. Both the failure path and the normal
    // path must turn them on again.
    host.setStopPauseEnabled(false);
    reporter.report("Scanning the directory for parity files...", 0.0f);

    if (!rescanParityFiles()) {
        host.ui().showMessage("Unable to scan for new parity files", MessageIcon::Error);
        host.setStopPauseEnabled(true);
        return false;
    }
    host.setStopPauseEnabled(true);
    // Has to run before the jobs are picked, because `wanted` skips Valid files in both modes. A
    // changed file becomes Unknown here and is then picked in either mode.
    forgetChanged(set_.dataFiles);
    forgetChanged(set_.parityFiles);

    // The files are validated several at once on worker threads. Each result
    // is written into the set and shown as soon as its file is done, in
    // whatever order the files finish; a Stop keeps every result known by
    // then and marks the files it cut off.
    std::vector<ValidationJob> jobs;
    // A job's place in `jobs` is the number k used below for `targets`, `published` and the pool's
    // results; `index` is the file's place in its own list. With three data files, the second
    // Valid, and two unread volumes, jobs 0 and 1 are data files 0 and 2, and jobs 2 and 3 are
    // volumes 0 and 1.
    for (std::size_t i = 0; i < set_.dataFiles.size(); ++i) {
        if (!wanted(set_.dataFiles[i].status)) continue;
        jobs.push_back({false, i, set_.dataFiles[i], {}});
    }
    for (std::size_t j = 0; j < set_.parityFiles.size(); ++j) {
        if (!wanted(set_.parityFiles[j].status)) continue;
        jobs.push_back({true, j, {}, set_.parityFiles[j]});
    }
    // Nothing to read counts as success. Leaving here also ensures that readingText has at least
    // one target.
    if (jobs.empty()) {
        host.refreshMaps();
        saveToCurrentUser(*this);
        return true;
    }

    std::vector<CheckTarget> targets;
    // Copied out now because the jobs are moved into the pool below, while the names are still
    // needed for the status line and the indexes for writing results back.
    for (const ValidationJob& job : jobs) targets.push_back({job.isParity, job.index, job.name()});
    const auto setStatus = [&](const CheckTarget& target, FileStatus status,
                               const std::string& text) {
        if (target.isParity) {
            set_.parityFiles[target.index].status = status;
            set_.parityFiles[target.index].statusText = text;
        } else {
            set_.dataFiles[target.index].status = status;
            set_.dataFiles[target.index].statusText = text;
        }
    };

    // Workers read the set's records while the pool runs, so until it has finished, neither file
    // list may be resized or replaced; only single fields of finished or cut files are written.
    ValidationPool pool(set_, std::move(jobs), validationWorkerCount());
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
            setStatus(targets[k], status,
                      job.isParity ? job.parity.statusText : job.data.statusText);
            if (job.isParity) {
                set_.parityFiles[job.index].checkedAs = job.parity.checkedAs;
                set_.parityFiles[job.index].checkedAt = job.parity.checkedAt;
            } else {
                set_.dataFiles[job.index].checkedAs = job.data.checkedAs;
                set_.dataFiles[job.index].checkedAt = job.data.checkedAt;
            }
            if (status != FileStatus::Valid) allValid = false;
            published[k] = true;
            ++publishedCount;
        }
        // Moves past the unbroken run of finished files at the front. If jobs finish in the order
        // 2, 0, 1, the marker stays at 0, then goes to 1, then jumps to 3.
        while (firstUnpublished < published.size() && published[firstUnpublished]) {
            ++firstUnpublished;
        }
        if (!finished.empty()) host.refreshMaps();
    };

    // Ends on the results written back, not on the pool's own progress, so the last finished files
    // are not lost.
    while (publishedCount < pool.size()) {
        reporter.pumpMessages();
        // Reading holds while paused, and while the person is asked to
        // confirm a Stop.
        pool.setPaused(reporter.paused() || reporter.stopRequested());
        const auto percent = static_cast<float>(pool.doneFraction() * 100.0);
        const bool carryOn =
            reporter.report(readingText(pool, targets, firstUnpublished), percent);
        // By now the question about a Stop has been answered, so only a real pause still holds the
        // workers. Without this second call, a declined Stop would keep them waiting until the
        // next round.
        pool.setPaused(reporter.paused());
        if (!carryOn) {
            // The order matters: the workers are stopped first, then results already finished are
            // collected without waiting, and last the files that were cut off become Unknown.
            const std::vector<std::size_t> cut = pool.stop();
            publish(pool.takeFinished(std::chrono::milliseconds(0)));
            for (const std::size_t k : cut) {
                setStatus(targets[k], FileStatus::Unknown, kCancelledDuringValidation);
            }
            host.refreshMaps();
            // Saved after a Stop as well, so the results reached so far are kept and a later pass
            // with `unknownOnly` can read just the files still Unknown.
            saveToCurrentUser(*this);
            return false;
        }
        // Waiting for results also sets the pace of the loop, so it needs no sleep of its own
        // between two reports.
        publish(pool.takeFinished(kReportInterval));
    }
    host.refreshMaps();
    saveToCurrentUser(*this);
    return allValid;
}

// Validates on the calling thread and writes straight into the set, without the worker pool that
// check() uses. The file is read whatever its present status is.
void Par1Set::checkOne(SetHost& host, FileMap map, std::size_t index) {
    ProgressReporter& reporter = host.progress();
    std::string error;
    if (map == FileMap::Data) {
        set_.validateDataFileAt(index, 1, 0, &ProgressReporter::callback, &reporter, error);
    } else {
        set_.validateParityFileAt(index, 1, 0, &ProgressReporter::callback, &reporter, error);
    }
    if (!error.empty()) host.ui().showMessage(error, MessageIcon::Error);
    host.refreshMaps();
    // After a Stop the file was perhaps not read to its end, so whatever validation recorded is
    // replaced by Unknown. The index is tested first, as operator[] does not check it.
    if (!reporter.stopRequested()) return;
    if (map == FileMap::Data && index < set_.dataFiles.size()) {
        set_.dataFiles[index].status = FileStatus::Unknown;
        set_.dataFiles[index].statusText = kCancelledDuringValidation;
    } else if (map == FileMap::Parity && index < set_.parityFiles.size()) {
        set_.parityFiles[index].status = FileStatus::Unknown;
        set_.parityFiles[index].statusText = kCancelledDuringValidation;
    }
}

bool Par1Set::repair(SetHost& host, std::optional<std::size_t> index, RepairRecord& record) {
    // -1 means that no single file was chosen.
    const int single = index ? static_cast<int>(*index) : -1;
    const bool restored = restoreDataFiles(set_, &ProgressReporter::callback, &host.progress(),
                                           single, host.ui(), &record);
    if (restored) host.refreshMaps();
    return restored;
}

// Runs in three steps: scan, ask, rename. Nothing on disk changes before the person has confirmed
// the full list of old and new names.
RenameOutcome Par1Set::fixNames(SetHost& host, RepairRecord&) {
    ProgressReporter& reporter = host.progress();
    ReporterFixNamesHost scanHost(reporter);
    // par2's verbs take for a member only a file named beside the set.
    std::set<std::string> named;
    for (const std::string& path : extra_.files) {
        // The directories are compared as text, so another spelling of the same directory does not
        // match. With `namedOnly` and no match, the set stays empty and the scan looks at no other
        // entry.
        if (directoryOf(path) == set_.directory) named.insert(fileNameOf(path));
    }
    FixNamesScanResult scan = scanForMisnamedFiles(set_, &ProgressReporter::callback, &reporter, scanHost,
                                                   extra_.namedOnly ? &named : nullptr);
    RenameOutcome outcome;
    // A message ends the command even if the plan has entries. No message and an empty plan means
    // that nothing is misnamed.
    if (!scan.message.empty() || scan.plan.empty()) {
        outcome.message = scan.message;
        outcome.kind = scan.message.empty() ? RenameOutcome::Kind::NothingToRename
                                            : RenameOutcome::Kind::Failed;
        return outcome;
    }
    if (!host.confirmRenames(scan.plan.currentNames, scan.plan.properNames)) {
        outcome.kind = RenameOutcome::Kind::Declined;
        return outcome;
    }
    const std::vector<std::string> properNames = scan.plan.properNames;
    try {
        outcome.message = applyRenamePlan(
            set_.directory, scan.plan, set_.dataFiles,
            [&host](bool enabled) { host.setStopPauseEnabled(enabled); },
            &ProgressReporter::callback, &reporter);
    } catch (const RenameError& failure) {
        // Redrawn on failure too, since the plan was given the data file records and may have
        // changed some before it failed.
        host.refreshMaps();
        outcome.kind = RenameOutcome::Kind::Failed;
        outcome.message = failure.what();
        return outcome;
    }
    host.refreshMaps();
    outcome.kind = RenameOutcome::Kind::Renamed;
    // Text returned without an exception means that part of the plan was left undone. The outcome
    // stays Renamed, and the text lists the rest under this heading.
    if (!outcome.message.empty()) outcome.message = "Not every file was renamed:\n\n" + outcome.message;
    return outcome;
}

// One round of the download watch. Files not Valid are read in turn, volumes first, until one
// turns Valid; the rest wait for the next tick, which keeps a round short. The method then either
// ends the watch or reports how much has arrived.
MonitorStep Par1Set::monitorTick(SetHost& host) {
    ProgressReporter& reporter = host.progress();
    MonitorStep step;
    // Set in advance because each early return after a refused report means Stopped; the later
    // exits overwrite it.
    step.outcome = MonitorStep::Outcome::Stopped;
    rescanParityFiles();

    std::uint32_t validVolumes = 0;
    bool validatedOne = false;
    for (ParityFile& parity : set_.parityFiles) {
        markMissingWhenAbsent(parity);
        // A file found Corrupt earlier is read again on each tick, because more of it may have
        // been downloaded since.
        if (parity.status != FileStatus::Valid && !validatedOne) {
            set_.validateParityFile(parity, 1, 0, nullptr, nullptr);
            host.refreshMaps();
            // Only a success ends the reading for this tick. A file still incomplete does not keep
            // the ones after it from being tried.
            validatedOne = parity.status == FileStatus::Valid;
        }
        if (parity.volumeNumber != 0 && parity.status == FileStatus::Valid) ++validVolumes;
        if (!reporter.report(kMonitoring, 0.0f)) return step;
    }

    std::uint32_t recoverable = 0;
    std::uint32_t validRecoverable = 0;
    // A recoverable file still Unknown was not reached this tick (a file
    // before it turned Valid); it may well be intact.
    bool allRecoverableRead = true;
    float sizeSum = 0.0f;
    for (DataFile& file : set_.dataFiles) {
        if (!reporter.report(kMonitoring, 0.0f)) return step;
        markMissingWhenAbsent(file);
        // The flag is shared with the volumes: if one of them turned Valid in this tick, no data
        // file is read.
        if (file.status != FileStatus::Valid && !validatedOne) {
            set_.validateDataFile(file, 1, 0, nullptr, nullptr);
            host.refreshMaps();
            validatedOne = file.status == FileStatus::Valid;
        }
        if (file.recoverable) {
            sizeSum += static_cast<float>(file.fileSize);
            ++recoverable;
            if (file.status == FileStatus::Valid) ++validRecoverable;
            if (file.status == FileStatus::Unknown) allRecoverableRead = false;
        }
        if (!reporter.report(kMonitoring, 0.0f)) return step;
    }
    // Guards against a division by zero in a set without recoverable files. Such a set passes the
    // test below and ends as Complete.
    const float averageSize = recoverable == 0 ? 0.0f : sizeSum / static_cast<float>(recoverable);

    // The watch ends only on files that were read: counting an unread file
    // as damaged would offer to repair a set that is complete.
    if (allRecoverableRead && std::uint64_t{validRecoverable} + validVolumes >= recoverable) {
        // With 5 recoverable files, 3 Valid and 2 Valid volumes, 3 + 2 reaches 5 and the outcome
        // is Repairable. This goes by count alone; par1Repairable also asks the engine whether the
        // volumes can be solved.
        step.outcome = validRecoverable == recoverable ? MonitorStep::Outcome::Complete
                                                       : MonitorStep::Outcome::Repairable;
        return step;
    }

    std::uint64_t total = 0;
    // `received` counts bytes on disk, partial files included. `usable` counts only Valid files
    // and the damage that Valid volumes can make good, so it never exceeds `received`.
    std::uint64_t received = 0;
    std::uint64_t usable = 0;
    std::uint32_t used = 0;
    for (const DataFile& file : set_.dataFiles) {
        if (!file.recoverable) continue;
        total += file.fileSize;
        const bool damaged =
            file.status == FileStatus::Missing || file.status == FileStatus::Corrupt;
        if (file.status == FileStatus::Valid) {
            received += file.fileSize;
            usable += file.fileSize;
        } else if (file.status == FileStatus::Misnamed) {
            // A rename may settle this file, so the tick ends here, with the fractions not
            // computed and the state not saved.
            step.outcome = MonitorStep::Outcome::Misnamed;
            return step;
        } else if (damaged && used < validVolumes) {
            // One Valid volume replaces one damaged file of any size, so the file counts in full
            // and the volume is spent. Take four files of 100 MB, one Valid and three Corrupt with
            // 30 MB each, and one Valid volume: usable is 200 of 400, or 0.5, and received is 260,
            // or 0.65.
            received += file.fileSize;
            usable += file.fileSize;
            ++used;
        } else {
            received += fileLength64(file.fullPath());
        }
    }
    const auto averageBytes = static_cast<std::uint64_t>(averageSize);
    for (const ParityFile& parity : set_.parityFiles) {
        if (parity.volumeNumber == 0) continue;
        if (parity.status == FileStatus::Valid) {
            // Volumes already spent on damaged files must not count twice. Each one left over is
            // credited with the average file size, as it can later replace some file.
            if (used < validVolumes) {
                received += averageBytes;
                usable += averageBytes;
                ++used;
            }
        } else {
            received += fileLength64(parity.fullPath());
        }
    }
    // With a total of zero the fractions keep their initial values instead of dividing by zero.
    if (total != 0) {
        step.usableFraction =
            static_cast<float>(static_cast<double>(usable) / static_cast<double>(total));
        step.receivedFraction =
            static_cast<float>(static_cast<double>(received) / static_cast<double>(total));
    }
    saveToCurrentUser(*this);
    // LookAgain tells the caller that reading stopped at a file that turned Valid, so others may
    // be ready too. Waiting means that every file not Valid was tried without success.
    step.outcome = validatedOne ? MonitorStep::Outcome::LookAgain : MonitorStep::Outcome::Waiting;
    return step;
}

// The state is stored under the set hash, as createPar1Set does, so statuses remembered at
// creation can be found again when the same set is loaded.
bool Par1Set::saveState(SettingsStore& store) const {
    return saveArchiveState(store, set_.setHash, set_.parityFiles, set_.dataFiles);
}

bool Par1Set::restoreState(SettingsStore& store) {
    return restoreArchiveState(store, set_.setHash, set_.parityFiles, set_.dataFiles);
}

} // namespace vorlan
