// SPDX-License-Identifier: MIT
#include "hash/md5_compress.h"

#include <bit>
#include <cstring>

namespace vorlan {
namespace {

// Each step adds the message word and round constant first: that sum does not
// depend on the previous step, so it overlaps with the critical path
// (the function of b, c, d, the rotate and the add of b). The round functions
// are written so that the part not involving b is ready early:
//   F = d ^ (b & (c ^ d))       (c ^ d ready before b)
//   G = (~d & c) + (d & b)      (disjoint bits, so + equals |)
//   H = b ^ c ^ d
//   I = c ^ (b | ~d)

inline std::uint32_t loadWord(const std::uint8_t* bytes)
{
    // The copy allows any alignment. MD5 words are little-endian, so bytes 01 02 03 04 must give
    // 0x04030201 on every host, hence the swap on big-endian ones.
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap32(word);
    }
    return word;
}

// F picks the bit of c where b is 1 and of d where b is 0: with b = 1, d ^ (c ^ d) leaves c.
template <int Shift>
inline void stepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t wordPlusConstant)
{
    a += wordPlusConstant;
    a += d ^ (b & (c ^ d));
    // Unsigned addition wraps modulo 2^32, as MD5 requires. The rotate must come before b is
    // added.
    a = std::rotl(a, Shift) + b;
}

// Here d is the selector: b where d is 1, c where it is 0. In four bits, b = 1010, c = 0110, d =
// 1100 give 0010 + 1000 = 1010. No bit is set in both parts, so nothing carries and they can be
// added to `a` one after the other.
template <int Shift>
inline void stepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t wordPlusConstant)
{
    a += wordPlusConstant;
    a += ~d & c;
    a += d & b;
    a = std::rotl(a, Shift) + b;
}

// H is the parity of the three bits, so it is symmetric in b, c and d; only the final add treats b
// differently.
template <int Shift>
inline void stepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t wordPlusConstant)
{
    a += wordPlusConstant;
    a += b ^ c ^ d;
    a = std::rotl(a, Shift) + b;
}

// In four bits, b = 0001, c = 0110, d = 1100 give ~d = 0011, b | ~d = 0011 and a result of 0101.
template <int Shift>
inline void stepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t wordPlusConstant)
{
    a += wordPlusConstant;
    a += c ^ (b | ~d);
    a = std::rotl(a, Shift) + b;
}

} // namespace

