// SPDX-License-Identifier: MIT
// The steps of the window's commands that work on a PAR 2.0 set: its check,
// the missing-file scan and the rebuild.

#include "app/file_system.h"
#include "set/check_texts.h"
#include "par2/par2_state_memory.h"
#include "app/repair_memory.h"
#include "ops/set_controller.h"
#include "par2/par2_repair.h"

namespace vorlan {
namespace {

using check_texts::kCancelledDuringValidation;

} // namespace

void SetController::par2ScanMissingFiles() {
    view_.setStopEnabled(false);
    view_.setPauseEnabled(false);
    reporter_.report("Scanning for missing files...", 0.0f);
    for (Par2Member& member : par2Set_.members) {
        const bool exists = fileExists(par2Set_.memberPath(member));
        if (exists && member.status == FileStatus::Missing) {
            member.status = FileStatus::Unknown;
            member.statusText = "Unknown";
        } else if (!exists) {
            member.status = FileStatus::Missing;
            member.statusText = "Missing";
        }
    }
    view_.setStopEnabled(true);
    view_.setPauseEnabled(true);
    view_.refreshMaps();
}

bool SetController::par2CheckPass() { return reloadPar2Set() && readPar2Members(); }

bool SetController::reloadPar2Set() {
    view_.setStopEnabled(false);
    view_.setPauseEnabled(false);
    reporter_.report("Scanning the directory for parity files...", 0.0f);
    // The set is read again from its PAR files: recovery files that arrived
    // since join it, and those that went leave it. The file it was loaded
    // from may be one of those gone; any other of its files stands in.
    std::vector<std::string> sources{par2LoadedFrom_};
    for (const Par2RecoveryFile& file : par2Set_.recoveryFiles) {
        sources.push_back(par2Set_.recoveryFilePath(file));
    }
    Par2Set fresh;
    std::string error;
    bool reloaded = false;
    for (const std::string& source : sources) {
        if (fresh.load(source, error) && fresh.setId == par2Set_.setId) {
            reloaded = true;
            par2LoadedFrom_ = source;
            break;
        }
    }
    view_.setStopEnabled(true);
    view_.setPauseEnabled(true);
    if (!reloaded) {
        view_.showMessage("Unable to scan for new parity files\n\n" + error, MessageIcon::Error);
        return false;
    }
    // Members found intact and not changed since are not read again.
    carryValidMembers(par2Set_, fresh);
    par2Set_ = std::move(fresh);
    view_.refreshMaps();
    return true;
}

bool SetController::readPar2Members() {
    Par2CheckOptions options;
    options.keepUnchangedValid = true;
    options.progress = &ProgressReporter::callback;
    options.progressContext = &reporter_;
    par2Check_.run(par2Set_, options);
    bool allValid = !par2Check_.cancelled;
    for (Par2Member& member : par2Set_.members) {
        if (par2Check_.cancelled && member.status == FileStatus::Unknown) {
            member.statusText = kCancelledDuringValidation;
        }
        if (member.status != FileStatus::Valid) allValid = false;
    }
    for (const Par2RecoveryFile& file : par2Set_.recoveryFiles) {
        if (file.status != FileStatus::Valid) allValid = false;
    }
    view_.refreshMaps();
    saveArchiveState();
    return allValid;
}

bool SetController::par2RecoverMembers(int index) {
    // The rebuild works from where the check found every block: a set
    // nobody has checked since it was loaded is checked first.
    if (hasUncheckedFiles()) {
        par2CheckPass();
        if (par2Check_.cancelled) return false;
    }
    Par2RepairOptions options;
    options.memoryBudget = repairMemoryBudget();
    options.keepDamaged = repairRecord_.keepDamaged;
    options.progress = &ProgressReporter::callback;
    options.progressContext = &reporter_;
    if (index >= 0) options.onlyMember = static_cast<std::uint32_t>(index);
    Par2RepairResult result;
    std::string error;
    const bool repaired = repairPar2Set(par2Set_, par2Check_, error, options, &result);
    repairRecord_.refused.insert(repairRecord_.refused.end(), result.refused.begin(),
                                 result.refused.end());
    repairRecord_.kept.insert(repairRecord_.kept.end(), result.kept.begin(), result.kept.end());
    view_.refreshMaps();
    if (result.cancelled) {
        view_.showMessage("Operation cancelled", MessageIcon::Information);
        return false;
    }
    if (!repaired) {
        view_.showMessage(error, MessageIcon::Error);
        return false;
    }
    if (!result.refused.empty()) {
        view_.showMessage(notRebuiltText(result.refused), MessageIcon::Warning);
    }
    saveArchiveState();
    return true;
}

} // namespace vorlan
