// SPDX-License-Identifier: MIT
#include "par2/pass_stretch.h"

#include <algorithm>

namespace vorlan {

// Returns the whole slice if all buffers fit the limit at that width; else shares the limit among
// them and divides the slice into even passes.
std::uint64_t passStretch(std::uint64_t sliceSize, std::uint64_t outputs, std::uint64_t heldSources,
                          std::uint64_t budget) {
    const std::uint64_t buffers = outputs + heldSources;
    const std::uint64_t limit = std::min(budget, std::max(outputs * sliceSize, kSmallWorkingSet));
    if (buffers == 0 || buffers * sliceSize <= limit || sliceSize <= kNarrowestStretch) return sliceSize;
    const std::uint64_t widest = limit / buffers;
    // The floor holds even where it takes more than `budget`.
    if (widest < kNarrowestStretch) return kNarrowestStretch;
    // Passes of even width: the last one no narrower than the others.
    for (std::uint64_t passes = (sliceSize + widest - 1) / widest;; ++passes) {
        // With a slice of 1,000,000 bytes and `widest` 333,333, three passes fall one byte short;
        // four give 250,000, rounded up to 250,048.
        const std::uint64_t stretch = ((sliceSize + passes - 1) / passes + 63) / 64 * 64;
        if (stretch <= widest) return std::min(std::max(stretch, kNarrowestStretch), sliceSize);
    }
}

} // namespace vorlan
