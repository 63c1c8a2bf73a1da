// SPDX-License-Identifier: MIT
#include "hash/lane_file_hasher.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/par_fixture.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using testing::Bytes;
using testing::patternBytes;
using testing::TempDirectory;

// Steps until every lane is empty; the results by tag.
std::map<std::size_t, LaneFileHasher::Finished> drain(LaneFileHasher& hasher) {
    std::map<std::size_t, LaneFileHasher::Finished> results;
    std::vector<LaneFileHasher::Finished> finished;
    while (hasher.activeCount() != 0) {
        finished.clear();
        hasher.step(finished);
        for (const auto& done : finished) results.emplace(done.tag, done);
    }
    return results;
}

// Sizes around the lane's 64 KiB block and the 64-byte group, from offset 0
// and from offset 32 (where a PAR file's control hash starts), as hashFile
// gives them, more files than there are lanes so lanes are refilled as
// files end.
TEST(LaneFileHasher, DigestsEqualTheScalarHashOfTheSameRange) {
    TempDirectory directory;
    struct Case {
        std::size_t size;
        std::uint32_t skip;
    };
    std::vector<Case> cases = {{20, 32}, {32, 32}};  // nothing after the skip: the empty message
    for (std::size_t size : {1ul, 55ul, 56ul, 63ul, 64ul, 65ul, 65535ul, 65536ul, 65537ul, 131072ul,
                             3 * 65536ul + 17, 300000ul}) {
        cases.push_back({size, 0});
        if (size > 32) cases.push_back({size, 32});
    }
    ASSERT_GT(cases.size(), kMd5Lanes);

    std::vector<Bytes> contents;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        contents.push_back(patternBytes(cases[i].size, static_cast<std::uint32_t>(i + 7)));
        testing::writeFileBytes((directory / std::to_string(i)).string(), contents[i]);
    }

    LaneFileHasher hasher;
    std::map<std::size_t, LaneFileHasher::Finished> results;
    std::vector<LaneFileHasher::Finished> finished;
    std::size_t next = 0;
    while (next < cases.size() || hasher.activeCount() != 0) {
        while (!hasher.full() && next < cases.size()) {
            ASSERT_TRUE(hasher.add((directory / std::to_string(next)).string(), cases[next].skip, next));
            ++next;
        }
        finished.clear();
        hasher.step(finished);
        for (const auto& done : finished) results.emplace(done.tag, done);
    }

    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("size " + std::to_string(cases[i].size) + " skip " + std::to_string(cases[i].skip));
        EXPECT_TRUE(results[i].hashed);
        const std::size_t from = std::min<std::size_t>(cases[i].skip, cases[i].size);
        EXPECT_EQ(results[i].digest, md5Of(contents[i].data() + from, cases[i].size - from));
    }
}

TEST(LaneFileHasher, RefusesWhatHashFileCannotRead) {
    TempDirectory directory;
    testing::writeFileBytes((directory / "empty").string(), {});
    LaneFileHasher hasher;
    EXPECT_FALSE(hasher.add((directory / "missing").string(), 0, 0));
    EXPECT_FALSE(hasher.add((directory / "empty").string(), 0, 1));
    EXPECT_FALSE(hasher.add(directory.path().string(), 0, 3));
    EXPECT_EQ(hasher.activeCount(), 0u);
}

// A file cut short while it is being hashed fails instead of hashing the
// bytes that remain; the file beside it is unaffected.
TEST(LaneFileHasher, FileThatEndsEarlyFails) {
    TempDirectory directory;
    const Bytes cut = patternBytes(500000, 3);
    const Bytes kept = patternBytes(500000, 4);
    const std::string cutPath = (directory / "cut").string();
    testing::writeFileBytes(cutPath, cut);
    testing::writeFileBytes((directory / "kept").string(), kept);

    LaneFileHasher hasher;
    ASSERT_TRUE(hasher.add(cutPath, 0, 0));
    ASSERT_TRUE(hasher.add((directory / "kept").string(), 0, 1));
    std::vector<LaneFileHasher::Finished> finished;
    hasher.step(finished);
    ASSERT_TRUE(finished.empty());
    double share = 0;
    hasher.forEachActive([&](std::size_t tag, double s) {
        if (tag == 0) share = s;
    });
    EXPECT_GT(share, 0.0);
    EXPECT_LT(share, 1.0);
    ASSERT_EQ(::truncate(cutPath.c_str(), 100000), 0);

    const auto results = drain(hasher);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results.at(0).hashed);
    EXPECT_TRUE(results.at(1).hashed);
    EXPECT_EQ(results.at(1).digest, md5Of(kept.data(), kept.size()));
}

} // namespace
} // namespace vorlan
