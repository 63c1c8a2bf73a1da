// SPDX-License-Identifier: MIT
// Affine kernel, 64 bytes per step. Multiplication by a constant is a linear
// map over GF(2), so GF2P8AFFINEQB with the 8x8 bit matrix of that map gives
// the product of 64 bytes in one instruction, under our polynomial 0x11D.
// (GF2P8MULB would multiply under 0x11B, the AES polynomial: other bytes.)
#include "gf/gf_kernel_variants.h"

#if defined(__GFNI__) && defined(__AVX512BW__) && defined(__AVX512F__)

#include <immintrin.h>

#include "gf/gf_kernel_striped.h"
#include "gf/gf_kernel_tables.h"

namespace vorlan {

namespace {

struct GfniOps {
    static constexpr std::size_t kWidth = 64;
    static constexpr std::size_t kGroup = 8;

    struct Coefficient {
        std::uint64_t matrix;
    };
    using Table = __m512i;
    using Source = __m512i;

    static void prepare(Coefficient& coefficient, std::uint8_t c) {
        coefficient.matrix = buildAffineMatrix(c);
    }
    static Table load(const Coefficient& coefficient) {
        return _mm512_set1_epi64(static_cast<long long>(coefficient.matrix));
    }
    static Source split(const std::uint8_t* in) { return _mm512_loadu_si512(in); }
    static void accumulate(std::uint8_t* out, const Source& source, const Table& table) {
        const __m512i product = _mm512_gf2p8affine_epi64_epi8(source, table, 0);
        _mm512_storeu_si512(out, _mm512_xor_si512(_mm512_loadu_si512(out), product));
    }
    static void tail(std::uint8_t* out, const std::uint8_t* in, std::size_t n,
                     const Coefficient& coefficient) {
        const __mmask64 mask = (std::uint64_t{1} << n) - 1;  // n < 64
        const __m512i product =
            _mm512_gf2p8affine_epi64_epi8(_mm512_maskz_loadu_epi8(mask, in), load(coefficient), 0);
        _mm512_mask_storeu_epi8(out, mask,
                                _mm512_xor_si512(_mm512_maskz_loadu_epi8(mask, out), product));
    }
};

const GfKernel kKernel{"gfni", striped::mulAdd<GfniOps>, striped::mulAddMulti<GfniOps>};

} // namespace

const GfKernel* gfniGfKernel() { return &kKernel; }

} // namespace vorlan

#else

namespace vorlan {
const GfKernel* gfniGfKernel() { return nullptr; }
} // namespace vorlan

#endif
