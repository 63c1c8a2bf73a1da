// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace vorlan {

// How wide a stretch of every slice one pass over the sources computes, when
// `outputs` slices are summed at once from batches of up to `heldSources`
// source pieces held in memory.
//
// Every output stretch is read and written once per batch, so the memory
// traffic falls as the batches grow; a narrower stretch pays for holding
// more sources. The widest stretch is chosen (the whole slice: one pass)
// whose outputs and sources together take no more than holding the outputs
// whole would (or kSmallWorkingSet, when that is less), nor more than
// `budget`. Below the slice size it is a multiple of 64 bytes, so the
// kernels run whole vectors, and never less than kNarrowestStretch.
std::uint64_t passStretch(std::uint64_t sliceSize, std::uint64_t outputs, std::uint64_t heldSources,
                          std::uint64_t budget);

inline constexpr std::uint64_t kSmallWorkingSet = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kNarrowestStretch = 4096;

} // namespace vorlan
