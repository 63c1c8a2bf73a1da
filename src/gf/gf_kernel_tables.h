// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace vorlan {

// Coefficient tables shared by the block kernels, GF(2^8) with the
// polynomial 0x11D. They are built here, in code compiled for the baseline
// instruction set, so that the kernel files compiled with wider instruction
// sets share no inline code with the rest of the program.

// gfProduct(a, b) = a * b in the field.
std::uint8_t gfProduct(std::uint8_t a, std::uint8_t b);

// table[x] = coefficient * x for every byte x.
void buildProductTable(std::uint8_t table[256], std::uint8_t coefficient);

// low[i] = coefficient * i and high[i] = coefficient * (i << 4) for i < 16:
// the product of a byte x is low[x & 15] ^ high[x >> 4].
void buildNibbleTables(std::uint8_t low[16], std::uint8_t high[16], std::uint8_t coefficient);

// The 8x8 bit matrix of multiplication by `coefficient` in the layout of the
// affine byte transform (byte 7 - i of the result selects the input bits that
// make output bit i).
std::uint64_t buildAffineMatrix(std::uint8_t coefficient);

} // namespace vorlan
