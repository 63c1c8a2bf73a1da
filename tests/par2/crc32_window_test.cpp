// SPDX-License-Identifier: MIT
// The CRC-32 extensions against crc32Update computed over the whole data.

#include <gtest/gtest.h>

#include "hash/crc32.h"
#include "par2/crc32_window.h"
#include "support/par_fixture.h"

namespace vorlan {
namespace {

using testing::Bytes;
using testing::patternBytes;

// Holds two shortcuts to the plain CRC-32: adding a run of zeros to a finished value, and sliding
// a window of fixed size along by one byte. In both tests crc32Update over the same bytes gives
// the expected value.
TEST(Crc32Window, AppendingZerosMatchesHashingThem) {
    const Bytes data = patternBytes(37, 1);
    for (const std::size_t zeros : {0u, 1u, 3u, 64u, 1000u, 65536u}) {
        Bytes padded = data;
        padded.resize(data.size() + zeros, 0);
        EXPECT_EQ(crc32AppendZeros(crc32Update(0, data.data(), data.size()), zeros),
                  crc32Update(0, padded.data(), padded.size()))
            << zeros << " zeros";
    }
    // Starting from 0, the value of no data, the zeros must still change the result.
    const Bytes zeros(100, 0);
    EXPECT_EQ(crc32AppendZeros(0, 100), crc32Update(0, zeros.data(), zeros.size()));
}

TEST(Crc32Window, RollingEqualsTheWindowHashedAfresh) {
    const Bytes data = patternBytes(3000, 2);
    for (const std::size_t window : {1u, 4u, 5u, 64u, 1024u, 2999u}) {
        const RollingCrc32 rolling(window);
        std::uint32_t crc = crc32Update(0, data.data(), window);
        // Each roll starts from the value before it, so an error would carry on; ASSERT stops at
        // the first. Window 2999 of 3000 bytes allows one roll.
        for (std::size_t start = 1; start + window <= data.size(); ++start) {
            crc = rolling.roll(crc, data[start - 1], data[start + window - 1]);
            ASSERT_EQ(crc, crc32Update(0, data.data() + start, window))
                << "window " << window << " at " << start;
        }
    }
}

} // namespace
} // namespace vorlan
