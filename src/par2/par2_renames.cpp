// SPDX-License-Identifier: MIT
#include "par2/par2_renames.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/display_text.h"
#include "app/file_system.h"
#include "io/staged_file.h"
#include "io/write_activity.h"
#include "par2/member_path.h"

namespace vorlan {

Par2Renames par2RenamesOf(const Par2Set& set) {
    Par2Renames renames;
    for (const Par2Member& member : set.members) {
        if (member.status != FileStatus::Misnamed || member.foundAs.empty()) continue;
        const std::string directory = directoryOf(member.name);
        if (directoryOf(member.foundAs) != directory || member.foundAs.front() == '/') continue;
        RenamePlan& plan = renames.plans[directory];
        plan.currentNames.push_back(fileNameOf(member.foundAs));
        plan.properNames.push_back(fileNameOf(member.name));
    }
    for (const auto& [directory, plan] : renames.plans) {
        const std::string prefix = directory.empty() ? "" : directory + "/";
        for (std::size_t i = 0; i < plan.size(); ++i) {
            renames.from.push_back(prefix + plan.currentNames[i]);
            renames.to.push_back(prefix + plan.properNames[i]);
        }
    }
    return renames;
}

namespace {

// Gives each proper name of `plan` that a file outside the plan occupies a
// numbered second name and frees the proper name: the file stays whole
// under that name, which is added to `kept`. False after telling `ui` when
// one cannot be kept; the names freed before it stay free.
bool keepOccupants(const std::string& where, const std::string& prefix, const RenamePlan& plan,
                   UserInterface& ui, std::vector<std::pair<std::string, std::string>>& kept) {
    for (const std::string& proper : plan.properNames) {
        const std::string target = joinPath(where, proper);
        const bool renamedItself =
            std::find(plan.currentNames.begin(), plan.currentNames.end(), proper) != plan.currentNames.end();
        if (renamedItself || !isRegularFile(target) || writeActivity(target) != WriteActivity::None) continue;
        const std::string keptAs = keepUnderNumberedName(target);
        if (keptAs.empty() || ::unlink(target.c_str()) != 0) {
            const int error = errno;
            if (!keptAs.empty()) ::unlink(keptAs.c_str());
            ui.showMessage("Unable to keep the damaged file\n" + displayName(target) + ": " + std::strerror(error),
                           MessageIcon::Error);
            return false;
        }
        kept.emplace_back(prefix + proper, fileNameOf(keptAs));
    }
    return true;
}

} // namespace

void applyPar2Renames(const Par2Set& set, Par2Renames& renames, UserInterface& ui,
                      std::vector<std::pair<std::string, std::string>>* kept) {
    for (auto& [directory, plan] : renames.plans) {
        const std::string where = directory.empty() ? set.memberRoot() : joinPath(set.memberRoot(), directory);
        if (kept != nullptr && !keepOccupants(where, directory.empty() ? "" : directory + "/", plan, ui, *kept)) {
            continue;
        }
        // No record is marked: the set is checked again after.
        try {
            const std::string left = applyRenamePlan(where, plan, RenamedFileHandler{}, [](bool) {},
                                                     nullptr, nullptr);
            if (!left.empty()) ui.showMessage("Not every file was renamed:\n\n" + left, MessageIcon::Warning);
        } catch (const RenameError& failure) {
            ui.showMessage(failure.what(), MessageIcon::Error);
        }
    }
}

} // namespace vorlan
