// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlan {

// GF(2^16) with the generator polynomial x^16 + x^12 + x^3 + x + 1 (0x1100B),
// the field of PAR 2.0 recovery data; element 2 (x) generates its
// multiplicative group of order 65535. Log and antilog tables are built once,
// on first use; every function is thread-safe. Addition is exclusive or.

inline constexpr std::uint32_t kGf16Polynomial = 0x1100B;
inline constexpr std::uint32_t kGf16Order = 65535;  // of the multiplicative group

std::uint16_t gf16Multiply(std::uint16_t a, std::uint16_t b);
// a / b; division by zero gives 0.
std::uint16_t gf16Divide(std::uint16_t a, std::uint16_t b);
// 1 / a; the inverse of zero is taken as 0.
std::uint16_t gf16Inverse(std::uint16_t a);
// base^exponent, with base^0 = 1 for every base (also 0) and 0^e = 0 for e > 0.
std::uint16_t gf16Power(std::uint16_t base, std::uint32_t exponent);

// The constants of the first `count` input slices of a PAR 2.0 recovery set,
// in slice order: 2^n for n = 1, 2, 3, ... skipping every n divisible by 3,
// 5, 17 or 257, so that each constant generates the whole multiplicative
// group. There are 32768 such constants; a larger count throws
// std::length_error (callers refuse sets of more slices first).
inline constexpr std::size_t kPar2MaxInputSlices = 32768;
std::vector<std::uint16_t> par2InputConstants(std::size_t count);

} // namespace vorlan
