// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "par1/data_file.h"
#include "par1/parity_file.h"
#include "set/set_records.h"
#include "set/status_counts.h"

namespace vorlan {

MemberRecord recordOf(const DataFile& file);
RecoveryFileRecord recordOf(const ParityFile& file);

// Counts the data files of a set by status; `need` is how many more valid
// recovery volumes the damaged recoverable files call for.
StatusCounts countStatuses(const std::vector<DataFile>& dataFiles,
                           const std::vector<ParityFile>& parityFiles);

// Whether a repair could rebuild every damaged data file: none that is not
// recoverable, enough valid volumes by count, and a choice of them that
// solves (the recovery engine's own search). False when nothing is damaged.
bool par1Repairable(const std::vector<DataFile>& dataFiles,
                    const std::vector<ParityFile>& parityFiles);

} // namespace vorlan
