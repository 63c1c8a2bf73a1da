// SPDX-License-Identifier: MIT
#include "gf/galois_field.h"

#include <new>
#include <utility>

namespace vorlan {

namespace {

constexpr const char* kInvalidBitDepthMessage = "Invalid bit depth, must be 8, 16 or 32";

// The value combined with a doubled element that overflows the field. Depths
// 32 and 64 have polynomials too (0x400007 and 0x1B), but their tables would
// hold 2^32 and 2^64 entries and cannot be built, so they are refused here
// along with every other depth.
bool polynomialFor(std::uint32_t bitDepth, std::uint32_t& polynomial) {
    switch (bitDepth) {
    case 4:
        polynomial = 0x13;
        return true;
    case 8:
        polynomial = 0x11D;
        return true;
    case 16:
        polynomial = 0x1100B;
        return true;
    default:
        return false;
    }
}

} // namespace

GaloisField::GaloisField(std::uint32_t bitDepth) : bitDepth_(bitDepth) {}

bool GaloisField::setUp(std::string& error) {
    error.clear();
    std::uint32_t polynomial = 0;
    if (!polynomialFor(bitDepth_, polynomial)) {
        error = kInvalidBitDepthMessage;
        return false;
    }
    const std::uint32_t size = 1u << bitDepth_;
    const std::uint32_t max = size - 1;

    // Built aside and swapped in, so a failed allocation leaves the old tables.
    std::vector<std::uint32_t> logTable;
    std::vector<std::uint32_t> antilogTable;
    try {
        logTable.assign(size, 0);
        antilogTable.assign(2 * static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }

    // The antilog table is stored twice over so that the sum of two
    // logarithms indexes it without reduction.
    std::uint32_t x = 1;
    for (std::uint32_t i = 0; i < max; ++i) {
        logTable[x] = i;
        antilogTable[i] = x;
        antilogTable[max + i] = x;
        x <<= 1;
        if (x > max) {
            x ^= polynomial;
        }
    }
    antilogTable[max] = antilogTable[0];

    logTable_ = std::move(logTable);
    antilogTable_ = std::move(antilogTable);
    return true;
}

std::uint32_t GaloisField::add(std::uint32_t a, std::uint32_t b) const { return a ^ b; }

std::uint32_t GaloisField::subtract(std::uint32_t a, std::uint32_t b) const { return add(a, b); }

std::uint32_t GaloisField::multiply(std::uint32_t a, std::uint32_t b) const {
    if (a == 0 || b == 0) {
        return 0;
    }
    const std::uint32_t max = (1u << bitDepth_) - 1;
    std::uint32_t sum = logTable_[a] + logTable_[b];
    if (sum > max) {
        sum -= max;
    }
    return antilogTable_[sum];
}

std::uint32_t GaloisField::divide(std::uint32_t a, std::uint32_t b) const {
    // Division by zero yields 0: the recovery matrix elimination relies on it
    // to turn a row without pivot into a zero row.
    if (a == 0 || b == 0) {
        return 0;
    }
    const std::int64_t max = (std::int64_t{1} << bitDepth_) - 1;
    std::int64_t difference = std::int64_t{logTable_[a]} - std::int64_t{logTable_[b]};
    if (difference < 0) {
        difference += max;
    }
    return antilogTable_[static_cast<std::size_t>(difference)];
}

std::uint32_t GaloisField::power(std::uint32_t base, std::uint32_t exponent) const {
    if (base == 0) {
        return 0;
    }
    const std::uint32_t max = (1u << bitDepth_) - 1;
    // The product is formed in 32 bits; the exponents in use (volume numbers
    // less one) keep it far from wrapping.
    return antilogTable_[(logTable_[base] * exponent) % max];
}

void GaloisField::buildMultiplyTable(std::uint8_t table[256], std::uint32_t factor) const {
    // The log table holds 0 for both 0 and 1, so factor 0 would come out as
    // the identity; its products are all 0. The table is defined for bytes
    // as elements (w = 8); other depths, or no tables yet, give zeros rather
    // than reading past the tables.
    if (factor == 0 || bitDepth_ != 8 || !ready()) {
        for (int x = 0; x < 256; ++x) {
            table[x] = 0;
        }
        return;
    }
    const std::uint32_t factorLog = logTable_[factor];
    for (std::uint32_t x = 255; x >= 1; --x) {
        table[x] = static_cast<std::uint8_t>(antilogTable_[logTable_[x] + factorLog] & 0xFF);
    }
    table[0] = 0;
}

} // namespace vorlan
