// SPDX-License-Identifier: MIT
#include "gf/gf_kernel_tables.h"

#include <array>

namespace vorlan {

namespace {

// Computes logarithm and power tables of the field at compile time, so that a product becomes a
// sum of two logarithms and one lookup. The builders turn such products into the forms the kernels
// use: a full byte table, two nibble tables or a bit matrix.
struct LogTables {
    std::array<std::uint8_t, 256> log{};
    std::array<std::uint8_t, 512> exp{};
};

constexpr LogTables makeLogTables() {
    LogTables tables;
    unsigned x = 1;
    for (unsigned i = 0; i < 255; ++i) {
        tables.log[x] = static_cast<std::uint8_t>(i);
        tables.exp[i] = static_cast<std::uint8_t>(x);
        // The second copy of the powers saves a reduction modulo 255: two logarithms sum to at
        // most 254 + 254 = 508, still a filled entry.
        tables.exp[i + 255] = static_cast<std::uint8_t>(x);
        x <<= 1;
        if (x > 255) {
            // Doubling 0x80 gives 0x100, which reduces to 0x1D.
            x ^= 0x11D;
        }
    }
    return tables;
}

constexpr LogTables kTables = makeLogTables();

} // namespace

std::uint8_t gfProduct(std::uint8_t a, std::uint8_t b) {
    // Zero has no logarithm; log[0] merely keeps its initial 0, which would make it act as 1.
    if (a == 0 || b == 0) {
        return 0;
    }
    return kTables.exp[kTables.log[a] + kTables.log[b]];
}

void buildProductTable(std::uint8_t table[256], std::uint8_t coefficient) {
    table[0] = 0;
    if (coefficient == 0) {
        for (int x = 1; x < 256; ++x) {
            table[x] = 0;
        }
        return;
    }
    const unsigned coefficientLog = kTables.log[coefficient];
    for (int x = 1; x < 256; ++x) {
        table[x] = kTables.exp[kTables.log[x] + coefficientLog];
    }
}

void buildNibbleTables(std::uint8_t low[16], std::uint8_t high[16], std::uint8_t coefficient) {
    for (unsigned i = 0; i < 16; ++i) {
        low[i] = gfProduct(coefficient, static_cast<std::uint8_t>(i));
        high[i] = gfProduct(coefficient, static_cast<std::uint8_t>(i << 4));
    }
}

std::uint64_t buildAffineMatrix(std::uint8_t coefficient) {
    // Multiplication by a constant is linear over GF(2): input bit j
    // contributes coefficient * 2^j, so output bit i gathers the inputs j
    // whose product has bit i set.
    std::uint8_t columns[8];
    for (unsigned j = 0; j < 8; ++j) {
        columns[j] = gfProduct(coefficient, static_cast<std::uint8_t>(1u << j));
    }
    std::uint64_t matrix = 0;
    for (unsigned i = 0; i < 8; ++i) {
        std::uint64_t row = 0;
        for (unsigned j = 0; j < 8; ++j) {
            row |= static_cast<std::uint64_t>((columns[j] >> i) & 1u) << j;
        }
        // Coefficient 1 gives row i = 1 << i, and so the matrix 0x0102040810204080.
        matrix |= row << (8 * (7 - i));
    }
    return matrix;
}

} // namespace vorlan
