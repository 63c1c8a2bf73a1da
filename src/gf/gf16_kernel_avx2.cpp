// SPDX-License-Identifier: MIT
// Nibble-shuffle kernel, 64 bytes (32 words) per step. The words are split
// into a vector of low bytes and one of high bytes (an in-lane shuffle and
// two 64-bit unpacks, once per source vector); each of the four nibbles of a
// word then indexes two 16-entry VPSHUFB tables, the low and the high byte of
// its product, and the eight look-ups add up to the product's two bytes,
// which byte unpacks put back in word order.
#include "gf/gf16_kernel_variants.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include "gf/gf16_kernel_tables.h"
#include "gf/gf16_kernel_tiled.h"

namespace vorlan {

namespace {

struct Avx2Ops {
    static constexpr std::size_t kWidth = 64;
    static constexpr std::size_t kGroup = 4;

    // tables[k] (k < 4): low bytes of the products of nibble k, tables[4 + k]
    // the high bytes; each 16-byte table repeated in both lanes.
    struct Coefficient {
        alignas(32) std::uint8_t tables[8][32];
    };
    // Eight tables do not fit in registers beside a group's other values:
    // they are loaded from L1 where they are used.
    using Table = const Coefficient*;
    struct Source {
        __m256i nibble[4];  // of the low bytes (low, high nibble), then of the high bytes
    };

    static void prepare(Coefficient& coefficient, std::uint16_t c) {
        std::uint16_t nibble[4][16];
        buildGf16NibbleTables(nibble, c);
        for (int k = 0; k < 4; ++k) {
            for (int n = 0; n < 16; ++n) {
                const auto low = static_cast<std::uint8_t>(nibble[k][n] & 0xFF);
                const auto high = static_cast<std::uint8_t>(nibble[k][n] >> 8);
                coefficient.tables[k][n] = coefficient.tables[k][n + 16] = low;
                coefficient.tables[4 + k][n] = coefficient.tables[4 + k][n + 16] = high;
            }
        }
    }
    static Table load(const Coefficient& coefficient) { return &coefficient; }
    static Source split(const std::uint8_t* in) {
        // Per lane: the 8 low bytes of its words, then their 8 high bytes.
        const __m256i gather = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13,
                                                15, 0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11,
                                                13, 15);
        const __m256i mask = _mm256_set1_epi8(0x0F);
        const __m256i a = _mm256_shuffle_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), gather);
        const __m256i b = _mm256_shuffle_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32)), gather);
        const __m256i lows = _mm256_unpacklo_epi64(a, b);
        const __m256i highs = _mm256_unpackhi_epi64(a, b);
        return {{_mm256_and_si256(lows, mask),
                 _mm256_and_si256(_mm256_srli_epi16(lows, 4), mask),
                 _mm256_and_si256(highs, mask),
                 _mm256_and_si256(_mm256_srli_epi16(highs, 4), mask)}};
    }
    static __m256i table(const Coefficient* coefficient, int k) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(coefficient->tables[k]));
    }
    static void accumulate(std::uint8_t* out, const Source& source, const Table& coefficient) {
        __m256i low = _mm256_shuffle_epi8(table(coefficient, 0), source.nibble[0]);
        __m256i high = _mm256_shuffle_epi8(table(coefficient, 4), source.nibble[0]);
        for (int k = 1; k < 4; ++k) {
            low = _mm256_xor_si256(low, _mm256_shuffle_epi8(table(coefficient, k), source.nibble[k]));
            high = _mm256_xor_si256(
                high, _mm256_shuffle_epi8(table(coefficient, 4 + k), source.nibble[k]));
        }
        __m256i* first = reinterpret_cast<__m256i*>(out);
        __m256i* second = reinterpret_cast<__m256i*>(out + 32);
        _mm256_storeu_si256(first, _mm256_xor_si256(_mm256_loadu_si256(first),
                                                    _mm256_unpacklo_epi8(low, high)));
        _mm256_storeu_si256(second, _mm256_xor_si256(_mm256_loadu_si256(second),
                                                     _mm256_unpackhi_epi8(low, high)));
    }
};

const Gf16Kernel kKernel{"avx2", gf16_tiled::mulAdd<Avx2Ops>, gf16_tiled::mulAddMulti<Avx2Ops>,
                         gf16_tiled::mulAddTile<Avx2Ops>};

} // namespace

const Gf16Kernel* avx2Gf16Kernel() { return &kKernel; }

} // namespace vorlan

#else

namespace vorlan {
const Gf16Kernel* avx2Gf16Kernel() { return nullptr; }
} // namespace vorlan

#endif
