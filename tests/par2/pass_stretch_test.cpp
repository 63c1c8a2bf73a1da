// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "par2/pass_stretch.h"

namespace vorlan {
namespace {

struct StretchCase {
    const char* name;
    std::uint64_t sliceSize, outputs, held, budget;
    std::uint64_t expected;
};

// The whole slice when everything fits; else passes of even width, within
// what holding the outputs whole takes and within the budget, a multiple of
// 64, never below the narrowest stretch.
TEST(PassStretch, WidestEvenStretchWithinTheLimits) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    const StretchCase cases[] = {
        {"all fits in the small working set", 65536, 10, 144, 256 * kMiB, 65536},
        {"10 % of 500 MB: two passes", 260556, 200, 144, 4096 * kMiB, 130304},
        {"30 % of 500 MB: two passes", 260556, 600, 144, 4096 * kMiB, 130304},
        {"the budget narrows it: 11 passes", 260556, 200, 144, 8 * kMiB, 23744},
        {"a tiny budget: the narrowest", 260556, 200, 144, 1, 4096},
        {"a slice below the narrowest stays whole", 1024, 5000, 144, 1, 1024},
        {"no outputs", 4096 * 16, 0, 144, 256 * kMiB, 4096 * 16},
    };
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t stretch = passStretch(c.sliceSize, c.outputs, c.held, c.budget);
        EXPECT_EQ(stretch, c.expected);
        if (stretch == c.sliceSize) continue;
        EXPECT_EQ(stretch % 64, 0u);
        const std::uint64_t limit = std::min(c.budget, std::max(c.outputs * c.sliceSize, kSmallWorkingSet));
        if (stretch > kNarrowestStretch) {
            EXPECT_LE((c.outputs + c.held) * stretch, limit);
        }
    }
}

} // namespace
} // namespace vorlan
