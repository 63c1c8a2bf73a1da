// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlan {

// The MD5 compression function of RFC 1321 applied to `blockCount`
// consecutive 64-byte groups at `blocks` (any alignment), updating `state`
// (A, B, C, D) in place.
void md5Compress(std::array<std::uint32_t, 4>& state, const std::uint8_t* blocks,
                 std::size_t blockCount);

} // namespace vorlan
