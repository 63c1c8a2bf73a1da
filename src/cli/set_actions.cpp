// SPDX-License-Identifier: MIT
#include "cli/set_actions.h"

#include <algorithm>

namespace vorlan::cli {
namespace {

// Compares the records of each data file before and after a run and turns the difference into
// actions. The two lists are matched by name alone, so a damaged file whose name is not in the
// later list gives no action. renameTo searches the accepted renames by their new name and returns
// a pointer into the caller's vector, or null; that answer separates a renamed file from a rebuilt
// one. A second pass then adds the renames whose target the first pass did not report.
const Rename* renameTo(const std::vector<Rename>& renames, const std::string& name) {
    const auto found = std::find_if(renames.begin(), renames.end(),
                                    [&name](const Rename& rename) { return rename.second == name; });
    return found == renames.end() ? nullptr : &*found;
}

} // namespace

std::vector<FileAction> actionsOf(const std::vector<MemberRecord>& before,
                                  const std::vector<MemberRecord>& after,
                                  const std::vector<Rename>& renames,
                                  const RepairRecord& record, const std::string& failure) {
    std::vector<FileAction> actions;
    std::vector<std::string> reported;
    for (const MemberRecord& old : before) {
        if (old.status == FileStatus::Valid) continue;
        const auto now = std::find_if(after.begin(), after.end(),
                                      [&old](const MemberRecord& file) { return file.name == old.name; });
        if (now == after.end()) continue;
        FileAction action;
        action.file = old.name;
        if (now->status == FileStatus::Valid) {
            if (const Rename* rename = renameTo(renames, old.name)) {
                action.kind = FileAction::Kind::Renamed;
                action.from = rename->first;
            } else {
                action.kind = FileAction::Kind::Rebuilt;
                // The loop does not stop at a match, so with several entries for one name the last
                // one is shown.
                for (const auto& [name, keptAs] : record.kept) {
                    if (name == old.name) action.keptAs = keptAs;
                }
            }
        } else if (!now->recoverable) {
            action.kind = FileAction::Kind::Skipped;
            action.reason = "not recoverable";
        } else {
            // A refusal of this very file is looked up before `failure`, which is one text shared
            // by every file that failed in the run.
            const auto refused =
                std::find_if(record.refused.begin(), record.refused.end(),
                             [&old](const FileRefusal& refusal) { return refusal.name == old.name; });
            if (refused != record.refused.end()) {
                action.kind = FileAction::Kind::Skipped;
                action.reason = refused->reason;
            } else {
                action.kind = FileAction::Kind::Failed;
                action.reason = failure.empty() ? now->statusText : failure;
            }
        }
        reported.push_back(old.name);
        actions.push_back(std::move(action));
    }
    // Volumes put right by Fix names, and data files renamed while Valid
    // already (a swap).
    for (const Rename& rename : renames) {
        // A file reported above is not listed twice, whatever its action was. With an empty
        // `before`, as runFixNames passes, nothing was reported and every rename is added here.
        if (std::find(reported.begin(), reported.end(), rename.second) != reported.end()) continue;
        FileAction action;
        action.kind = FileAction::Kind::Renamed;
        action.file = rename.second;
        action.from = rename.first;
        actions.push_back(std::move(action));
    }
    return actions;
}

} // namespace vorlan::cli
