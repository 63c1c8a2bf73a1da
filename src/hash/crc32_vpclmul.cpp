// SPDX-License-Identifier: MIT
// VPCLMULQDQ folding: the folding of crc32_fold.h on 512-bit registers, 256
// bytes per step in sixteen independent 128-bit lanes (four registers),
// reduced to one register, then to one lane. Inputs shorter than 256 bytes
// go to the 128-bit kernel.
#include "hash/crc32_variants.h"

#if defined(__VPCLMULQDQ__) && defined(__AVX512F__) && defined(__PCLMUL__)

#include "hash/crc32_fold.h"

namespace vorlan {

namespace {

// Carries a CRC over long inputs in stages that narrow as the data runs out: four registers while
// 256 bytes remain, one register while 64 remain, then a single 128-bit block that finishFolding
// completes with up to 63 bytes left. Each stage folds by the distance between the blocks it
// joins, so the constants and the order of the merges belong together. The kernel is exposed
// through a getter that returns null when the build lacks the instruction sets.
template <unsigned Bits>
__m512i foldConstants512() {
    constexpr long long first = FoldBy<Bits>::kFirst;
    constexpr long long second = FoldBy<Bits>::kSecond;
    // The arguments run from the highest element down, so `first` lands in the low half of every
    // 128-bit lane, where selector 0x00 picks it up.
    return _mm512_set_epi64(second, first, second, first, second, first, second, first);
}

__m512i fold512(__m512i block, __m512i constants) {
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(block, constants, 0x00),
                            _mm512_clmulepi64_epi128(block, constants, 0x11));
}

std::uint32_t vpclmulUpdate(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    if (size < 256) {
        // The pointer is used unchecked because crc32KernelMenu offers this kernel only when the
        // narrow one was built.
        return pclmulCrc32Kernel()->update(crc, data, size);
    }
    // The zero extension clears the upper 384 bits, so the CRC register changes only the first
    // four message bytes.
    __m512i lane0 = _mm512_xor_si512(
        _mm512_loadu_si512(data),
        _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(~crc))));
    __m512i lane1 = _mm512_loadu_si512(data + 64);
    __m512i lane2 = _mm512_loadu_si512(data + 128);
    __m512i lane3 = _mm512_loadu_si512(data + 192);
    data += 256;
    size -= 256;
    const __m512i by2048 = foldConstants512<2048>();
    while (size >= 256) {
        lane0 = _mm512_xor_si512(fold512(lane0, by2048), _mm512_loadu_si512(data));
        lane1 = _mm512_xor_si512(fold512(lane1, by2048), _mm512_loadu_si512(data + 64));
        lane2 = _mm512_xor_si512(fold512(lane2, by2048), _mm512_loadu_si512(data + 128));
        lane3 = _mm512_xor_si512(fold512(lane3, by2048), _mm512_loadu_si512(data + 192));
        data += 256;
        size -= 256;
    }
    const __m512i by512 = foldConstants512<512>();
    __m512i wide = _mm512_xor_si512(fold512(lane0, by512), lane1);
    wide = _mm512_xor_si512(fold512(wide, by512), lane2);
    wide = _mm512_xor_si512(fold512(wide, by512), lane3);
    // Fewer than 256 bytes are left, so this runs at most three times: 200 bytes take three rounds
    // and leave 8.
    while (size >= 64) {
        wide = _mm512_xor_si512(fold512(wide, by512), _mm512_loadu_si512(data));
        data += 64;
        size -= 64;
    }
    // Through memory: GCC 12 gives a false maybe-uninitialized warning inside
    // _mm512_extracti32x4_epi32.
    alignas(64) __m128i lanes[4];
    _mm512_store_si512(lanes, wide);
    const __m128i by128 = foldConstants128<128>();
    // lanes[0] came from the lowest addresses and is folded first.
    __m128i block = _mm_xor_si128(fold128(lanes[0], by128), lanes[1]);
    block = _mm_xor_si128(fold128(block, by128), lanes[2]);
    block = _mm_xor_si128(fold128(block, by128), lanes[3]);
    return finishFolding(block, data, size);
}

const Crc32Kernel kKernel{"vpclmul", vpclmulUpdate};

} // namespace

const Crc32Kernel* vpclmulCrc32Kernel() { return &kKernel; }

} // namespace vorlan

#else

namespace vorlan {
const Crc32Kernel* vpclmulCrc32Kernel() { return nullptr; }
} // namespace vorlan

#endif
