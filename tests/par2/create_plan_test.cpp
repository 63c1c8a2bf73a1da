// SPDX-License-Identifier: MIT
// The sizing rules of new PAR 2.0 sets. The expected values are what the
// installed par2 tool chose for the same requests (run as a black box).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "par2/create_plan.h"

namespace vorlan {
namespace {

// Checks the arithmetic that lays out a new set before anything is written: the slice size for a
// wanted slice count, the recovery block count for a percentage, the split of those blocks over
// files, and the file names. The first and third are tables run through one loop, and both also
// cover requests that are refused.
struct SliceSizeCase {
    std::vector<std::uint64_t> lengths;
    std::uint32_t count;
    std::uint64_t expected;
};

TEST(CreatePlan, SliceSizeIsTheSmallestMultipleOfFourWithinTheCount) {
    // Slices are counted per file, each rounded up. Ten files of 5000 bytes at 1668 take 3 each,
    // 30 in all; at 1664 they would take 4 each, 40, which is over 37. An empty file takes none,
    // so {0, 7, 7} fits in 2.
    const std::vector<SliceSizeCase> cases = {
        {{1000}, 2000, 4},
        {{10000}, 2000, 8},
        {{100000}, 2000, 52},
        {{8000001}, 2000, 4004},
        {{12345678}, 2000, 6176},
        {{1000000, 1000000, 1000000}, 2000, 1504},
        {{123456, 7890, 55555, 1000000, 3}, 2000, 596},
        {{123456, 7890, 55555, 1000000, 3}, 37, 34484},
        {{5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000}, 37, 1668},
        {{99999, 3}, 3, 50000},
        {{1000000, 1000000, 1000000}, 3, 1000000},
        {{0, 7, 7}, 2, 8},
        {{std::uint64_t{1} << 40}, 32768, std::uint64_t{1} << 25},
    };
    for (const SliceSizeCase& c : cases) {
        std::string error;
        EXPECT_EQ(sliceSizeForCount(c.lengths, c.count, error), c.expected) << c.count << " " << c.lengths[0];
    }
    std::string error;
    // Three files with data need at least three slices however large the slice is, so a count of 2
    // cannot be met.
    EXPECT_FALSE(sliceSizeForCount({7, 7, 7}, 2, error));
    EXPECT_NE(error.find("(2)"), std::string::npos) << error;
}

// As par2 counts them: to the nearest, a half up, and never none of a share
// asked for (par2 c -s4 -r10 on 16 bytes writes one recovery block).
TEST(CreatePlan, RecoveryCountRoundsHalfUp) {
    // The exact shares are 192.4, 192.5, 100.5, 10.05 and 0.4; the last is lifted to 1, while 0
    // percent stays 0.
    EXPECT_EQ(recoveryCountForPercent(1924, 10), 192u);
    EXPECT_EQ(recoveryCountForPercent(1925, 10), 193u);
    EXPECT_EQ(recoveryCountForPercent(1005, 10), 101u);
    EXPECT_EQ(recoveryCountForPercent(335, 3), 10u);
    EXPECT_EQ(recoveryCountForPercent(4, 10), 1u);
    EXPECT_EQ(recoveryCountForPercent(4, 0), 0u);
}

struct LayoutCase {
    RecoveryFileScheme scheme;
    std::uint32_t count;
    std::optional<std::uint32_t> files;
    std::uint64_t largest;
    std::vector<std::uint32_t> expected;  // empty: refused
};

TEST(CreatePlan, RecoveryFilesFollowEachScheme) {
    using S = RecoveryFileScheme;
    // Doubling with a file count starts at the smallest power of two that suffices: 100 in 3 files
    // starts at 16, since 8 + 16 + 32 is only 56, and the last file takes the remaining 52. Twenty
    // blocks run out after five files, so 7 are refused. Limited puts files of the largest size
    // last and the doubling run takes the rest: 31 is 1 + 2 + 4 + 4 + 10 + 10.
    const std::vector<LayoutCase> cases = {
        {S::Doubling, 10, std::nullopt, 586, {1, 2, 4, 3}},
        {S::Doubling, 10, 2, 586, {4, 6}},
        {S::Doubling, 10, 3, 586, {2, 4, 4}},
        {S::Doubling, 100, 3, 586, {16, 32, 52}},
        {S::Doubling, 8, 4, 586, {1, 2, 4, 1}},
        {S::Doubling, 20, 7, 586, {}},
        {S::Uniform, 10, 3, 586, {4, 3, 3}},
        {S::Uniform, 10, std::nullopt, 586, {3, 3, 2, 2}},
        {S::Uniform, 100, 7, 586, {15, 15, 14, 14, 14, 14, 14}},
        {S::Uniform, 3, 4, 586, {}},
        {S::Limited, 100, std::nullopt, 10, {1, 2, 4, 3, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
        {S::Limited, 25, std::nullopt, 10, {1, 2, 4, 8, 10}},
        {S::Limited, 31, std::nullopt, 10, {1, 2, 4, 4, 10, 10}},
        {S::Limited, 30, std::nullopt, 8, {1, 2, 4, 7, 8, 8}},
        {S::Limited, 16, std::nullopt, 8, {1, 2, 4, 1, 8}},
        {S::Limited, 15, std::nullopt, 8, {1, 2, 4, 8}},
        {S::Limited, 5, std::nullopt, 586, {1, 2, 2}},
        {S::Doubling, 0, std::nullopt, 5, {}},
    };
    for (const LayoutCase& c : cases) {
        std::string error;
        EXPECT_EQ(recoveryFileSizes(c.scheme, c.count, c.files, c.largest, error), c.expected)
            << static_cast<int>(c.scheme) << " " << c.count << " " << c.files.value_or(0);
        // An empty list means a refusal with an error, except for a count of 0, which properly
        // gives no files.
        EXPECT_EQ(error.empty(), !c.expected.empty() || c.count == 0) << error;
    }
}

TEST(CreatePlan, VolumeNamesArePaddedToTheWidestNumber) {
    EXPECT_EQ(par2IndexName("set"), "set.par2");
    // The last two arguments set the two widths by their own digits: 1000 pads 990 to 0990, and
    // 128 pads 45 to 045.
    EXPECT_EQ(par2VolumeName("x", 7, 3, 10, 4), "x.vol07+3.par2");
    EXPECT_EQ(par2VolumeName("x", 48, 52, 100, 52), "x.vol048+52.par2");
    EXPECT_EQ(par2VolumeName("x", 990, 1, 1000, 4), "x.vol0990+1.par2");
    EXPECT_EQ(par2VolumeName("x", 255, 45, 300, 128), "x.vol255+045.par2");
    EXPECT_EQ(par2VolumeName("x", 0, 1, 5, 2), "x.vol0+1.par2");
}

} // namespace
} // namespace vorlan
