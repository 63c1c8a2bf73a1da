// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "par1/parity_set.h"
#include "set/recovery_set.h"

namespace vorlan {

// A PAR version 1 set behind the set interface: data files and volumes,
// need counted in volumes, every file checked on its own.
class Par1Set : public RecoverySet {
public:
    // Loads the set of `path` (see ParitySet::load); false with `error` the
    // text to show.
    bool load(const std::string& path, std::string& error);
    const ParitySet& parity() const { return set_; }

    SetSummary summary() const override;
    std::vector<MemberRecord> members() const override;
    std::size_t memberCount() const override { return set_.dataFiles.size(); }
    std::vector<RecoveryFileRecord> recoveryFiles() const override;
    StatusCounts counts() const override;
    std::vector<std::string> ownFileNames() const override;

    std::string memberPath(std::size_t index) const override;
    std::string recoveryFilePath(std::size_t index) const override;
    bool mayDelete(FileMap map, std::size_t index) const override;
    void markDeleted(FileMap map, std::size_t index) override;

    // Files elsewhere hold no blocks of a PAR 1 set; only `namedOnly` is
    // heeded, by Fix names.
    void setExtraSources(const ExtraSources& sources) override { extra_ = sources; }

    void forgetStatuses() override;
    bool hasUncheckedFiles() const override;
    bool hasInvalidRecoverable() const override;
    void scanMissingFiles(SetHost& host) override;
    bool check(SetHost& host, bool unknownOnly) override;
    void checkOne(SetHost& host, FileMap map, std::size_t index) override;
    bool checkCancelled() const override { return false; }
    bool repairable() const override;

    bool repair(SetHost& host, std::optional<std::size_t> index, RepairRecord& record) override;
    bool checkAfterRepair() const override { return true; }
    RenameOutcome fixNames(SetHost& host, RepairRecord& record) override;
    MonitorStep monitorTick(SetHost& host) override;

    bool saveState(SettingsStore& store) const override;
    bool restoreState(SettingsStore& store) override;

private:
    bool rescanParityFiles();

    ParitySet set_;
    ExtraSources extra_;
};

} // namespace vorlan
