// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "set/file_status.h"
#include "set/recovery_set.h"
#include "set/status_counts.h"

namespace vorlan {

// The notes the window shows beside its list when an operation ends well
// enough to need no box: one sentence or two, worded here for every format
// so that PAR 1 and PAR 2.0 read alike. Counts are of data files.

// "Not repairable: 1 more recovery volume needed" (volumes) or
// "Not repairable: 3 more blocks needed" (blocks); `need` above 0.
std::string notRepairableNote(std::uint32_t need, NeedUnit unit);

// A check that ran to its end: "Check finished: every data file is valid."
// or the damage found ("2 damaged, 1 missing") and what a repair can do
// ("repair possible", or why not). `repairable`: the set says a repair could
// rebuild every damaged file.
std::string checkOutcome(const StatusCounts& counts, NeedUnit unit, bool repairable);

// A whole repair: whether every recoverable data file is now valid.
std::string repairOutcome(const StatusCounts& counts);

// "Check this file" on a data or PAR file `name`, which ended with `status`.
std::string singleCheckOutcome(const std::string& name, FileStatus status);

// "Repair this file" on data file `name` (shown as given), which ended with
// `status`.
std::string singleRepairOutcome(const std::string& name, FileStatus status);

} // namespace vorlan
