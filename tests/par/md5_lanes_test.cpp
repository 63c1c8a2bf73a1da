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

// Messages of random lengths (empty, under one group, across the padding
// limits, many groups) cut into random pieces, more messages than lanes.
TEST(Md5Lanes, MessagesInPiecesHashAsTheScalarHasherDoes) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 6; ++trial) {
        const std::size_t count = 1 + random() % 40;
        std::vector<std::vector<std::uint8_t>> whole(count);
        std::vector<std::vector<Md5Piece>> messages(count);
        for (std::size_t m = 0; m < count; ++m) {
            static constexpr std::size_t kEdges[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128};
            const std::size_t length =
                m < std::size(kEdges) ? kEdges[m] : random() % (m % 3 == 0 ? 300000 : 3000);
            whole[m] = randomBytes(random, length);
            std::size_t at = 0;
            while (at < length) {
                const std::size_t piece = std::min<std::size_t>(length - at, random() % 200);
                messages[m].push_back({whole[m].data() + at, piece});
                at += piece;
            }
            if (m % 4 == 0) messages[m].push_back({nullptr, 0});
        }
        std::vector<Md5Digest> digests;
        ASSERT_TRUE(md5OfMessages(messages, digests));
        ASSERT_EQ(digests.size(), count);
        for (std::size_t m = 0; m < count; ++m) {
            EXPECT_EQ(digests[m], md5Of(whole[m].data(), whole[m].size()))
                << "message " << m << " of " << whole[m].size() << " bytes";
        }
    }
}

TEST(Md5Lanes, ProgressRisesAndCanStop) {
    std::vector<std::uint8_t> bytes(4 << 20, 0x5a);
    std::vector<std::vector<Md5Piece>> messages(3, {{bytes.data(), bytes.size()}});
    std::vector<double> seen;
    const auto record = [](void* context, double fraction) {
        static_cast<std::vector<double>*>(context)->push_back(fraction);
        return true;
    };
    std::vector<Md5Digest> digests;
    ASSERT_TRUE(md5OfMessages(messages, digests, record, &seen));
    ASSERT_GT(seen.size(), 1u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(digests[2], md5Of(bytes.data(), bytes.size()));
    const auto refuse = [](void*, double) { return false; };
    EXPECT_FALSE(md5OfMessages(messages, digests, refuse, nullptr));
}

} // namespace
} // namespace vorlan
