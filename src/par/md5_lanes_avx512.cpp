// The sixteen-lane MD5 compression on AVX-512: lane l of every vector holds
// message l. Message words are gathered straight from each lane's block.

#include <immintrin.h>

#include <cstdint>
#include <utility>

#include "par/md5_lanes.h"

namespace vorlan::md5_lanes_detail {
namespace {

// Round functions as three-input truth tables of (b, c, d).
constexpr int kF = 0xCA;  // b ? c : d
constexpr int kG = 0xE4;  // d ? b : c
constexpr int kH = 0x96;  // b ^ c ^ d
constexpr int kI = 0x39;  // c ^ (b | ~d)

constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr int wordOf(int step) {
    const int i = step % 16;
    switch (step / 16) {
    case 0: return i;
    case 1: return (1 + 5 * i) % 16;
    case 2: return (5 + 3 * i) % 16;
    default: return (7 * i) % 16;
    }
}

template <int Step>
inline void step(__m512i& a, __m512i b, __m512i c, __m512i d, const __m512i* words) {
    constexpr int round = Step / 16;
    constexpr int function = round == 0 ? kF : round == 1 ? kG : round == 2 ? kH : kI;
    constexpr int shift = kShifts[round][Step % 4];
    const __m512i wordPlusConstant = _mm512_add_epi32(
        words[wordOf(Step)], _mm512_set1_epi32(static_cast<int>(kConstants[Step])));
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

alignas(64) const std::uint8_t kIdleBlock[64] = {};

} // namespace

void compressAvx512(Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                    std::size_t blockCount) {
    // Gathers address base + offset: the offsets are each lane's distance
    // from the idle block, which idle lanes read forever.
    const auto base = reinterpret_cast<std::uintptr_t>(kIdleBlock);
    alignas(64) std::int64_t offsets[kMd5Lanes];
    alignas(64) std::int64_t strides[kMd5Lanes];
    __mmask16 active = 0;
    for (std::size_t l = 0; l < kMd5Lanes; ++l) {
        const bool used = blocks[l] != nullptr;
        offsets[l] = used ? static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(blocks[l]) - base) : 0;
        strides[l] = used ? 64 : 0;
        if (used) active = static_cast<__mmask16>(active | (1u << l));
    }
    __m512i low = _mm512_load_si512(offsets);
    __m512i high = _mm512_load_si512(offsets + 8);
    const __m512i lowStride = _mm512_load_si512(strides);
    const __m512i highStride = _mm512_load_si512(strides + 8);

    __m512i v[4] = {_mm512_load_si512(states.a), _mm512_load_si512(states.b),
                    _mm512_load_si512(states.c), _mm512_load_si512(states.d)};
    for (std::size_t n = 0; n < blockCount; ++n) {
        __m512i words[16];
        for (int j = 0; j < 16; ++j) {
            const auto* wordBase = reinterpret_cast<const void*>(base + 4u * static_cast<unsigned>(j));
            const __m256i lowWords =
                _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), 0xFF, low, wordBase, 1);
            const __m256i highWords =
                _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), 0xFF, high, wordBase, 1);
            words[j] = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(lowWords), highWords, 1);
        }
        const __m512i saved[4] = {v[0], v[1], v[2], v[3]};
        allSteps(v, words, std::make_integer_sequence<int, 64>{});
        for (int r = 0; r < 4; ++r) v[r] = _mm512_mask_add_epi32(saved[r], active, v[r], saved[r]);
        low = _mm512_add_epi64(low, lowStride);
        high = _mm512_add_epi64(high, highStride);
    }
    _mm512_store_si512(states.a, v[0]);
    _mm512_store_si512(states.b, v[1]);
    _mm512_store_si512(states.c, v[2]);
    _mm512_store_si512(states.d, v[3]);
}

} // namespace vorlan::md5_lanes_detail
