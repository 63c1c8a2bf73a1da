// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/file_system.h"

#include "par2/par2_check.h"
#include "par2/par2_set.h"
#include "set/recovery_set.h"

namespace vorlan {

// A PAR 2.0 set behind the set interface: members and .par2 files, need
// counted in blocks. A member's blocks may lie in any file, so every check
// reads the set again from its PAR files (new ones join it) and reads each
// member not known to be intact: a Valid status stays only on the very file
// that was read.
class Par2RecoverySet : public RecoverySet {
public:
    // `memberBase`: where the member names start, when not beside `path`.
    // What the load read is told to `journal` (may be null).
    bool load(const std::string& path, std::string& error, const std::string& memberBase = {},
              SetJournal* journal = nullptr);

    SetSummary summary() const override;
    std::vector<MemberRecord> members() const override;
    std::size_t memberCount() const override { return set_.members.size(); }
    std::vector<RecoveryFileRecord> recoveryFiles() const override;
    StatusCounts counts() const override;
    std::vector<std::string> ownFileNames() const override;

    std::string memberPath(std::size_t index) const override;
    std::string recoveryFilePath(std::size_t index) const override;
    bool mayDelete(FileMap map, std::size_t index) const override;
    void markDeleted(FileMap map, std::size_t index) override;

    void setExtraSources(const ExtraSources& sources) override;

    void forgetStatuses() override;
    bool hasUncheckedFiles() const override;
    bool hasInvalidRecoverable() const override;
    void scanMissingFiles(SetHost& host) override;
    bool check(SetHost& host, bool unknownOnly) override;
    void checkOne(SetHost& host, FileMap map, std::size_t index) override;
    bool checkCancelled() const override { return check_.cancelled; }
    bool repairable() const override;

    bool repair(SetHost& host, std::optional<std::size_t> index, RepairRecord& record) override;
    bool checkAfterRepair() const override { return false; }
    RenameOutcome fixNames(SetHost& host, RepairRecord& record) override;
    MonitorStep monitorTick(SetHost& host) override;

    bool saveState(SettingsStore& store) const override;
    bool restoreState(SettingsStore& store) override;

private:
    // False after telling the person when no PAR file of the set loads.
    bool reload(SetHost& host);
    bool readMembers(SetHost& host);

    Par2Set set_;
    Par2Check check_;
    std::string loadedFrom_;
    // The PAR 2.0 files of the set's directory (and the file loaded from) as
    // they were when the set was last read from them: while none was added,
    // removed or changed, a check does not read them again. Empty: unknown.
    std::vector<std::pair<std::string, FileIdentity>> par2FilesRead_;
    ExtraSources extra_;
};

} // namespace vorlan
