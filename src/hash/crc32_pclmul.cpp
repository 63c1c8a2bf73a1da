// SPDX-License-Identifier: MIT
// PCLMULQDQ folding, 64 bytes per step in four independent 128-bit lanes
// (see crc32_fold.h), reduced to one lane at the end.
#include "hash/crc32_variants.h"

#if defined(__PCLMUL__) && defined(__SSE4_1__)

#include "hash/crc32_fold.h"

namespace vorlan {

namespace {

// Loads the first 64 bytes into four registers, folds each over later input while 64 more bytes
// remain, then merges them in message order and hands up to 63 leftover bytes to finishFolding.
// Inputs under 64 bytes cannot fill the registers and go straight to the table code. The kernel is
// reached through a getter that returns null when the build lacks the instruction sets.
std::uint32_t pclmulUpdate(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    if (size < 64) {
        return portableCrc32Update(crc, data, size);
    }
    const auto load = [](const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    __m128i lane0 = firstBlock(crc, data);
    __m128i lane1 = load(data + 16);
    __m128i lane2 = load(data + 32);
    __m128i lane3 = load(data + 48);
    data += 64;
    size -= 64;
    // A lane's next block lies four blocks on, 4 x 128 = 512 bits, so the lanes stay independent
    // in the loop.
    const __m128i by512 = foldConstants128<512>();
    while (size >= 64) {
        lane0 = _mm_xor_si128(fold128(lane0, by512), load(data));
        lane1 = _mm_xor_si128(fold128(lane1, by512), load(data + 16));
        lane2 = _mm_xor_si128(fold128(lane2, by512), load(data + 32));
        lane3 = _mm_xor_si128(fold128(lane3, by512), load(data + 48));
        data += 64;
        size -= 64;
    }
    const __m128i by128 = foldConstants128<128>();
    // lane0 holds the earliest bytes, so it must be folded first, 128 bits onto each neighbour in
    // turn.
    __m128i block = _mm_xor_si128(fold128(lane0, by128), lane1);
    block = _mm_xor_si128(fold128(block, by128), lane2);
    block = _mm_xor_si128(fold128(block, by128), lane3);
    return finishFolding(block, data, size);
}

const Crc32Kernel kKernel{"pclmul", pclmulUpdate};

} // namespace

const Crc32Kernel* pclmulCrc32Kernel() { return &kKernel; }

} // namespace vorlan

#else

namespace vorlan {
const Crc32Kernel* pclmulCrc32Kernel() { return nullptr; }
} // namespace vorlan

#endif
