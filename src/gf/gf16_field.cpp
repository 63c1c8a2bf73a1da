// SPDX-License-Identifier: MIT
#include "gf/gf16_field.h"

#include <stdexcept>

namespace vorlan {

namespace {

// Multiplies, divides and raises to powers in GF(2^16) by adding, subtracting or scaling
// logarithms, and lists the PAR 2.0 input constants. The first call that needs a look-up builds
// the shared tables through tables(), and later calls just read them. Zero has no logarithm, so
// each operation deals with zero operands before it touches the tables.
struct Tables {
    std::uint16_t log[65536];
    // Two periods, so a sum of two logarithms needs no reduction.
    std::uint16_t antilog[2 * kGf16Order];

    Tables() {
        std::uint32_t value = 1;
        for (std::uint32_t n = 0; n < kGf16Order; ++n) {
            antilog[n] = static_cast<std::uint16_t>(value);
            antilog[n + kGf16Order] = static_cast<std::uint16_t>(value);
            log[value] = static_cast<std::uint16_t>(n);
            value <<= 1;
            // Bit 16 set means the doubled value left the field; the exclusive or clears that bit,
            // as in 0x8000 -> 0x10000 -> 0x100B.
            if ((value & 0x10000u) != 0) {
                value ^= kGf16Polynomial;
            }
        }
        log[0] = 0;  // never read: zero is handled before any look-up
    }
};

const Tables& tables() {
    static const Tables* instance = new Tables();  // 384 KiB, kept for the process
    return *instance;
}

} // namespace

std::uint16_t gf16Multiply(std::uint16_t a, std::uint16_t b) {
    if (a == 0 || b == 0) {
        return 0;
    }
    const Tables& t = tables();
    return t.antilog[t.log[a] + t.log[b]];
}

std::uint16_t gf16Divide(std::uint16_t a, std::uint16_t b) {
    if (a == 0 || b == 0) {
        return 0;
    }
    const Tables& t = tables();
    // Adding the order first keeps the index positive: it runs from 1 to 131069, the last entry of
    // the table.
    return t.antilog[t.log[a] + kGf16Order - t.log[b]];
}

std::uint16_t gf16Inverse(std::uint16_t a) { return gf16Divide(1, a); }

std::uint16_t gf16Power(std::uint16_t base, std::uint32_t exponent) {
    if (exponent == 0) {
        return 1;
    }
    if (base == 0) {
        return 0;
    }
    const Tables& t = tables();
    // Formed in 64 bits because a logarithm up to 65534 times a 32-bit exponent overflows 32. For
    // base 2 and exponent 65536 the logarithm is 65536 % 65535 = 1, giving 2.
    const std::uint64_t log = static_cast<std::uint64_t>(t.log[base]) * exponent % kGf16Order;
    return t.antilog[log];
}

std::vector<std::uint16_t> par2InputConstants(std::size_t count) {
    if (count > kPar2MaxInputSlices) {
        throw std::length_error("more than 32768 input slices");
    }
    std::vector<std::uint16_t> constants;
    constants.reserve(count);
    const Tables& t = tables();
    // Accepts n = 1, 2, 4, 7, 8, giving 2, 4, 16, 128, 256. The limit on count ends the loop
    // before n can leave the table.
    for (std::uint32_t n = 1; constants.size() < count; ++n) {
        if (n % 3 != 0 && n % 5 != 0 && n % 17 != 0 && n % 257 != 0) {
            constants.push_back(t.antilog[n]);
        }
    }
    return constants;
}

} // namespace vorlan
