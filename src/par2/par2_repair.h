// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/progress.h"
#include "io/publish.h"
#include "par2/par2_check.h"
#include "par2/par2_set.h"

namespace vorlan {

// What a repair is asked beyond the rebuild.
struct Par2RepairOptions {
    // Working buffers and the solve's matrix, whatever the set's slice size
    // (a repair never takes less than kSmallWorkingSet; one that would need
    // more than either is refused).
    std::size_t memoryBudget = std::size_t{64} << 20;
    // Keep each damaged file a rebuilt one replaces as NAME.1 (NAME.2 ...).
    bool keepDamaged = false;
    // Rebuild only this member (an index into the set's members); the
    // blocks of the others are still solved where it needs them.
    std::optional<std::uint32_t> onlyMember = std::nullopt;
    // Told "Recovering data files..." with the share done; a false answer
    // cancels the repair before anything is published.
    ProgressCallback progress = nullptr;
    void* progressContext = nullptr;
    // Told the solve, the writing and each rebuilt file read back (may be null).
    SetJournal* journal = nullptr;
};

// What the repair did file by file.
struct Par2RepairResult {
    std::vector<FileRefusal> refused;  // damaged files left as they were, with why
    std::vector<std::pair<std::string, std::string>> kept;  // name, kept as
    bool cancelled = false;
};

// Rebuilds every member of the recovery set that a check found not Valid.
// Every intact slice found anywhere is copied; the slices found nowhere are
// computed from as many recovery slices, by solving the GF(2^16) system for
// exactly those inputs (one elimination chooses the recovery slices: a
// dependent one is dropped for the next). Before anything is allocated the
// solve is planned against `memoryBudget` and the work limit of
// solve_plan.h; beyond either the repair is refused with what it would take.
// The solve reports "Solving for the missing blocks..." and stops when the
// progress callback says so. Each rebuilt file is written to a temporary beside its
// target (missing directories inside the set's directory are created), its
// MD5 is checked, and all are published together or none is. Memory is
// bounded by `memoryBudget` bytes of working buffers whatever the set's
// slice size; slices are streamed from their files. A damaged file that
// may not be replaced (another process may be writing it, something other
// than a regular file is in its place), before the rebuild or at the moment
// of publishing, is never replaced: it is left out (its blocks still count
// for the others) and named in `result.refused`, and the repair goes on
// with the others. True when every other target was put in place, even if
// some were refused.
//
// Afterwards the set is checked again into `check`. False with `error`
// holding the reason; the targets are then untouched.
bool repairPar2Set(Par2Set& set, Par2Check& check, std::string& error,
                   const Par2RepairOptions& options = {}, Par2RepairResult* result = nullptr);

} // namespace vorlan
