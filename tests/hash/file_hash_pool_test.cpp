// SPDX-License-Identifier: MIT
#include "hash/file_hash_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hash/md5_lanes.h"
#include "support/par_fixture.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using testing::Bytes;
using testing::patternBytes;
using testing::TempDirectory;

// More files than two workers have lanes, of sizes around the lanes' 64 KiB
// block, with paths that cannot be hashed among them: every result is the
// scalar MD5 of the whole file or names why it failed, whichever order the
// caller waits in, and whatever the worker count.
TEST(FileHashPool, HashesEveryFileWholeOrSaysWhyNot) {
    TempDirectory directory;
    std::vector<std::string> paths;
    std::vector<Bytes> contents;
    const std::size_t sizes[] = {1, 63, 64, 65535, 65536, 65537, 200000, 3 * 65536 + 5};
    for (std::size_t i = 0; i < 2 * kMd5Lanes + 3; ++i) {
        contents.push_back(patternBytes(sizes[i % std::size(sizes)] + i, static_cast<std::uint32_t>(i)));
        paths.push_back((directory / ("f" + std::to_string(i))).string());
        testing::writeFileBytes(paths.back(), contents.back());
    }
    const std::size_t missing = paths.size();
    paths.push_back((directory / "missing").string());
    const std::size_t empty = paths.size();
    paths.push_back((directory / "empty").string());
    testing::writeFileBytes(paths.back(), {});
    const std::size_t folder = paths.size();
    paths.push_back(directory.path().string());

    for (const unsigned workers : {1u, 2u, 3u}) {
        SCOPED_TRACE(workers);
        FileHashPool pool(paths, workers);
        for (std::size_t j = 0; j < paths.size(); ++j) {
            const std::size_t k = paths.size() - 1 - j;  // last first: waits out of order
            const FileHashPool::Result& result = pool.wait(k);
            if (k == missing || k == empty || k == folder) {
                EXPECT_FALSE(result.hashed) << k;
                EXPECT_FALSE(result.failure.empty()) << k;
            } else {
                ASSERT_TRUE(result.hashed) << k << ": " << result.failure;
                EXPECT_EQ(result.digest, md5Of(contents[k].data(), contents[k].size())) << k;
            }
        }
    }
}

// A pool dropped before its files are waited for stops and joins.
TEST(FileHashPool, StopsWhenDroppedEarly) {
    TempDirectory directory;
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back((directory / std::to_string(i)).string());
        testing::writeFileBytes(paths.back(), patternBytes(1 << 20, static_cast<std::uint32_t>(i)));
    }
    FileHashPool pool(paths, 2);
    const FileHashPool::Result& first = pool.wait(0);
    EXPECT_TRUE(first.hashed);
}

} // namespace
} // namespace vorlan
