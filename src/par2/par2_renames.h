// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/user_interface.h"
#include "set/rename_plan.h"
#include "par2/par2_set.h"

namespace vorlan {

// The renames that give the misnamed members of a PAR 2.0 set their names
// back: one plan per directory of the set, for content found beside where
// the member belongs, and the same renames as paths relative to the set's
// directory for the confirmation.
struct Par2Renames {
    std::map<std::string, RenamePlan> plans;  // by member directory ("" for the set's own)
    std::vector<std::string> from;
    std::vector<std::string> to;

    bool empty() const { return from.empty(); }
};

// From the members a check found Misnamed.
Par2Renames par2RenamesOf(const Par2Set& set);

// Carries out the plans through the shared rename mechanism, telling `ui`
// what was left out or failed. A file in the way of a proper name that the
// plan does not rename itself (a damaged member) is moved aside under a
// temporary name; with `kept`, it is kept under NAME.1 (NAME.2 ...) instead,
// as a repair keeps a damaged file it replaces, and listed there as (member
// name, name kept as). A file another process may be writing is left to the
// plan, which leaves it out.
void applyPar2Renames(const Par2Set& set, Par2Renames& renames, UserInterface& ui,
                      std::vector<std::pair<std::string, std::string>>* kept = nullptr);

} // namespace vorlan
