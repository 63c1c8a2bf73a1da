// SPDX-License-Identifier: MIT
// Nibble-shuffle kernel, 64 bytes per step (AVX-512BW VPSHUFB, each table
// repeated in all four lanes). The last partial vector uses masked loads and
// stores, which touch no byte outside the mask.
#include "gf/gf_kernel_variants.h"

#if defined(__AVX512BW__) && defined(__AVX512F__)

#include <immintrin.h>

#include "gf/gf_kernel_striped.h"
#include "gf/gf_kernel_tables.h"

namespace vorlan {

namespace {

struct Avx512Ops {
    static constexpr std::size_t kWidth = 64;
    static constexpr std::size_t kGroup = 8;  // 16 table registers of 32

    // The 16-entry tables stored four times over, one copy per 128-bit lane.
    struct Coefficient {
        std::uint8_t low[64];
        std::uint8_t high[64];
    };
    struct Table {
        __m512i low;
        __m512i high;
    };
    struct Source {
        __m512i lowNibbles;
        __m512i highNibbles;
    };

    static void prepare(Coefficient& coefficient, std::uint8_t c) {
        buildNibbleTables(coefficient.low, coefficient.high, c);
        for (std::size_t i = 16; i < 64; ++i) {
            coefficient.low[i] = coefficient.low[i % 16];
            coefficient.high[i] = coefficient.high[i % 16];
        }
    }
    static Table load(const Coefficient& coefficient) {
        return {_mm512_loadu_si512(coefficient.low), _mm512_loadu_si512(coefficient.high)};
    }
    static Source splitVector(__m512i x) {
        const __m512i mask = _mm512_set1_epi8(0x0F);
        // The zero-masked shift with every lane selected is the plain shift;
        // GCC 12 warns about the plain intrinsic's undefined pass-through.
        const __m512i shifted = _mm512_maskz_srli_epi64(0xFF, x, 4);
        return {_mm512_and_si512(x, mask), _mm512_and_si512(shifted, mask)};
    }
    static __m512i product(const Source& source, const Table& table) {
        return _mm512_xor_si512(_mm512_shuffle_epi8(table.low, source.lowNibbles),
                                _mm512_shuffle_epi8(table.high, source.highNibbles));
    }
    static Source split(const std::uint8_t* in) { return splitVector(_mm512_loadu_si512(in)); }
    static void accumulate(std::uint8_t* out, const Source& source, const Table& table) {
        _mm512_storeu_si512(out, _mm512_xor_si512(_mm512_loadu_si512(out), product(source, table)));
    }
    static void tail(std::uint8_t* out, const std::uint8_t* in, std::size_t n,
                     const Coefficient& coefficient) {
        const __mmask64 mask = (std::uint64_t{1} << n) - 1;  // n < 64
        const Source source = splitVector(_mm512_maskz_loadu_epi8(mask, in));
        const __m512i sum =
            _mm512_xor_si512(_mm512_maskz_loadu_epi8(mask, out), product(source, load(coefficient)));
        _mm512_mask_storeu_epi8(out, mask, sum);
    }
};

const GfKernel kKernel{"avx512", striped::mulAdd<Avx512Ops>, striped::mulAddMulti<Avx512Ops>};

} // namespace

const GfKernel* avx512GfKernel() { return &kKernel; }

} // namespace vorlan

#else

namespace vorlan {
const GfKernel* avx512GfKernel() { return nullptr; }
} // namespace vorlan

#endif
