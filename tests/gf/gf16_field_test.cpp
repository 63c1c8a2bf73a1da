// SPDX-License-Identifier: MIT
#include "gf/gf16_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>

namespace vorlan {
namespace {

// Shift-and-add multiplication reduced by the polynomial: independent of the
// log tables under test.
std::uint16_t slowMultiply(std::uint16_t a, std::uint16_t b) {
    // Two 16-bit factors give a carry-less product of at most 31 bits, so it fits before
    // reduction.
    std::uint32_t product = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if ((b >> bit) & 1u) {
            product ^= static_cast<std::uint32_t>(a) << bit;
        }
    }
    // Going from the top down matters: cancelling one bit can set lower ones that are still above
    // bit 15, and those are met later in the loop.
    for (int bit = 31; bit >= 16; --bit) {
        if ((product >> bit) & 1u) {
            product ^= kGf16Polynomial << (bit - 16);
        }
    }
    return static_cast<std::uint16_t>(product);
}

TEST(Gf16FieldTest, MultiplicationMatchesPolynomialArithmetic) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 20000; ++trial) {
        const auto a = static_cast<std::uint16_t>(random());
        const auto b = static_cast<std::uint16_t>(random());
        ASSERT_EQ(gf16Multiply(a, b), slowMultiply(a, b)) << a << " * " << b;
    }
    EXPECT_EQ(gf16Multiply(0x8000, 2), 0x100B);  // x^16 reduces to x^12 + x^3 + x + 1
}

TEST(Gf16FieldTest, FieldAxiomsHoldOnRandomElements) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 20000; ++trial) {
        const auto a = static_cast<std::uint16_t>(random());
        const auto b = static_cast<std::uint16_t>(random());
        const auto c = static_cast<std::uint16_t>(random());
        ASSERT_EQ(gf16Multiply(a, b), gf16Multiply(b, a));
        ASSERT_EQ(gf16Multiply(gf16Multiply(a, b), c), gf16Multiply(a, gf16Multiply(b, c)));
        // Addition in the field is XOR, so this is the distributive law.
        ASSERT_EQ(gf16Multiply(a, static_cast<std::uint16_t>(b ^ c)),
                  gf16Multiply(a, b) ^ gf16Multiply(a, c));
        ASSERT_EQ(gf16Multiply(a, 1), a);
        ASSERT_EQ(gf16Multiply(a, 0), 0);
        if (a != 0) {
            ASSERT_EQ(gf16Multiply(a, gf16Inverse(a)), 1) << a;
        }
        if (b != 0) {
            ASSERT_EQ(gf16Multiply(gf16Divide(a, b), b), a) << a << " / " << b;
        }
    }
    // Zero has no inverse, so the loop skips it; these two lines fix the result as 0 instead of an
    // error.
    EXPECT_EQ(gf16Divide(7, 0), 0);
    EXPECT_EQ(gf16Inverse(0), 0);
}

TEST(Gf16FieldTest, PowersAgreeWithRepeatedMultiplication) {
    std::mt19937 random(3);
    for (int trial = 0; trial < 200; ++trial) {
        const auto base = static_cast<std::uint16_t>(random());
        std::uint16_t expected = 1;
        for (std::uint32_t exponent = 0; exponent < 40; ++exponent) {
            ASSERT_EQ(gf16Power(base, exponent), expected) << base << "^" << exponent;
            expected = gf16Multiply(expected, base);
        }
        // A nonzero element to the power 65535 is 1, so the exponent 196607 counts as 2.
        ASSERT_EQ(gf16Power(base, 65535u * 3 + 2), gf16Power(base, 2)) << base;
    }
    // Here 0 to the power 0 is 1, unlike GaloisField::power, which gives 0.
    EXPECT_EQ(gf16Power(0, 0), 1);
    EXPECT_EQ(gf16Power(0, 5), 0);
    // 0xFFFFFFFF is 65535 * 65537, so the largest exponent reduces to 0 and both sides are 1.
    EXPECT_EQ(gf16Power(2, 0xFFFFFFFFu), gf16Power(2, 0xFFFFFFFFu % 65535));
}

TEST(Gf16FieldTest, InputConstantsFollowTheFormatsRule) {
    const std::vector<std::uint16_t> first = par2InputConstants(11);
    // These are powers of 2 whose exponents share no factor with 65535: 1, 2, 4, 7, 8, 11, 13, 14,
    // 16, 19, 22. Exponent 17 is passed over because 17 divides 65535.
    const std::vector<std::uint16_t> expected{2,    4,    16,    128,  256,  2048,
                                              8192, 16384, 4107, 32856, 17132};
    EXPECT_EQ(first, expected);

    const std::vector<std::uint16_t> all = par2InputConstants(kPar2MaxInputSlices);
    ASSERT_EQ(all.size(), kPar2MaxInputSlices);
    // A set drops duplicates, so equal sizes mean that no two slices share a constant.
    EXPECT_EQ(std::set<std::uint16_t>(all.begin(), all.end()).size(), all.size());
    for (std::uint16_t constant : all) {
        // Order 65535 = 3 * 5 * 17 * 257: no smaller power returns to 1.
        for (std::uint32_t prime : {3u, 5u, 17u, 257u}) {
            // An order below 65535 would divide 65535 / p for one of these primes, so four powers
            // (21845, 13107, 3855 and 255) are enough to rule it out.
            ASSERT_NE(gf16Power(constant, 65535 / prime), 1) << constant;
        }
    }
    EXPECT_TRUE(par2InputConstants(0).empty());
    // One constant too many is refused with an exception, not cut to the limit.
    EXPECT_THROW(par2InputConstants(kPar2MaxInputSlices + 1), std::length_error);
}

} // namespace
} // namespace vorlan
