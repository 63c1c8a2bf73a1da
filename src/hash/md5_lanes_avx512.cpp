// SPDX-License-Identifier: MIT
// The sixteen-lane MD5 compression on AVX-512: lane l of every vector holds
// message l. Each lane's block is loaded whole and the sixteen are transposed
// into message words.

#include "hash/md5_lanes.h"

// Built with its instruction set's flags on x86-64 only; elsewhere the
// dispatcher never names it and the portable kernel runs.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>
#include <utility>

namespace vorlan::md5_lanes_detail {
namespace {

// Round functions as three-input truth tables of (b, c, d).
constexpr int kF = 0xCA;  // b ? c : d
constexpr int kG = 0xE4;  // d ? b : c
constexpr int kH = 0x96;  // b ^ c ^ d
constexpr int kI = 0x39;  // c ^ (b | ~d)

template <int Step>
inline void step(__m512i& a, __m512i b, __m512i c, __m512i d, const __m512i* words) {
    constexpr int round = Step / 16;
    constexpr int function = round == 0 ? kF : round == 1 ? kG : round == 2 ? kH : kI;
    constexpr int shift = kShifts[round][Step % 4];
    const __m512i wordPlusConstant = _mm512_add_epi32(
        words[messageWordOf(Step)], _mm512_set1_epi32(static_cast<int>(kConstants[Step])));
    a = _mm512_add_epi32(a, wordPlusConstant);
    a = _mm512_add_epi32(a, _mm512_ternarylogic_epi32(b, c, d, function));
    // Zero-masked forms with every lane selected: GCC 12 warns about the
    // plain intrinsics' undefined pass-through.
    a = _mm512_add_epi32(_mm512_maskz_rol_epi32(0xFFFF, a, shift), b);
}

template <int... Steps>
inline void allSteps(__m512i* v, const __m512i* words, std::integer_sequence<int, Steps...>) {
    // Step s updates register (-s mod 4) of (a, b, c, d) from the next three.
    ((step<Steps>(v[(4 - Steps % 4) % 4], v[(5 - Steps % 4) % 4], v[(6 - Steps % 4) % 4],
                  v[(7 - Steps % 4) % 4], words)),
     ...);
}

// Turns sixteen rows of sixteen words (one lane's 64-byte block each) into
// sixteen vectors of one word from every lane: interleave words, then word
// pairs, then 128-bit quarters twice. 64 shuffles in all, far cheaper than
// gathering each word from sixteen addresses. (Zero-masked forms with every
// lane selected, as below, for GCC 12's pass-through warnings.)
inline void transpose(__m512i* r) {
    __m512i t[16];
    for (int i = 0; i < 16; i += 4) {
        t[i] = _mm512_maskz_unpacklo_epi32(0xFFFF, r[i], r[i + 1]);
        t[i + 1] = _mm512_maskz_unpackhi_epi32(0xFFFF, r[i], r[i + 1]);
        t[i + 2] = _mm512_maskz_unpacklo_epi32(0xFFFF, r[i + 2], r[i + 3]);
        t[i + 3] = _mm512_maskz_unpackhi_epi32(0xFFFF, r[i + 2], r[i + 3]);
    }
    for (int i = 0; i < 16; i += 4) {
        r[i] = _mm512_maskz_unpacklo_epi64(0xFF, t[i], t[i + 2]);
        r[i + 1] = _mm512_maskz_unpackhi_epi64(0xFF, t[i], t[i + 2]);
        r[i + 2] = _mm512_maskz_unpacklo_epi64(0xFF, t[i + 1], t[i + 3]);
        r[i + 3] = _mm512_maskz_unpackhi_epi64(0xFF, t[i + 1], t[i + 3]);
    }
    for (int h = 0; h < 16; h += 8) {
        for (int i = 0; i < 4; ++i) {
            t[h + i] = _mm512_maskz_shuffle_i32x4(0xFFFF, r[h + i], r[h + i + 4], 0x88);
            t[h + i + 4] = _mm512_maskz_shuffle_i32x4(0xFFFF, r[h + i], r[h + i + 4], 0xdd);
        }
    }
    for (int i = 0; i < 8; ++i) {
        r[i] = _mm512_maskz_shuffle_i32x4(0xFFFF, t[i], t[i + 8], 0x88);
        r[i + 8] = _mm512_maskz_shuffle_i32x4(0xFFFF, t[i], t[i + 8], 0xdd);
    }
}

alignas(64) const std::uint8_t kIdleBlock[64] = {};

} // namespace

void compressAvx512(Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                    std::size_t blockCount) {
    // Idle lanes read the idle block over and over; their state is kept.
    const std::uint8_t* next[kMd5Lanes];
    std::size_t stride[kMd5Lanes];
    __mmask16 active = 0;
    for (std::size_t l = 0; l < kMd5Lanes; ++l) {
        const bool used = blocks[l] != nullptr;
        next[l] = used ? blocks[l] : kIdleBlock;
        stride[l] = used ? 64 : 0;
        if (used) active = static_cast<__mmask16>(active | (1u << l));
    }

    __m512i v[4] = {_mm512_load_si512(states.a), _mm512_load_si512(states.b),
                    _mm512_load_si512(states.c), _mm512_load_si512(states.d)};
    for (std::size_t n = 0; n < blockCount; ++n) {
        __m512i words[16];
        for (std::size_t l = 0; l < kMd5Lanes; ++l) {
            words[l] = _mm512_loadu_si512(next[l]);
            next[l] += stride[l];
        }
        transpose(words);
        const __m512i saved[4] = {v[0], v[1], v[2], v[3]};
        allSteps(v, words, std::make_integer_sequence<int, 64>{});
        for (int r = 0; r < 4; ++r) v[r] = _mm512_mask_add_epi32(saved[r], active, v[r], saved[r]);
    }
    _mm512_store_si512(states.a, v[0]);
    _mm512_store_si512(states.b, v[1]);
    _mm512_store_si512(states.c, v[2]);
    _mm512_store_si512(states.d, v[3]);
}

} // namespace vorlan::md5_lanes_detail

#endif
