// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "set/repair_record.h"
#include "set/set_host.h"
#include "set/set_records.h"
#include "set/status_counts.h"

namespace vorlan {

class SettingsStore;

// How a set counts what a repair still needs: whole recovery volumes, or
// recovery blocks.
enum class NeedUnit { Volumes, Blocks };

// What front ends show of a loaded set besides its files.
struct SetSummary {
    std::string directory;  // of the PAR files; member names are relative to it
    std::string baseName;
    // The creating program as the PAR files name it ("Vorlan v2.9.0"),
    // untrusted text.
    std::string creator;
    // The program's name as shown after "created by".
    std::string createdBy;
    std::string setId;  // 32 lowercase hex digits: the set hash or recovery set ID
    std::optional<std::uint64_t> blockSize;  // sets that count in blocks
    NeedUnit needUnit = NeedUnit::Volumes;
    // Recovery volumes (blocks) the set's files hold, and the valid ones
    // beyond what the damage found takes.
    std::uint64_t recoveryPresent = 0;
    std::uint64_t recoverySpare = 0;
    // Why a repair cannot go ahead although the recovery present suffices
    // in number, for the person to read; empty otherwise.
    std::string repairRefusal;
};

// Where one tick of the download monitor left the set.
struct MonitorStep {
    enum class Outcome {
        Waiting,      // not complete yet: look again after the interval
        LookAgain,    // a file turned Valid: look again at once
        Complete,     // every recoverable member Valid
        Repairable,   // what arrived can rebuild the rest: offer the repair
        Misnamed,     // a misnamed file stops the watch until names are fixed
        Stopped,      // the person stopped it
    };
    Outcome outcome = Outcome::Waiting;
    float usableFraction = 0.0f;
    float receivedFraction = 0.0f;
};

// Where Fix names left the set.
struct RenameOutcome {
    enum class Kind { NothingToRename, Declined, Renamed, Failed };
    Kind kind = Kind::NothingToRename;
    std::string message;  // to show: the scan's or the renames' failure, names left out
};

// Files beside a set's own that its checks may read, and that may stand for
// a member whole (Misnamed, which Fix names then renames).
struct ExtraSources {
    // Named by the person: read for blocks, and taken for a member whole.
    std::vector<std::string> files;
    // Every file of the set's directories is read for blocks too.
    bool scanDirectory = false;
    // No file but `files` stands for a member whole: the other files of a
    // damaged member's folder are not looked at for its content (with
    // scanDirectory they are still read for blocks), so nothing nobody named
    // is renamed. par2's verbs use only the set's files and those named.
    bool namedOnly = false;
};

// A loaded recovery set, whatever its format: its files as records, the
// counts and need, and every operation the controller runs on it. The
// controller, the window and the terminal see nothing else of a format.
//
// Operations run on the calling thread and speak to the person through
// `host`: progress and Stop through its reporter, failures as messages
// (each names the file and the system's reason) before they return false.
class RecoverySet {
public:
    virtual ~RecoverySet() = default;

    virtual SetSummary summary() const = 0;
    virtual std::vector<MemberRecord> members() const = 0;
    virtual std::size_t memberCount() const = 0;
    virtual std::vector<RecoveryFileRecord> recoveryFiles() const = 0;
    // Counts by status; `need` in the unit of the summary.
    virtual StatusCounts counts() const = 0;
    // The names of every file the set may write, for stale temporaries.
    virtual std::vector<std::string> ownFileNames() const = 0;

    // The file behind a maplet, and whether it may be deleted (it lies
    // inside the set's directory whatever its links say).
    virtual std::string memberPath(std::size_t index) const = 0;
    virtual std::string recoveryFilePath(std::size_t index) const = 0;
    virtual bool mayDelete(FileMap map, std::size_t index) const = 0;
    virtual void markDeleted(FileMap map, std::size_t index) = 0;

    // Files beside the set that may hold its blocks. Formats that cannot
    // find blocks outside their own files ignore them.
    virtual void setExtraSources(const ExtraSources& sources) = 0;

    // Every status back to Unknown (Check all).
    virtual void forgetStatuses() = 0;
    virtual bool hasUncheckedFiles() const = 0;
    virtual bool hasInvalidRecoverable() const = 0;
    // Marks members whose file is gone Missing and gives those that came
    // back Unknown.
    virtual void scanMissingFiles(SetHost& host) = 0;
    // The check pass: every file not Valid, or with `unknownOnly` only the
    // files no check has read. True when every file it read ended Valid.
    virtual bool check(SetHost& host, bool unknownOnly) = 0;
    // The check of one data file or PAR file, for the context menu (a
    // format whose blocks may lie in any file checks the whole set).
    virtual void checkOne(SetHost& host, FileMap map, std::size_t index) = 0;
    // The last check was cut off by Stop.
    virtual bool checkCancelled() const = 0;
    // A repair of the checked set could rebuild every damaged member: enough
    // recovery for the damage and a solvable choice of it.
    virtual bool repairable() const = 0;

    // Rebuilds member `index`, or every damaged recoverable member. What it
    // refused and kept is added to `record`. False after telling why.
    virtual bool repair(SetHost& host, std::optional<std::size_t> index, RepairRecord& record) = 0;
    // Whether the controller checks the set after a repair (a format whose
    // repair checks what it wrote says no).
    virtual bool checkAfterRepair() const = 0;

    // Fix names on a checked set: the renames that give misnamed members
    // their names, confirmed through the host, then carried out. A file in a
    // renamed one's way is moved aside under a temporary name, or, by a
    // format that keeps damaged files and when `record.keepDamaged` asks,
    // kept under NAME.1 (NAME.2 ...) and added to `record.kept`.
    virtual RenameOutcome fixNames(SetHost& host, RepairRecord& record) = 0;

    // One tick of the download monitor.
    virtual MonitorStep monitorTick(SetHost& host) = 0;

    // The archive state memory of the set in `store`.
    virtual bool saveState(SettingsStore& store) const = 0;
    virtual bool restoreState(SettingsStore& store) = 0;
};

} // namespace vorlan
