// SPDX-License-Identifier: MIT
#include "io/stripe_width.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorlan {
namespace {

TEST(StripeWidth, WidestThatFitsTheShareOfMemory) {
    struct Case {
        std::uint32_t percent;
        std::uint64_t memory;
        std::size_t blocks;
        std::size_t expected;
    };
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    const std::vector<Case> cases = {
        {10, 24 * kGiB, 30, 0x10000},         // the usual case: 64 KiB
        {1, kGiB, 255, 0x2000},               // 10.7 MB over 765 blocks: 8 KiB fits, 16 KiB not
        {1, 512ull << 20, 255, 0x1000},       // 5.4 MB over 765 blocks: 4 KiB
        {0, 24 * kGiB, 30, 0x1000},           // nothing to spend: still one 4 KiB block each
        {250, 4ull << 20, 20, 0x10000},       // above 100 % counts as 100 %: 3.9 MB fit
        {100, 2ull << 20, 20, 0x8000},        // 2 MiB over 60 blocks: 32 KiB
        {10, 24 * kGiB, 0, 0x10000},          // no blocks counts as one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stripeWidthFor(c.percent, c.memory, c.blocks, 3), c.expected)
            << c.percent << "% of " << c.memory << " over " << c.blocks << " blocks";
    }
}

} // namespace
} // namespace vorlan
