// SPDX-License-Identifier: MIT
#include "gf/gf16_kernel_tables.h"

#include "gf/gf16_field.h"

namespace vorlan {

namespace {

// table[v] for v < size from the images of its bits: each entry adds one
// bit's image to an entry already built.
void spanTable(std::uint16_t* table, unsigned size, const std::uint16_t* bitImages) {
    table[0] = 0;
    for (unsigned v = 1; v < size; ++v) {
        table[v] = static_cast<std::uint16_t>(table[v & (v - 1)] ^ bitImages[__builtin_ctz(v)]);
    }
}

} // namespace

void buildGf16Basis(std::uint16_t basis[16], std::uint16_t c) {
    std::uint32_t value = c;
    for (int k = 0; k < 16; ++k) {
        basis[k] = static_cast<std::uint16_t>(value);
        value <<= 1;
        if ((value & 0x10000u) != 0) {
            value ^= kGf16Polynomial;
        }
    }
}

void buildGf16SplitTables(std::uint16_t low[256], std::uint16_t high[256], std::uint16_t c) {
    std::uint16_t basis[16];
    buildGf16Basis(basis, c);
    spanTable(low, 256, basis);
    spanTable(high, 256, basis + 8);
}

void buildGf16NibbleTables(std::uint16_t nibble[4][16], std::uint16_t c) {
    std::uint16_t basis[16];
    buildGf16Basis(basis, c);
    for (int k = 0; k < 4; ++k) {
        spanTable(nibble[k], 16, basis + 4 * k);
    }
}

} // namespace vorlan
