// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "par/md5_compress.h"
#include "par/md5_hasher.h"
#include "par/md5_lanes.h"

namespace vorlan {
namespace {

// Checks each available multi-lane MD5 kernel against the scalar md5Compress. For each kernel and
// block count, every lane gets a random starting state and the busy lanes get random message
// bytes; the scalar function advances the expected state before the kernel runs over all lanes at
// once. The generator's seed is fixed, so the same list of kernels sees the same data on each run.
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
            // Only the three-block case idles lane 8 and up; the other two counts idle just lanes
            // 3, 8, 13 and so on.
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
                // The skip leaves blocks[l] null and expected[l] at its starting state, so the
                // kernel must accept a null lane.
                if (l % 5 == 3 || (upperHalfIdle && l >= 8)) continue;  // idle lanes keep their state
                // Odd offsets: lanes read unaligned memory.
                data[l] = randomBytes(random, blockCount * 64 + 1);
                // The extra byte allocated above makes room for this shift: three blocks take 193
                // bytes, of which 1 to 192 are hashed.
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

} // namespace
} // namespace vorlan
