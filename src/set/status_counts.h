// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "set/file_status.h"

namespace vorlan {

// Data file counts by status, and the recovery the damage still needs, in
// the set's unit (volumes or blocks).
struct StatusCounts {
    std::uint32_t valid = 0;
    std::uint32_t corrupt = 0;
    std::uint32_t misnamed = 0;
    std::uint32_t missing = 0;
    std::uint32_t unknown = 0;  // Unknown and any value outside 1..5
    std::uint32_t error = 0;
    std::uint32_t recoverable = 0;
    std::uint32_t validRecoverable = 0;
    std::uint32_t need = 0;
};

// Counts data files by status, for any record with `status` and
// `recoverable`; `need` is left to the set's format.
template <typename Record>
StatusCounts countByStatus(const std::vector<Record>& files) {
    StatusCounts counts;
    for (const Record& file : files) {
        switch (file.status) {
        case FileStatus::Valid: ++counts.valid; break;
        case FileStatus::Corrupt: ++counts.corrupt; break;
        case FileStatus::Missing: ++counts.missing; break;
        case FileStatus::Misnamed: ++counts.misnamed; break;
        case FileStatus::Error: ++counts.error; break;
        default: ++counts.unknown; break;
        }
        if (file.recoverable) {
            ++counts.recoverable;
            if (file.status == FileStatus::Valid) ++counts.validRecoverable;
        }
    }
    return counts;
}

} // namespace vorlan
