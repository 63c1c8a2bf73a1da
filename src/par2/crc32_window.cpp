// SPDX-License-Identifier: MIT
#include "par2/crc32_window.h"

#include "hash/crc32.h"

namespace vorlan {
namespace {

// CRC registers are polynomials over GF(2) with the x^0 coefficient in the
// top bit (the reflected form); products are taken modulo the CRC-32
// polynomial, whose reflected form is 0xEDB88320.
constexpr std::uint32_t kPolynomial = 0xEDB88320u;
constexpr std::uint32_t kOne = 0x80000000u;  // x^0

std::uint32_t multiplyModulo(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t bit = kOne; bit != 0; bit >>= 1) {
        if ((a & bit) != 0) product ^= b;
        b = (b & 1) != 0 ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// x^(8 * count) modulo the polynomial: appending `count` zero bytes
// multiplies the register by it.
std::uint32_t zeroBytesFactor(std::uint64_t count) {
    std::uint32_t factor = kOne;
    std::uint32_t square = 0x00800000u;  // x^8, for one byte
    while (count != 0) {
        if ((count & 1) != 0) factor = multiplyModulo(factor, square);
        square = multiplyModulo(square, square);
        count >>= 1;
    }
    return factor;
}

} // namespace

std::uint32_t crc32AppendZeros(std::uint32_t crc, std::uint64_t zeros) {
    return ~multiplyModulo(~crc, zeroBytesFactor(zeros));
}

RollingCrc32::RollingCrc32(std::uint64_t windowSize) {
    const std::uint8_t zero = 0;
    for (std::uint32_t i = 0; i < 256; ++i) {
        // One zero byte through a register holding i: the table entry itself.
        byteTable_[i] = ~crc32Update(~i, &zero, 1);
    }
    // Dropping the front byte b of a window of W bytes: the CRC changes by
    // crc(b followed by W zeros) ^ crc(W zeros), whatever the other bytes.
    const std::uint32_t zerosOnly = crc32AppendZeros(0, windowSize);
    for (std::uint32_t b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        leavingTable_[b] = crc32AppendZeros(crc32Update(0, &byte, 1), windowSize) ^ zerosOnly;
    }
}

} // namespace vorlan
