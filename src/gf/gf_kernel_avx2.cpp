// SPDX-License-Identifier: MIT
// Nibble-shuffle kernel, 32 bytes per step: as the SSSE3 kernel, with each
// 16-entry table repeated in both 128-bit lanes for VPSHUFB.
#include "gf/gf_kernel_variants.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include "gf/gf_kernel_striped.h"
#include "gf/gf_kernel_tables.h"

namespace vorlan {

namespace {

// Supplies the 32-byte vector steps from which the striped loops build this kernel. Tables
// prepared in memory for each nonzero coefficient are loaded into registers once per group and
// strip; each source vector is then split into nibble indexes once and accumulated into every
// output of the group. Bytes left after the last full vector go through the tables in memory
// instead. A build without AVX2 yields a null kernel pointer.
struct Avx2Ops {
    static constexpr std::size_t kWidth = 32;
    static constexpr std::size_t kGroup = 4;  // 8 table registers of 16

    struct Coefficient {
        std::uint8_t low[16];
        std::uint8_t high[16];
    };
    struct Table {
        __m256i low;
        __m256i high;
    };
    struct Source {
        __m256i lowNibbles;
        __m256i highNibbles;
    };

    static void prepare(Coefficient& coefficient, std::uint8_t c) {
        buildNibbleTables(coefficient.low, coefficient.high, c);
    }
    static Table load(const Coefficient& coefficient) {
        // VPSHUFB looks up within its own 128-bit lane, so the upper 16 source bytes need their
        // own copy of the table.
        return {_mm256_broadcastsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficient.low))),
                _mm256_broadcastsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficient.high)))};
    }
    static Source split(const std::uint8_t* in) {
        const __m256i mask = _mm256_set1_epi8(0x0F);
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        // The shift works on 64-bit units and drags bits of the neighbouring byte into each upper
        // nibble; the mask clears them, since an index with its top bit set would look up as zero.
        return {_mm256_and_si256(x, mask), _mm256_and_si256(_mm256_srli_epi64(x, 4), mask)};
    }
    static void accumulate(std::uint8_t* out, const Source& source, const Table& table) {
        const __m256i product =
            _mm256_xor_si256(_mm256_shuffle_epi8(table.low, source.lowNibbles),
                             _mm256_shuffle_epi8(table.high, source.highNibbles));
        __m256i* target = reinterpret_cast<__m256i*>(out);
        _mm256_storeu_si256(target, _mm256_xor_si256(_mm256_loadu_si256(target), product));
    }
    static void tail(std::uint8_t* out, const std::uint8_t* in, std::size_t n,
                     const Coefficient& coefficient) {
        // Byte by byte, because a full vector here would reach past the end of the block: 63 bytes
        // leave n = 31 after one vector.
        for (std::size_t i = 0; i < n; ++i) {
            out[i] ^= static_cast<std::uint8_t>(coefficient.low[in[i] & 15] ^
                                                coefficient.high[in[i] >> 4]);
        }
    }
};

const GfKernel kKernel{"avx2", striped::mulAdd<Avx2Ops>, striped::mulAddMulti<Avx2Ops>};

} // namespace

const GfKernel* avx2GfKernel() { return &kKernel; }

} // namespace vorlan

#else

namespace vorlan {
const GfKernel* avx2GfKernel() { return nullptr; }
} // namespace vorlan

#endif
