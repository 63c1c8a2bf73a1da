// SPDX-License-Identifier: MIT
// Nibble-shuffle kernel, 16 bytes per step: the product of a byte x by c is
// c*(x & 0x0F) ^ c*(x & 0xF0), each half one PSHUFB into a 16-entry table of
// c's products.
#include "gf/gf_kernel_variants.h"

#if defined(__SSSE3__)

#include <tmmintrin.h>

#include "gf/gf_kernel_striped.h"
#include "gf/gf_kernel_tables.h"

namespace vorlan {

namespace {

// Supplies the 16-byte vector steps from which the striped loops build this kernel. A source
// vector is split into low and high nibbles, which index two registers of products, and the two
// results are XORed into the output. The tail reads the same tables from memory, so both paths
// give equal bytes. A build without SSSE3 yields a null kernel pointer.
struct Ssse3Ops {
    static constexpr std::size_t kWidth = 16;
    static constexpr std::size_t kGroup = 4;  // 8 table registers of 16

    struct Coefficient {
        std::uint8_t low[16];
        std::uint8_t high[16];
    };
    struct Table {
        __m128i low;
        __m128i high;
    };
    struct Source {
        __m128i lowNibbles;
        __m128i highNibbles;
    };

    static void prepare(Coefficient& coefficient, std::uint8_t c) {
        buildNibbleTables(coefficient.low, coefficient.high, c);
    }
    static Table load(const Coefficient& coefficient) {
        return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficient.low)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficient.high))};
    }
    static Source split(const std::uint8_t* in) {
        const __m128i mask = _mm_set1_epi8(0x0F);
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        // There is no byte-wise shift, so the 64-bit one is masked afterwards to leave indexes
        // 0..15.
        return {_mm_and_si128(x, mask), _mm_and_si128(_mm_srli_epi64(x, 4), mask)};
    }
    static void accumulate(std::uint8_t* out, const Source& source, const Table& table) {
        // For c = 2 and x = 0x93, low[3] = 0x06 and high[9] = 0x3D, whose XOR 0x3B is the product
        // 2 * 0x93 in the field.
        const __m128i product = _mm_xor_si128(_mm_shuffle_epi8(table.low, source.lowNibbles),
                                              _mm_shuffle_epi8(table.high, source.highNibbles));
        __m128i* target = reinterpret_cast<__m128i*>(out);
        // Unaligned loads and stores are required, as callers may pass buffers at any address.
        _mm_storeu_si128(target, _mm_xor_si128(_mm_loadu_si128(target), product));
    }
    static void tail(std::uint8_t* out, const std::uint8_t* in, std::size_t n,
                     const Coefficient& coefficient) {
        // At most 15 bytes arrive here, as with a 63-byte block after three full vectors.
        for (std::size_t i = 0; i < n; ++i) {
            out[i] ^= static_cast<std::uint8_t>(coefficient.low[in[i] & 15] ^
                                                coefficient.high[in[i] >> 4]);
        }
    }
};

const GfKernel kKernel{"ssse3", striped::mulAdd<Ssse3Ops>, striped::mulAddMulti<Ssse3Ops>};

} // namespace

const GfKernel* ssse3GfKernel() { return &kKernel; }

} // namespace vorlan

#else

namespace vorlan {
const GfKernel* ssse3GfKernel() { return nullptr; }
} // namespace vorlan

#endif
