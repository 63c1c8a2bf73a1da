// SPDX-License-Identifier: MIT
// The eight-lane MD5 compression on AVX2, for machines without AVX-512: lane
// l of every vector holds message l. Each lane's block is loaded whole as two
// rows of eight words, and the two 8x8 halves are transposed in registers.

#include "hash/md5_lanes.h"

// Built with its instruction set's flags on x86-64 only; elsewhere the
// dispatcher never names it and the portable kernel runs.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>
#include <utility>

namespace vorlan::md5_lanes_detail {
namespace {

template <int Round>
inline __m256i roundFunction(__m256i b, __m256i c, __m256i d) {
    if constexpr (Round == 0) {
        return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));  // b ? c : d
    } else if constexpr (Round == 1) {
        return _mm256_xor_si256(c, _mm256_and_si256(d, _mm256_xor_si256(b, c)));  // d ? b : c
    } else if constexpr (Round == 2) {
        return _mm256_xor_si256(_mm256_xor_si256(b, c), d);
    } else {
        return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
    }
}

template <int Step>
inline void step(__m256i& a, __m256i b, __m256i c, __m256i d, const __m256i* words) {
    constexpr int round = Step / 16;
    constexpr int shift = kShifts[round][Step % 4];
    const __m256i wordPlusConstant = _mm256_add_epi32(
        words[messageWordOf(Step)], _mm256_set1_epi32(static_cast<int>(kConstants[Step])));
    a = _mm256_add_epi32(a, wordPlusConstant);
    a = _mm256_add_epi32(a, roundFunction<round>(b, c, d));
    a = _mm256_or_si256(_mm256_slli_epi32(a, shift), _mm256_srli_epi32(a, 32 - shift));
    a = _mm256_add_epi32(a, b);
}

template <int... Steps>
inline void allSteps(__m256i* v, const __m256i* words, std::integer_sequence<int, Steps...>) {
    // Step s updates register (-s mod 4) of (a, b, c, d) from the next three.
    ((step<Steps>(v[(4 - Steps % 4) % 4], v[(5 - Steps % 4) % 4], v[(6 - Steps % 4) % 4],
                  v[(7 - Steps % 4) % 4], words)),
     ...);
}

// Eight rows of eight words into eight vectors of one word from every row.
inline void transpose(__m256i* r) {
    __m256i t[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    __m256i u[8];
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

alignas(64) const std::uint8_t kIdleBlock[64] = {};

// Lanes first .. first + 7.
void compressEight(Md5LaneStates& states, const std::uint8_t* const* blocks, std::size_t first,
                   std::size_t blockCount) {
    const std::uint8_t* next[8];
    std::size_t stride[8];
    alignas(32) std::int32_t activeWords[8];
    bool any = false;
    for (std::size_t l = 0; l < 8; ++l) {
        const bool used = blocks[first + l] != nullptr;
        next[l] = used ? blocks[first + l] : kIdleBlock;
        stride[l] = used ? 64 : 0;
        activeWords[l] = used ? -1 : 0;
        any = any || used;
    }
    if (!any) return;
    const __m256i active = _mm256_load_si256(reinterpret_cast<const __m256i*>(activeWords));

    __m256i v[4] = {_mm256_load_si256(reinterpret_cast<const __m256i*>(states.a + first)),
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(states.b + first)),
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(states.c + first)),
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(states.d + first))};
    for (std::size_t n = 0; n < blockCount; ++n) {
        __m256i words[16];
        for (std::size_t l = 0; l < 8; ++l) {
            words[l] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next[l]));
            words[l + 8] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next[l] + 32));
            next[l] += stride[l];
        }
        transpose(words);
        transpose(words + 8);
        const __m256i saved[4] = {v[0], v[1], v[2], v[3]};
        allSteps(v, words, std::make_integer_sequence<int, 64>{});
        // Idle lanes keep their state: what they computed is masked out.
        for (int r = 0; r < 4; ++r) v[r] = _mm256_add_epi32(saved[r], _mm256_and_si256(v[r], active));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(states.a + first), v[0]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(states.b + first), v[1]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(states.c + first), v[2]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(states.d + first), v[3]);
}

} // namespace

void compressAvx2(Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                  std::size_t blockCount) {
    compressEight(states, blocks, 0, blockCount);
    compressEight(states, blocks, 8, blockCount);
}

} // namespace vorlan::md5_lanes_detail

#endif
