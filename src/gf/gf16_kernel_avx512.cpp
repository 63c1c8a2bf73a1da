// SPDX-License-Identifier: MIT
// Word-permute kernel, 64 bytes (32 words) per step. VPERMW looks up 16-bit
// entries by word, so the words need no splitting into bytes: the products
// of nibbles 0 and 1 of every possible value share one register (entries 0-15
// and 16-31), those of nibbles 2 and 3 another, and each nibble of the source
// words (plus 16 for the odd ones) indexes its table directly. Four look-ups
// and the exclusive or of their results give the products in word order.
#include "gf/gf16_kernel_variants.h"

#if defined(__AVX512BW__) && defined(__AVX512F__)

#include <immintrin.h>

#include "gf/gf16_kernel_tables.h"
#include "gf/gf16_kernel_tiled.h"

namespace vorlan {

namespace {

struct Avx512Ops {
    static constexpr std::size_t kWidth = 64;
    static constexpr std::size_t kGroup = 8;  // 16 table registers of 32

    struct Coefficient {
        alignas(64) std::uint16_t low[32];   // nibbles 0 and 1
        alignas(64) std::uint16_t high[32];  // nibbles 2 and 3
    };
    struct Table {
        __m512i low;
        __m512i high;
    };
    struct Source {
        __m512i index[4];
    };

    static void prepare(Coefficient& coefficient, std::uint16_t c) {
        std::uint16_t nibble[4][16];
        buildGf16NibbleTables(nibble, c);
        for (int n = 0; n < 16; ++n) {
            coefficient.low[n] = nibble[0][n];
            coefficient.low[n + 16] = nibble[1][n];
            coefficient.high[n] = nibble[2][n];
            coefficient.high[n + 16] = nibble[3][n];
        }
    }
    static Table load(const Coefficient& coefficient) {
        return {_mm512_load_si512(coefficient.low), _mm512_load_si512(coefficient.high)};
    }
    static Source split(const std::uint8_t* in) {
        const __m512i words = _mm512_loadu_si512(in);
        const __m512i nibble = _mm512_set1_epi16(0x000F);
        const __m512i odd = _mm512_set1_epi16(0x0010);
        // 0xEA: (a & b) | c
        return {{_mm512_and_si512(words, nibble),
                 _mm512_ternarylogic_epi64(_mm512_srli_epi16(words, 4), nibble, odd, 0xEA),
                 _mm512_and_si512(_mm512_srli_epi16(words, 8), nibble),
                 _mm512_or_si512(_mm512_srli_epi16(words, 12), odd)}};
    }
    static void accumulate(std::uint8_t* out, const Source& source, const Table& table) {
        const __m512i p0 = _mm512_permutexvar_epi16(source.index[0], table.low);
        const __m512i p1 = _mm512_permutexvar_epi16(source.index[1], table.low);
        const __m512i p2 = _mm512_permutexvar_epi16(source.index[2], table.high);
        const __m512i p3 = _mm512_permutexvar_epi16(source.index[3], table.high);
        // 0x96: a ^ b ^ c
        const __m512i sum = _mm512_ternarylogic_epi64(_mm512_loadu_si512(out), p0, p1, 0x96);
        _mm512_storeu_si512(out, _mm512_ternarylogic_epi64(sum, p2, p3, 0x96));
    }
};

const Gf16Kernel kKernel{"avx512", gf16_tiled::mulAdd<Avx512Ops>,
                         gf16_tiled::mulAddMulti<Avx512Ops>, gf16_tiled::mulAddTile<Avx512Ops>};

} // namespace

const Gf16Kernel* avx512Gf16Kernel() { return &kKernel; }

} // namespace vorlan

#else

namespace vorlan {
const Gf16Kernel* avx512Gf16Kernel() { return nullptr; }
} // namespace vorlan

#endif
