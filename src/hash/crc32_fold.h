// SPDX-License-Identifier: MIT
#pragma once

// Carry-less multiply folding, shared by the PCLMULQDQ and VPCLMULQDQ files
// (included by each with its own flags; everything here has internal
// linkage).
//
// A 128-bit block loaded from the message holds a polynomial over GF(2) in
// reflected order: bit i of the block is the coefficient of x^(127 - i)
// relative to the block's end, its first 64-bit half (A) the higher powers.
// CRC-32 needs the message polynomial only modulo P (0x104C11DB7), so a
// block D bits before another can be folded into it:
//   (A x^64 + B) x^D = A (x^(64+D) mod P) + B (x^D mod P),
// two carry-less products of degree below 96 that land within the later
// block. PCLMULQDQ of two reflected 64-bit halves gives their product times
// x in the 128-bit frame, hence the constants are of x^(64+D-1) and x^(D-1);
// a constant of degree below 32 sits in the upper 32 bits of its half.
// After folding, the CRC register is the remainder of the last block times
// x^32, which is what the table code computes when it runs over those 16
// bytes from a zero register; the bytes after the last whole block follow.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "hash/crc32_variants.h"

namespace vorlan {
namespace {

constexpr std::uint64_t kCrc32Polynomial = 0x104C11DB7;  // x^32 + ... + 1, normal order

// x^exponent mod P in normal bit order (bit d is the coefficient of x^d).
constexpr std::uint32_t xPowerModP(unsigned exponent) {
    std::uint64_t value = 1;
    for (unsigned i = 0; i < exponent; ++i) {
        value <<= 1;
        if ((value >> 32) & 1u) {
            value ^= kCrc32Polynomial;
        }
    }
    return static_cast<std::uint32_t>(value);
}

// The 64-bit operand for a product with x^exponent mod P (see above).
constexpr std::uint64_t foldConstant(unsigned exponent) {
    const std::uint32_t value = xPowerModP(exponent - 1);
    std::uint32_t reflected = 0;
    for (int bit = 0; bit < 32; ++bit) {
        reflected |= ((value >> bit) & 1u) << (31 - bit);
    }
    return static_cast<std::uint64_t>(reflected) << 32;
}

// The two constants folding a 128-bit block `Bits` forward: its first half
// by x^(64+Bits), its second by x^Bits.
template <unsigned Bits>
struct FoldBy {
    static constexpr long long kFirst = static_cast<long long>(foldConstant(64 + Bits));
    static constexpr long long kSecond = static_cast<long long>(foldConstant(Bits));
};

template <unsigned Bits>
__m128i foldConstants128() {
    return _mm_set_epi64x(FoldBy<Bits>::kSecond, FoldBy<Bits>::kFirst);
}

inline __m128i fold128(__m128i block, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x00),
                         _mm_clmulepi64_si128(block, constants, 0x11));
}

// Folds `block` (the message up to `data`, reduced) over the whole 16-byte
// blocks from `data`, then finishes with the table code. `size` counts the
// bytes from `data`.
inline std::uint32_t finishFolding(__m128i block, const std::uint8_t* data, std::size_t size) {
    const __m128i by128 = foldConstants128<128>();
    while (size >= 16) {
        block = _mm_xor_si128(fold128(block, by128),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(data)));
        data += 16;
        size -= 16;
    }
    alignas(16) std::uint8_t last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), block);
    // From a zero register (an inverted 0xFFFFFFFF going in).
    const std::uint32_t crc = portableCrc32Update(0xFFFFFFFFu, last, 16);
    return portableCrc32Update(crc, data, size);
}

// The first block with the running CRC register added to its first 32 bits,
// which is how the register's value enters the message polynomial.
inline __m128i firstBlock(std::uint32_t crc, const std::uint8_t* data) {
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)),
                         _mm_cvtsi32_si128(static_cast<int>(~crc)));
}

} // namespace
} // namespace vorlan
