// SPDX-License-Identifier: MIT
#include "gf/galois_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlan {
namespace {

// Checks Galois field arithmetic at several bit depths against known values and against a product
// computed without tables. Tests get their field from readyField(), since the log and antilog
// tables exist only after setUp() has succeeded. The tables are examined directly as well as
// through multiply, divide and power, and the byte-wide multiply table is compared with multiply
// itself. Refused depths and a repeated setUp() cover the field's life outside the ordinary path.
GaloisField readyField(std::uint32_t bitDepth = 8) {
    GaloisField field(bitDepth);
    std::string error;
    EXPECT_TRUE(field.setUp(error)) << error;
    return field;
}

// Shift-and-add product modulo the field polynomial, independent of the tables.
std::uint32_t referenceProduct(std::uint32_t a, std::uint32_t b, std::uint32_t bitDepth,
                               std::uint32_t polynomial) {
    // Each round doubles a and adds it where b has a bit. The polynomial includes its top bit, so
    // the XOR also clears the overflow: for 0x80 * 2, a becomes 0x100, then 0x100 ^ 0x11D = 0x1D,
    // which is the product.
    std::uint32_t product = 0;
    while (b != 0) {
        if (b & 1) {
            product ^= a;
        }
        b >>= 1;
        a <<= 1;
        if (a >> bitDepth) {
            a ^= polynomial;
        }
    }
    return product;
}

TEST(GaloisFieldTest, KnownValuesOfTheByteField) {
    const GaloisField field = readyField();
    enum class Op { Multiply, Divide, Power };
    struct Case {
        Op op;
        std::uint32_t a, b, expected;
    };
    // Zero has fixed answers here: dividing by it gives 0, and 0 to the power 0 is 0, not 1. 0x8E
    // is the inverse of 2, so it is also 2^254, because 2^255 is 1.
    const Case cases[] = {
        {Op::Multiply, 2, 0x80, 0x1D}, {Op::Multiply, 3, 3, 5},     {Op::Multiply, 0x8E, 2, 1},
        {Op::Multiply, 0, 0, 0},       {Op::Multiply, 0xFF, 0, 0},  {Op::Divide, 1, 2, 0x8E},
        {Op::Divide, 0x1D, 0x80, 2},   {Op::Divide, 7, 0, 0},       {Op::Divide, 0, 7, 0},
        {Op::Divide, 0, 0, 0},         {Op::Power, 2, 8, 0x1D},     {Op::Power, 3, 2, 5},
        {Op::Power, 0, 0, 0},          {Op::Power, 0, 5, 0},        {Op::Power, 1, 200, 1},
        {Op::Power, 0x8E, 0, 1},       {Op::Power, 2, 255, 1},      {Op::Power, 2, 254, 0x8E},
    };
    for (const Case& c : cases) {
        std::uint32_t actual = 0;
        switch (c.op) {
        case Op::Multiply: actual = field.multiply(c.a, c.b); break;
        case Op::Divide: actual = field.divide(c.a, c.b); break;
        case Op::Power: actual = field.power(c.a, c.b); break;
        }
        EXPECT_EQ(actual, c.expected) << "op " << static_cast<int>(c.op) << " a " << c.a << " b "
                                      << c.b;
    }
}

TEST(GaloisFieldTest, ByteFieldTablesStartAsDocumented) {
    const GaloisField field = readyField();
    const auto& antilog = field.antilogTable();
    ASSERT_EQ(antilog.size(), 512u);
    ASSERT_EQ(field.logTable().size(), 256u);
    // The entries double until 128, whose double 0x100 leaves the byte and is reduced by 0x11D to
    // 0x1D.
    const std::uint32_t start[] = {1, 2, 4, 8, 16, 32, 64, 128, 0x1D, 0x3A};
    for (std::uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(antilog[i], start[i]);
    }
    EXPECT_EQ(antilog[254], 0x8Eu);
    EXPECT_EQ(antilog[255], 1u);
    EXPECT_EQ(field.logTable()[0], 0u);
    // Zero has no logarithm, yet its entry equals that of 1. A product or quotient therefore has
    // to test for zero operands before it trusts the logs.
    EXPECT_EQ(field.logTable()[1], 0u);
}

TEST(GaloisFieldTest, EveryDepthMatchesShiftAndAddArithmetic) {
    struct Depth {
        std::uint32_t bits, polynomial, step;
    };
    // Depths 4 and 8 are tested with all pairs. At 16 bits that would be 2^32 pairs, so steps of
    // 251 and 4093 sample 262 * 17 of them.
    for (const Depth depth : {Depth{4, 0x13, 1}, Depth{8, 0x11D, 1}, Depth{16, 0x1100B, 251}}) {
        SCOPED_TRACE(depth.bits);
        const GaloisField field = readyField(depth.bits);
        // This is both the largest element and the number of nonzero ones, hence the period of the
        // powers of 2.
        const std::uint32_t max = (1u << depth.bits) - 1;
        // 2 generates the field: its powers reach every nonzero element once,
        // and the second copy of the antilog table repeats the first.
        std::vector<bool> seen(max + 1, false);
        for (std::uint32_t i = 0; i < max; ++i) {
            const std::uint32_t x = field.antilogTable()[i];
            ASSERT_TRUE(x != 0 && !seen[x]) << i;
            seen[x] = true;
            EXPECT_EQ(field.logTable()[x], i);
            // The sum of two logs is at most 2 * max - 2, so with the second copy it can index the
            // table without a modulo.
            EXPECT_EQ(field.antilogTable()[max + i], x);
        }
        for (std::uint32_t a = 0; a <= max; a += depth.step) {
            for (std::uint32_t b = 0; b <= max; b += (depth.step == 1 ? 1 : 4093)) {
                const std::uint32_t product = field.multiply(a, b);
                ASSERT_EQ(product, referenceProduct(a, b, depth.bits, depth.polynomial))
                    << a << " * " << b;
                EXPECT_EQ(field.divide(product, b), b == 0 ? 0 : a);
                EXPECT_EQ(field.add(a, b), a ^ b);
                EXPECT_EQ(field.subtract(a, b), field.add(a, b));
            }
            EXPECT_EQ(field.divide(a, a), a == 0 ? 0u : 1u);
            EXPECT_EQ(field.power(a, 0), a == 0 ? 0u : 1u);
            EXPECT_EQ(field.power(a, 3), field.multiply(a, field.multiply(a, a)));
        }
    }
}

TEST(GaloisFieldTest, MultiplyTableIsTheProductOfEveryByte) {
    const GaloisField field = readyField();
    std::uint8_t table[256];
    for (std::uint32_t factor = 0; factor < 256; ++factor) {
        field.buildMultiplyTable(table, factor);
        std::vector<bool> seen(256, false);
        for (std::uint32_t x = 0; x < 256; ++x) {
            ASSERT_EQ(table[x], field.multiply(x, factor)) << factor << " * " << x;
            seen[table[x]] = true;
        }
        // A nonzero factor can be undone by division, so its 256 products are all different;
        // factor 0 sends each byte to 0.
        if (factor != 0) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256) << "not a permutation";
        }
    }
    field.buildMultiplyTable(table, 1);
    for (std::uint32_t x = 0; x < 256; ++x) {
        EXPECT_EQ(table[x], x);
    }
}

TEST(GaloisFieldTest, RefusedDepthsReportTheMessageAndBuildNothing) {
    for (std::uint32_t depth : {0u, 7u, 12u, 32u, 64u}) {
        GaloisField field(depth);
        std::string error;
        EXPECT_FALSE(field.setUp(error)) << depth;
        EXPECT_EQ(error, "Invalid bit depth, must be 8, 16 or 32");
        EXPECT_FALSE(field.ready());
        EXPECT_TRUE(field.logTable().empty());
        EXPECT_TRUE(field.antilogTable().empty());
    }
}

TEST(GaloisFieldTest, SettingUpAgainGivesIdenticalTables) {
    GaloisField field = readyField(16);
    // Plain auto copies the tables. A reference would compare the rebuilt tables with themselves.
    const auto log = field.logTable();
    const auto antilog = field.antilogTable();
    // The old text shows that a successful setUp() clears the message.
    std::string error = "stale";
    ASSERT_TRUE(field.setUp(error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(field.logTable(), log);
    EXPECT_EQ(field.antilogTable(), antilog);
}

} // namespace
} // namespace vorlan
