// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "hash/md5_compress.h"
#include "hash/md5_hasher.h"
#include "hash/md5_lane_streams.h"
#include "hash/md5_lanes.h"
#include "support/scoped_environment.h"

namespace vorlan {
namespace {

std::vector<std::uint8_t> randomBytes(std::mt19937& random, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Every kernel this machine runs, lanes of any state, some idle (a whole
// run of eight idle in one case), against the scalar compression per lane.
TEST(Md5Lanes, CompressionMatchesTheScalarFunctionPerLane) {
    std::mt19937 random(7);
    for (const Md5LaneKernel* kernel : availableMd5LaneKernels()) {
        for (std::size_t blockCount : {std::size_t{1}, std::size_t{3}, std::size_t{40}}) {
            const bool upperHalfIdle = blockCount == 3;
            Md5LaneStates states{};
            std::array<std::array<std::uint32_t, 4>, kMd5Lanes> expected{};
            std::vector<std::vector<std::uint8_t>> data(kMd5Lanes);
            std::array<const std::uint8_t*, kMd5Lanes> blocks{};
            for (std::size_t l = 0; l < kMd5Lanes; ++l) {
                expected[l] = {static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random()),
                               static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random())};
                states.a[l] = expected[l][0];
                states.b[l] = expected[l][1];
                states.c[l] = expected[l][2];
                states.d[l] = expected[l][3];
                if (l % 5 == 3 || (upperHalfIdle && l >= 8)) continue;  // idle lanes keep their state
                // Odd offsets: lanes read unaligned memory.
                data[l] = randomBytes(random, blockCount * 64 + 1);
                blocks[l] = data[l].data() + 1;
                md5Compress(expected[l], blocks[l], blockCount);
            }
            kernel->compress(states, blocks.data(), blockCount);
            for (std::size_t l = 0; l < kMd5Lanes; ++l) {
                SCOPED_TRACE(std::string(kernel->name) + ", lane " + std::to_string(l) + ", blocks " +
                             std::to_string(blockCount));
                EXPECT_EQ((std::array<std::uint32_t, 4>{states.a[l], states.b[l], states.c[l], states.d[l]}),
                          expected[l]);
            }
        }
    }
}

// VORLAN_MD5_KERNEL forces each kernel this CPU runs (each passing the
// self-check); no name gives the fastest, an unknown one the scalar kernel.
TEST(Md5Lanes, TheEnvironmentForcesAKernelAndAnUnknownNameFallsBack) {
    const std::vector<const Md5LaneKernel*> kernels = availableMd5LaneKernels();
    ASSERT_STREQ(kernels.front()->name, "scalar");
    struct Case {
        std::optional<std::string> value;
        const Md5LaneKernel* chosen;
    };
    std::vector<Case> cases = {
        {std::nullopt, kernels.back()}, {"", kernels.back()}, {"no-such-kernel", kernels.front()}};
    for (const Md5LaneKernel* kernel : kernels) {
        EXPECT_TRUE(passesMd5LaneKernelSelfCheck(*kernel)) << kernel->name;
        cases.push_back({kernel->name, kernel});
    }
    for (const Case& c : cases) {
        const testing::ScopedEnvironment environment("VORLAN_MD5_KERNEL", c.value);
        EXPECT_EQ(&md5LaneKernelMenu().chooseFromEnvironment(), c.chosen) << c.value.value_or("(unset)");
    }
    const Md5LaneKernel& active = activeMd5LaneKernel();
    EXPECT_NE(std::find(kernels.begin(), kernels.end(), &active), kernels.end());
}

// The faults a wide kernel is likely to have: a half of the lanes never
// run, or idle lanes not masked out.
TEST(Md5Lanes, SelfCheckRefusesKernelsThatSkipOrOverwriteLanes) {
    const Md5LaneKernel lowerHalfOnly{
        "lower-half", [](Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                         std::size_t blockCount) {
            const std::uint8_t* lower[kMd5Lanes] = {};
            std::copy(blocks, blocks + kMd5Lanes / 2, lower);
            md5LaneKernelMenu().portable().compress(states, lower, blockCount);
        }};
    EXPECT_FALSE(passesMd5LaneKernelSelfCheck(lowerHalfOnly));

    const Md5LaneKernel unmasked{
        "unmasked", [](Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                       std::size_t blockCount) {
            const std::uint8_t* busy = *std::find_if(blocks, blocks + kMd5Lanes,
                                                     [](const std::uint8_t* b) { return b != nullptr; });
            const std::uint8_t* every[kMd5Lanes];
            for (std::size_t l = 0; l < kMd5Lanes; ++l) every[l] = blocks[l] != nullptr ? blocks[l] : busy;
            md5LaneKernelMenu().portable().compress(states, every, blockCount);
        }};
    EXPECT_FALSE(passesMd5LaneKernelSelfCheck(unmasked));
}

// Messages fed in pieces of every length (empty, under a group, a group and a
// bit), several pieces and flushes per message, lanes busy and idle (one or
// two busy take the scalar path), restarted after finishing: each digest is
// that of the message hashed whole.
TEST(Md5Lanes, StreamsInPiecesGiveTheWholeMessagesDigests) {
    std::mt19937 random(11);
    Md5LaneStreams streams;
    for (std::size_t busyLanes : {std::size_t{1}, std::size_t{2}, std::size_t{9}, kMd5Lanes}) {
        for (int round = 0; round < 2; ++round) {
            std::vector<std::vector<std::uint8_t>> messages(busyLanes);
            std::vector<std::vector<std::vector<std::uint8_t>>> pieces(busyLanes);
            for (std::size_t l = 0; l < busyLanes; ++l) {
                streams.start(l);
                const std::size_t count = 1 + random() % 6;
                for (std::size_t k = 0; k < count; ++k) {
                    const std::size_t sizes[] = {0, 1, 63, 64, 65, 127, 200, 1000};
                    pieces[l].push_back(randomBytes(random, sizes[random() % 8]));
                    messages[l].insert(messages[l].end(), pieces[l][k].begin(), pieces[l][k].end());
                }
            }
            // Piece k of every lane, then a flush, until all are in.
            for (std::size_t k = 0; k < 6; ++k) {
                for (std::size_t l = 0; l < busyLanes; ++l) {
                    if (k < pieces[l].size()) streams.add(l, pieces[l][k].data(), pieces[l][k].size());
                }
                streams.flush();
            }
            for (std::size_t l = 0; l < busyLanes; ++l) {
                SCOPED_TRACE("busy " + std::to_string(busyLanes) + ", lane " + std::to_string(l));
                EXPECT_EQ(streams.finish(l), md5Of(messages[l].data(), messages[l].size()));
            }
        }
    }
}

// Messages of every length around the padding's edges (55, 56, 63, 64
// bytes), side by side with longer and empty ones: one lane (the scalar
// path) and several (the active wide kernel).
TEST(Md5Lanes, WholeMessagesPaddedInTheirLanesGiveTheirDigests) {
    std::mt19937 random(12);
    const std::size_t lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 5000};
    for (std::size_t count : {std::size_t{1}, std::size_t{3}, kMd5Lanes}) {
        std::vector<std::vector<std::uint8_t>> messages;
        const std::uint8_t* pointers[kMd5Lanes];
        std::size_t sizes[kMd5Lanes];
        for (std::size_t l = 0; l < count; ++l) {
            messages.push_back(randomBytes(random, lengths[(l * 5 + count) % std::size(lengths)]));
            pointers[l] = messages[l].data();
            sizes[l] = messages[l].size();
        }
        Md5Digest digests[kMd5Lanes];
        md5Messages(pointers, sizes, count, digests);
        for (std::size_t l = 0; l < count; ++l) {
            SCOPED_TRACE(std::to_string(sizes[l]) + " bytes among " + std::to_string(count));
            EXPECT_EQ(digests[l], md5Of(messages[l].data(), messages[l].size()));
        }
    }
}

} // namespace
} // namespace vorlan