// Advances `state` over whole 64-byte blocks and nothing else: padding and the message length are
// the caller's job. Blocks are chained, so two calls over consecutive blocks equal one call over
// both, and a count of 0 leaves the state as it was.
void md5Compress(std::array<std::uint32_t, 4>& state, const std::uint8_t* blocks,
                 std::size_t blockCount)
{
    std::uint32_t a = state[0];
    std::uint32_t b = state[1];
    std::uint32_t c = state[2];
    std::uint32_t d = state[3];

    for (; blockCount != 0; --blockCount, blocks += 64) {
        // Each word is used once in each of the four rounds, in a different order, so all sixteen
        // are loaded up front.
        const std::uint32_t x0 = loadWord(blocks + 0);
        const std::uint32_t x1 = loadWord(blocks + 4);
        const std::uint32_t x2 = loadWord(blocks + 8);
        const std::uint32_t x3 = loadWord(blocks + 12);
        const std::uint32_t x4 = loadWord(blocks + 16);
        const std::uint32_t x5 = loadWord(blocks + 20);
        const std::uint32_t x6 = loadWord(blocks + 24);
        const std::uint32_t x7 = loadWord(blocks + 28);
        const std::uint32_t x8 = loadWord(blocks + 32);
        const std::uint32_t x9 = loadWord(blocks + 36);
        const std::uint32_t x10 = loadWord(blocks + 40);
        const std::uint32_t x11 = loadWord(blocks + 44);
        const std::uint32_t x12 = loadWord(blocks + 48);
        const std::uint32_t x13 = loadWord(blocks + 52);
        const std::uint32_t x14 = loadWord(blocks + 56);
        const std::uint32_t x15 = loadWord(blocks + 60);

        // The state before this block is kept because it is added back after the last round.
        const std::uint32_t aa = a;
        const std::uint32_t bb = b;
        const std::uint32_t cc = c;
        const std::uint32_t dd = d;

        // Each call rewrites only its first argument. Instead of moving values between variables,
        // the calls rotate the names, so the second call takes the fresh `a` in the place of b;
        // after four calls the names are back where they began. Every step needs the one before
        // it, so the calls cannot be reordered.
        stepF<7>(a, b, c, d, x0 + 0xd76aa478u);
        stepF<12>(d, a, b, c, x1 + 0xe8c7b756u);
        stepF<17>(c, d, a, b, x2 + 0x242070dbu);
        stepF<22>(b, c, d, a, x3 + 0xc1bdceeeu);
        stepF<7>(a, b, c, d, x4 + 0xf57c0fafu);
        stepF<12>(d, a, b, c, x5 + 0x4787c62au);
        stepF<17>(c, d, a, b, x6 + 0xa8304613u);
        stepF<22>(b, c, d, a, x7 + 0xfd469501u);
        stepF<7>(a, b, c, d, x8 + 0x698098d8u);
        stepF<12>(d, a, b, c, x9 + 0x8b44f7afu);
        stepF<17>(c, d, a, b, x10 + 0xffff5bb1u);
        stepF<22>(b, c, d, a, x11 + 0x895cd7beu);
        stepF<7>(a, b, c, d, x12 + 0x6b901122u);
        stepF<12>(d, a, b, c, x13 + 0xfd987193u);
        stepF<17>(c, d, a, b, x14 + 0xa679438eu);
        stepF<22>(b, c, d, a, x15 + 0x49b40821u);

        // Step i of this round, counted from 0, takes word (5i + 1) mod 16: 1, 6, 11, then 16 mod
        // 16 = 0.
        stepG<5>(a, b, c, d, x1 + 0xf61e2562u);
        stepG<9>(d, a, b, c, x6 + 0xc040b340u);
        stepG<14>(c, d, a, b, x11 + 0x265e5a51u);
        stepG<20>(b, c, d, a, x0 + 0xe9b6c7aau);
        stepG<5>(a, b, c, d, x5 + 0xd62f105du);
        stepG<9>(d, a, b, c, x10 + 0x02441453u);
        stepG<14>(c, d, a, b, x15 + 0xd8a1e681u);
        stepG<20>(b, c, d, a, x4 + 0xe7d3fbc8u);
        stepG<5>(a, b, c, d, x9 + 0x21e1cde6u);
        stepG<9>(d, a, b, c, x14 + 0xc33707d6u);
        stepG<14>(c, d, a, b, x3 + 0xf4d50d87u);
        stepG<20>(b, c, d, a, x8 + 0x455a14edu);
        stepG<5>(a, b, c, d, x13 + 0xa9e3e905u);
        stepG<9>(d, a, b, c, x2 + 0xfcefa3f8u);
        stepG<14>(c, d, a, b, x7 + 0x676f02d9u);
        stepG<20>(b, c, d, a, x12 + 0x8d2a4c8au);

        // The word index is now (3i + 5) mod 16: 5, 8, 11, 14, then 17 mod 16 = 1.
        stepH<4>(a, b, c, d, x5 + 0xfffa3942u);
        stepH<11>(d, a, b, c, x8 + 0x8771f681u);
        stepH<16>(c, d, a, b, x11 + 0x6d9d6122u);
        stepH<23>(b, c, d, a, x14 + 0xfde5380cu);
        stepH<4>(a, b, c, d, x1 + 0xa4beea44u);
        stepH<11>(d, a, b, c, x4 + 0x4bdecfa9u);
        stepH<16>(c, d, a, b, x7 + 0xf6bb4b60u);
        stepH<23>(b, c, d, a, x10 + 0xbebfbc70u);
        stepH<4>(a, b, c, d, x13 + 0x289b7ec6u);
        stepH<11>(d, a, b, c, x0 + 0xeaa127fau);
        stepH<16>(c, d, a, b, x3 + 0xd4ef3085u);
        stepH<23>(b, c, d, a, x6 + 0x04881d05u);
        stepH<4>(a, b, c, d, x9 + 0xd9d4d039u);
        stepH<11>(d, a, b, c, x12 + 0xe6db99e5u);
        stepH<16>(c, d, a, b, x15 + 0x1fa27cf8u);
        stepH<23>(b, c, d, a, x2 + 0xc4ac5665u);

        // The word index is 7i mod 16: 0, 7, 14, then 21 mod 16 = 5.
        stepI<6>(a, b, c, d, x0 + 0xf4292244u);
        stepI<10>(d, a, b, c, x7 + 0x432aff97u);
        stepI<15>(c, d, a, b, x14 + 0xab9423a7u);
        stepI<21>(b, c, d, a, x5 + 0xfc93a039u);
        stepI<6>(a, b, c, d, x12 + 0x655b59c3u);
        stepI<10>(d, a, b, c, x3 + 0x8f0ccc92u);
        stepI<15>(c, d, a, b, x10 + 0xffeff47du);
        stepI<21>(b, c, d, a, x1 + 0x85845dd1u);
        stepI<6>(a, b, c, d, x8 + 0x6fa87e4fu);
        stepI<10>(d, a, b, c, x15 + 0xfe2ce6e0u);
        stepI<15>(c, d, a, b, x6 + 0xa3014314u);
        stepI<21>(b, c, d, a, x13 + 0x4e0811a1u);
        stepI<6>(a, b, c, d, x4 + 0xf7537e82u);
        stepI<10>(d, a, b, c, x11 + 0xbd3af235u);
        stepI<15>(c, d, a, b, x2 + 0x2ad7d2bbu);
        stepI<21>(b, c, d, a, x9 + 0xeb86d391u);

        // Without this addition the rounds could be run backwards from the result. The sums are
        // also the starting values of the next block.
        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }

    // The caller's state is written only here, once the last block is done.
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

} // namespace vorlan
