// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace vorlan {

// Tables the GF(2^16) kernels build for one coefficient c. Multiplication by
// c is linear over GF(2), so the product of a word is the exclusive or of the
// products of its parts.

// basis[k] = c * 2^k, k < 16: the image of each bit of a word.
void buildGf16Basis(std::uint16_t basis[16], std::uint16_t c);

// low[b] = c * b and high[b] = c * (b << 8) for every byte b: the product of
// a word is low[its low byte] ^ high[its high byte].
void buildGf16SplitTables(std::uint16_t low[256], std::uint16_t high[256], std::uint16_t c);

// nibble[k][n] = c * (n << 4k) for k < 4 and every nibble n: the product of
// a word is the exclusive or over its four nibbles.
void buildGf16NibbleTables(std::uint16_t nibble[4][16], std::uint16_t c);

} // namespace vorlan
