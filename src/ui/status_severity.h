// SPDX-License-Identifier: MIT
#pragma once

#include "set/file_status.h"

namespace vorlan {

// How much a status asks for attention, for the list's sort order and for a
// map pixel shared by several files: a file that needs repair outranks one
// that only needs a look, and that one a file known to be fine.
inline int statusSeverity(FileStatus status) {
    switch (status) {
    case FileStatus::Valid: return 0;
    case FileStatus::Unknown: return 1;
    case FileStatus::Misnamed: return 2;
    case FileStatus::Error: return 3;
    case FileStatus::Corrupt: return 4;
    case FileStatus::Missing: return 5;
    }
    return 3;  // outside the known values: drawn as Error
}

// Damaged: what a repair or Fix names has to act on.
inline bool isDamaged(FileStatus status) {
    return status != FileStatus::Valid && status != FileStatus::Unknown;
}

} // namespace vorlan
