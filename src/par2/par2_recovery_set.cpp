// SPDX-License-Identifier: MIT
// A PAR 2.0 set behind the set interface: its check, the missing-file scan,
// the rebuild, Fix names and the download monitor's tick.

#include "par2/par2_recovery_set.h"

#include <dirent.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string_view>

#include "app/file_system.h"
#include "app/repair_memory.h"
#include "app/settings_store.h"
#include "hash/md5_hasher.h"
#include "par2/member_path.h"
#include "par2/par2_records.h"
#include "par2/par2_renames.h"
#include "par2/par2_repair.h"
#include "par2/par2_state_memory.h"
#include "set/check_texts.h"
#include "set/missing_files.h"

namespace vorlan {
namespace {

using check_texts::kCancelledDuringValidation;

// A creator packet reads "Created by NAME version X." as a rule; the field
// that shows it says "created by" itself.
std::string creatorName(const std::string& text) {
    constexpr std::string_view kPrefix = "created by ";
    std::string name = text;
    if (name.size() > kPrefix.size() &&
        std::equal(kPrefix.begin(), kPrefix.end(), name.begin(),
                   [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); })) {
        name.erase(0, kPrefix.size());
    }
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name.empty() ? std::string("unknown client") : name;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// Every PAR 2.0 file of `directory` by name, and `loadedFrom` whatever its
// name, with their identities, sorted; empty when one cannot be told (the
// directory cannot be listed, a file is not regular or was written too
// recently for its identity to vouch for its content).
std::vector<std::pair<std::string, FileIdentity>> par2FilesOf(const std::string& directory,
                                                              const std::string& loadedFrom) {
    std::vector<std::string> paths{loadedFrom};
    {
        const std::unique_ptr<DIR, DirectoryCloser> listing(::opendir(directory.c_str()));
        if (!listing) return {};
        while (const dirent* entry = ::readdir(listing.get())) {
            const std::string path = joinPath(directory, entry->d_name);
            if (hasPar2Extension(entry->d_name) && path != loadedFrom) paths.push_back(path);
        }
    }
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    std::vector<std::pair<std::string, FileIdentity>> files;
    for (const std::string& path : paths) {
        const std::optional<FileIdentity> identity = fileIdentity(path);
        if (!identity || !identitySettled(*identity, now)) return {};
        files.emplace_back(path, *identity);
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return files;
}

template <typename Record>
void markStatus(Record& file, FileStatus status, const char* text) {
    file.status = status;
    file.statusText = text;
}

} // namespace

bool Par2RecoverySet::load(const std::string& path, std::string& error, const std::string& memberBase,
                           SetJournal* journal) {
    // Taken before the files are read: a file changed while the load read
    // it then differs from what was taken, and is read again.
    const auto before = par2FilesOf(directoryOf(path), path);
    if (!set_.load(path, error, memberBase, journal)) return false;
    loadedFrom_ = path;
    par2FilesRead_ = before;
    return true;
}

SetSummary Par2RecoverySet::summary() const {
    SetSummary summary;
    summary.directory = set_.directory;
    summary.baseName = set_.baseName;
    summary.creator = set_.creator;
    summary.createdBy = creatorName(set_.creator);
    summary.setId = digestToHex(set_.setId);
    summary.blockSize = set_.sliceSize;
    summary.needUnit = NeedUnit::Blocks;
    for (const Par2RecoveryFile& file : set_.recoveryFiles) {
        summary.recoveryPresent += file.recoveryBlocks;
    }
    summary.recoverySpare =
        check_.recoveryBlocks - std::min(check_.recoveryBlocks, check_.missingBlocks);
    summary.repairRefusal = check_.refusal;
    return summary;
}

std::vector<MemberRecord> Par2RecoverySet::members() const { return recordsOf(set_.members); }

std::vector<RecoveryFileRecord> Par2RecoverySet::recoveryFiles() const {
    return recordsOf(set_.recoveryFiles);
}

StatusCounts Par2RecoverySet::counts() const {
    StatusCounts counts = countByStatus(set_.members);
    counts.need = check_.need();
    return counts;
}

std::vector<std::string> Par2RecoverySet::ownFileNames() const {
    std::vector<std::string> names;
    for (const Par2RecoveryFile& file : set_.recoveryFiles) names.push_back(file.name);
    for (const Par2Member& member : set_.members) names.push_back(member.name);
    return names;
}

std::string Par2RecoverySet::memberPath(std::size_t index) const {
    return set_.memberPath(set_.members.at(index));
}

std::string Par2RecoverySet::recoveryFilePath(std::size_t index) const {
    return set_.recoveryFilePath(set_.recoveryFiles.at(index));
}

bool Par2RecoverySet::mayDelete(FileMap map, std::size_t index) const {
    // A member path must stay inside the directory whatever its symbolic
    // links say.
    const std::string& name =
        map == FileMap::Data ? set_.members.at(index).name : set_.recoveryFiles.at(index).name;
    return isSafeMemberPath(name) && staysInsideDirectory(set_.memberRoot(), name);
}

void Par2RecoverySet::markDeleted(FileMap map, std::size_t index) {
    if (map == FileMap::Data) {
        markStatus(set_.members.at(index), FileStatus::Missing, "Deleted");
    } else {
        markStatus(set_.recoveryFiles.at(index), FileStatus::Missing, "Deleted");
    }
}

void Par2RecoverySet::setExtraSources(const ExtraSources& sources) { extra_ = sources; }

void Par2RecoverySet::forgetStatuses() {
    for (Par2Member& member : set_.members) markStatus(member, FileStatus::Unknown, "Unknown");
}

bool Par2RecoverySet::hasUncheckedFiles() const {
    return std::any_of(set_.members.begin(), set_.members.end(), [](const Par2Member& member) {
        return member.status == FileStatus::Unknown;
    });
}

bool Par2RecoverySet::hasInvalidRecoverable() const {
    return std::any_of(set_.members.begin(), set_.members.end(), [](const Par2Member& member) {
        return member.recoverable && member.status != FileStatus::Valid;
    });
}

bool Par2RecoverySet::repairable() const {
    bool allValid = true;
    for (const Par2Member& member : set_.members) {
        if (member.status == FileStatus::Valid) continue;
        allValid = false;
        if (!member.recoverable) return false;
    }
    return !allValid && check_.repairable;
}

void Par2RecoverySet::scanMissingFiles(SetHost& host) {
    vorlan::scanMissingFiles(host, set_.members,
                             [this](const Par2Member& member) { return set_.memberPath(member); });
}

bool Par2RecoverySet::check(SetHost& host, bool) { return reload(host) && readMembers(host); }

void Par2RecoverySet::checkOne(SetHost& host, FileMap, std::size_t) {
    // A member's blocks may lie in any file of the set: the whole set is
    // checked.
    check(host, false);
}

bool Par2RecoverySet::reload(SetHost& host) {
    // Nothing new to read: every PAR 2.0 file is the very file read last.
    const auto now = par2FilesOf(set_.directory, loadedFrom_);
    if (!now.empty() && now == par2FilesRead_) return true;
    host.setStopPauseEnabled(false);
    host.progress().report("Scanning the directory for parity files...", 0.0f);
    // The set is read again from its PAR files: recovery files that arrived
    // since join it, and those that went leave it. The file it was loaded
    // from may be one of those gone; any other of its files stands in.
    std::vector<std::string> sources{loadedFrom_};
    for (const Par2RecoveryFile& file : set_.recoveryFiles) {
        sources.push_back(set_.recoveryFilePath(file));
    }
    Par2Set fresh;
    std::string error;
    bool reloaded = false;
    for (const std::string& source : sources) {
        if (fresh.load(source, error, set_.baseDirectory) && fresh.setId == set_.setId) {
            reloaded = true;
            loadedFrom_ = source;
            break;
        }
    }
    host.setStopPauseEnabled(true);
    if (!reloaded) {
        host.ui().showMessage("Unable to scan for new parity files\n\n" + error, MessageIcon::Error);
        return false;
    }
    // Members found intact and not changed since are not read again.
    carryValidMembers(set_, fresh);
    set_ = std::move(fresh);
    par2FilesRead_ = now;
    host.refreshMaps();
    return true;
}

bool Par2RecoverySet::readMembers(SetHost& host) {
    Par2CheckOptions options;
    options.keepUnchangedValid = true;
    options.extraFiles = extra_.files;
    options.scanDirectory = extra_.scanDirectory;
    options.namedOnly = extra_.namedOnly;
    options.progress = &ProgressReporter::callback;
    options.progressContext = &host.progress();
    options.journal = &host.journal();
    check_.run(set_, options);
    bool allValid = !check_.cancelled;
    for (Par2Member& member : set_.members) {
        if (check_.cancelled && member.status == FileStatus::Unknown) {
            member.statusText = kCancelledDuringValidation;
        }
        if (member.status != FileStatus::Valid) allValid = false;
    }
    for (const Par2RecoveryFile& file : set_.recoveryFiles) {
        if (file.status != FileStatus::Valid) allValid = false;
    }
    host.refreshMaps();
    SettingsStore store = SettingsStore::forCurrentUser();
    saveState(store);
    return allValid;
}

bool Par2RecoverySet::repair(SetHost& host, std::optional<std::size_t> index,
                             RepairRecord& record) {
    // The rebuild works from where the check found every block: a set
    // nobody has checked since it was loaded (its statuses remembered or
    // taken from a look at what is missing) is checked first.
    if (hasUncheckedFiles() || !check_.placed(set_)) {
        check(host, false);
        if (check_.cancelled) return false;
    }
    Par2RepairOptions options;
    options.memoryBudget = repairMemoryBudget();
    options.keepDamaged = record.keepDamaged;
    options.journal = &host.journal();
    options.progress = &ProgressReporter::callback;
    options.progressContext = &host.progress();
    if (index) options.onlyMember = static_cast<std::uint32_t>(*index);
    Par2RepairResult result;
    std::string error;
    const bool repaired = repairPar2Set(set_, check_, error, options, &result);
    record.refused.insert(record.refused.end(), result.refused.begin(), result.refused.end());
    record.kept.insert(record.kept.end(), result.kept.begin(), result.kept.end());
    host.refreshMaps();
    if (result.cancelled) {
        host.ui().showMessage("Operation cancelled", MessageIcon::Information);
        return false;
    }
    if (!repaired) {
        host.ui().showMessage(error, MessageIcon::Error);
        return false;
    }
    if (!result.refused.empty()) {
        host.ui().showMessage(notRebuiltText(result.refused), MessageIcon::Warning);
    }
    SettingsStore store = SettingsStore::forCurrentUser();
    saveState(store);
    return true;
}

RenameOutcome Par2RecoverySet::fixNames(SetHost& host, RepairRecord& record) {
    RenameOutcome outcome;
    // The check found each misnamed member's content under its other name.
    Par2Renames renames = par2RenamesOf(set_);
    if (renames.empty()) return outcome;
    if (!host.confirmRenames(renames.from, renames.to)) {
        outcome.kind = RenameOutcome::Kind::Declined;
        return outcome;
    }
    applyPar2Renames(set_, renames, host.ui(), record.keepDamaged ? &record.kept : nullptr);
    outcome.kind = RenameOutcome::Kind::Renamed;
    return outcome;
}

MonitorStep Par2RecoverySet::monitorTick(SetHost& host) {
    MonitorStep step;
    step.outcome = MonitorStep::Outcome::Stopped;
    if (!reload(host)) return step;
    readMembers(host);
    if (host.progress().stopRequested() || check_.cancelled) return step;
    const StatusCounts counts = this->counts();
    if (counts.validRecoverable == counts.recoverable) {
        step.outcome = MonitorStep::Outcome::Complete;
        return step;
    }
    for (const Par2Member& member : set_.members) {
        if (member.recoverable && member.status == FileStatus::Misnamed) {
            step.outcome = MonitorStep::Outcome::Misnamed;
            return step;
        }
    }
    if (check_.repairable) {
        step.outcome = MonitorStep::Outcome::Repairable;
        return step;
    }
    // Usable: the blocks found whole anywhere and those the recovery blocks
    // present stand in for. Received: the bytes on disk so far, never shown
    // short of what is usable (a block found in another file counts).
    std::uint64_t total = 0;
    std::uint64_t received = 0;
    for (const Par2Member& member : set_.members) {
        if (!member.recoverable) continue;
        total += member.size;
        received += member.status == FileStatus::Valid
                        ? member.size
                        : std::min(member.size, fileLength64(set_.memberPath(member)));
    }
    received += std::uint64_t{check_.recoveryBlocks} * set_.sliceSize;
    const std::uint32_t blocks = set_.inputSliceCount;
    const std::uint32_t missing = std::min(check_.missingBlocks, blocks);
    const std::uint32_t usable = blocks - missing + std::min(check_.recoveryBlocks, missing);
    if (blocks != 0) step.usableFraction = static_cast<float>(usable) / static_cast<float>(blocks);
    if (total != 0) {
        step.receivedFraction = std::max(
            step.usableFraction,
            static_cast<float>(static_cast<double>(received) / static_cast<double>(total)));
    }
    step.outcome = MonitorStep::Outcome::Waiting;
    return step;
}

bool Par2RecoverySet::saveState(SettingsStore& store) const { return savePar2State(store, set_); }

bool Par2RecoverySet::restoreState(SettingsStore& store) { return restorePar2State(store, set_); }

} // namespace vorlan
