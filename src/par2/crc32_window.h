// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

namespace vorlan {

// The CRC-32 of crc32Update (par/crc32.h) extended without touching data.

// The CRC of a message followed by `zeros` zero bytes, from the CRC of the
// message alone, in about 32 * log2(zeros) steps.
std::uint32_t crc32AppendZeros(std::uint32_t crc, std::uint64_t zeros);

// The CRC of a window of fixed size moved over data one byte at a time: the
// byte leaving at the front is taken out by a table, the one entering at the
// end is added, so a move costs the same whatever the window's size.
class RollingCrc32 {
public:
    explicit RollingCrc32(std::uint64_t windowSize);

    // The CRC of the window one byte further on, from `crc` of the current
    // window whose first byte is `leaving`.
    std::uint32_t roll(std::uint32_t crc, std::uint8_t leaving, std::uint8_t entering) const {
        const std::uint32_t reg = ~crc;
        const std::uint32_t moved = (reg >> 8) ^ byteTable_[(reg ^ entering) & 0xFF];
        return ~moved ^ leavingTable_[leaving];
    }

private:
    std::array<std::uint32_t, 256> byteTable_{};
    std::array<std::uint32_t, 256> leavingTable_{};
};

} // namespace vorlan
