// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace vorlan {

// What rebuilding `missing` slices of `sliceSize` bytes takes, worked out
// before anything is allocated: the solve's matrix, then passes over every
// slice that hold, a stretch of each at a time, the syndromes and the
// rebuilt slices (m each) beside a batch of sources.
struct Par2SolvePlan {
    std::uint64_t matrixBytes = 0;
    std::uint64_t stretch = 0;  // bytes of each slice per pass
    std::uint64_t memory = 0;   // everything above together
    std::uint64_t work = 0;     // the solve's multiply-adds, at the least
    // Empty when the repair may go ahead; else what it would take, for the
    // person to read.
    std::string refusal;
};

// Sources held per batch of a pass (see pass_stretch.h).
inline constexpr std::uint64_t kRebuildBatchSources = 256;
// The most missing slices solved together. The solve's work grows as the
// cube of their number: this many take minutes on two cores; the 32768 a
// set can hold would take hours, which a crafted set could ask of anyone.
inline constexpr std::uint64_t kMaxSolvedTogether = 16384;

// Plans a rebuild within `memoryBudget` bytes. Refuses beyond
// kMaxSolvedTogether missing slices, or when even the narrowest pass does
// not fit the budget (or kSmallWorkingSet, when that is more).
Par2SolvePlan planPar2Solve(std::uint64_t missing, std::uint64_t sliceSize, std::uint64_t memoryBudget);

// The multiply-adds the solve may spend, dependent equations included,
// before it calls the system unsolvable.
std::uint64_t par2SolveWorkLimit(std::uint64_t missing);

} // namespace vorlan
