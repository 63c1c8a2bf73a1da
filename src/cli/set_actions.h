// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/set_report.h"
#include "set/set_records.h"
#include "set/repair_record.h"

namespace vorlan::cli {

using Rename = std::pair<std::string, std::string>;  // from, to

// What a repair or Fix names did, file by file, from the data files as they
// stood before and after it, the renames the person accepted, and what the
// repair refused and kept: each damaged file that is now Valid was renamed
// (when a rename gave it its name) or rebuilt; a file left damaged was
// skipped (not recoverable, or refused by the repair) or failed, with
// `failure` (or else its status) as the reason. Renamed volumes are listed
// too.
std::vector<FileAction> actionsOf(const std::vector<MemberRecord>& before,
                                  const std::vector<MemberRecord>& after,
                                  const std::vector<Rename>& renames,
                                  const RepairRecord& record, const std::string& failure);

} // namespace vorlan::cli
