// SPDX-License-Identifier: MIT
#include "par2/par2_renames.h"

#include "app/file_system.h"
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

void applyPar2Renames(const Par2Set& set, Par2Renames& renames, UserInterface& ui) {
    for (auto& [directory, plan] : renames.plans) {
        const std::string where = directory.empty() ? set.memberRoot() : joinPath(set.memberRoot(), directory);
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
