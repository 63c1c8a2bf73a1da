// SPDX-License-Identifier: MIT
#include "hash/md5_hasher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorlan {
namespace {

// Holds Md5Hasher to published digests, to the one-call md5Of and to its own result when fed a
// single bit at a time. The helpers turn a message into hex text by different routes, as whole
// bytes or as bits, so that a test can demand the same text from each. They all end in hexOf,
// which needs no finish call beforehand because digestText closes the message itself. The
// remaining tests cover the order of calls, copies and a message long enough to need more than 32
// bits for its length.
std::string hexOf(Md5Hasher& hasher)
{
    std::string text;
    EXPECT_TRUE(hasher.digestText(text));
    return text;
}

std::string hexOfBytes(const std::string& message)
{
    // A new hasher accepts input straight away; start is needed only after a reset or for another
    // message.
    Md5Hasher hasher;
    EXPECT_TRUE(hasher.updateBytes(message.data(), message.size()));
    return hexOf(hasher);
}

// Feeds `bits` one at a time: the simplest path, the reference for the others.
std::string hexOfSingleBits(const std::vector<bool>& bits)
{
    Md5Hasher hasher;
    for (const bool bit : bits) {
        // updateBits takes the most significant bit of a byte first, so a lone bit has to sit in
        // 0x80.
        const std::uint8_t byte = bit ? 0x80 : 0x00;
        EXPECT_TRUE(hasher.updateBits(&byte, 1));
    }
    return hexOf(hasher);
}

std::vector<bool> bitsOf(const std::uint8_t* data, std::size_t bitCount)
{
    std::vector<bool> bits;
    for (std::size_t i = 0; i < bitCount; ++i) {
        // The same order as updateBits, highest bit first: bit 0 is byte 0 shifted by 7, bit 9 is
        // byte 1 shifted by 6.
        bits.push_back(((data[i / 8] >> (7 - i % 8)) & 1) != 0);
    }
    return bits;
}

std::vector<std::uint8_t> patternBytes(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    std::uint32_t x = 0x12345678u;
    // A linear congruential generator with a fixed start, so the data is the same on every run.
    // The unsigned product wraps modulo 2^32 by definition, and the top byte is taken because the
    // low bits of such a generator repeat after short cycles.
    for (auto& byte : bytes) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

struct KnownAnswer {
    std::string message;
    // Lower-case hex. The tests compare it with a std::string, so the characters are compared and
    // not the pointers.
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const KnownAnswer kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890"
     "1234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// Padding edges: 55 bytes leave room for the closing bit and length in one
// group, 56 do not; 63-65 and 127-129 straddle group boundaries.
// Digests of that many 'a' bytes, from coreutils md5sum.
const KnownAnswer kGroupEdges[] = {
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    {std::string(127, 'a'), "020406e1d05cdc2aa287641f7ae2cc39"},
    {std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70"},
    {std::string(129, 'a'), "b325dc1c6f5e7a2b7cf465b9feab7948"},
};

TEST(Md5Hasher, Rfc1321SuiteAndGroupEdges)
{
    for (const KnownAnswer& answer : kRfc1321Suite) {
        EXPECT_EQ(hexOfBytes(answer.message), answer.digest) << '"' << answer.message << '"';
        EXPECT_EQ(digestToHex(md5Of(answer.message.data(), answer.message.size())),
                  answer.digest);
    }
    for (const KnownAnswer& answer : kGroupEdges) {
        EXPECT_EQ(hexOfBytes(answer.message), answer.digest) << answer.message.size() << " bytes";
        // The same message through the bit path.
        Md5Hasher hasher;
        // The length is in bits here: 55 bytes are passed as 440.
        ASSERT_TRUE(hasher.updateBits(answer.message.data(), answer.message.size() * 8));
        EXPECT_EQ(hexOf(hasher), answer.digest) << answer.message.size() << " bytes as bits";
    }
}

TEST(Md5Hasher, EverySplitOfTheInputGivesTheSameDigest)
{
    const std::vector<std::uint8_t> data = patternBytes(200);
    const std::string whole = digestToHex(md5Of(data.data(), data.size()));
    for (std::size_t first = 0; first <= data.size(); ++first) {
        // These sizes lie around the 64-byte group: after a first piece of 1 byte, 63 more fill
        // the group exactly and 64 run one byte over.
        for (const std::size_t second : {std::size_t{0}, std::size_t{1}, std::size_t{63},
                                         std::size_t{64}, std::size_t{65}}) {
            // Clamping keeps the third length from wrapping below zero: with first at 190 and
            // second at 63 the middle is 10 and nothing is left over.
            const std::size_t middle = std::min(second, data.size() - first);
            Md5Hasher hasher;
            hasher.updateBytes(data.data(), first);
            hasher.updateBytes(data.data() + first, middle);
            hasher.updateBytes(data.data() + first + middle, data.size() - first - middle);
            ASSERT_EQ(hexOf(hasher), whole) << "split at " << first << " and +" << middle;
        }
    }
}

TEST(Md5Hasher, FourBitsAndFourBitsEqualOneByte)
{
    const std::uint8_t byte = 0xA7;
    // The upper four bits of 0xA7 are 0xA and the lower four 0x7. Since bits are read from the
    // top, the 7 must be moved up, giving 0x70 once the cast drops the overflow.
    const std::uint8_t lowNibbleFirst = static_cast<std::uint8_t>(byte << 4);
    Md5Hasher split;
    ASSERT_TRUE(split.updateBits(&byte, 4));
    ASSERT_TRUE(split.updateBits(&lowNibbleFirst, 4));
    EXPECT_EQ(split.bitCount(), 8u);
    EXPECT_EQ(hexOf(split), digestToHex(md5Of(&byte, 1)));
}

// Messages that are not whole bytes, and byte input arriving while the block
// holds a partial byte, against the one-bit-at-a-time reference.
TEST(Md5Hasher, UnalignedBitInputMatchesSingleBitFeeding)
{
    const std::vector<std::uint8_t> data = patternBytes(160);
    // The length field starts at bit 448 of a group. With no bytes following, 447 bits leave just
    // enough room for the closing bit, 449 push the length into another group, and 511 stop one
    // bit short of a full one.
    for (const std::size_t leadBits : {1u, 3u, 7u, 9u, 447u, 449u, 511u}) {
        for (const std::size_t byteCount : {0u, 1u, 55u, 64u, 150u}) {
            std::vector<bool> bits = bitsOf(data.data(), leadBits);
            // The tail starts at byte 5 and is at most 150 bytes long, so it ends within the 160
            // bytes of data.
            const std::vector<bool> tail = bitsOf(data.data() + 5, byteCount * 8);
            bits.insert(bits.end(), tail.begin(), tail.end());

            Md5Hasher viaBytes;
            ASSERT_TRUE(viaBytes.updateBits(data.data(), leadBits));
            // After 3 lead bits each byte is split: its top five bits complete one byte of the
            // block and its low three begin the next.
            ASSERT_TRUE(viaBytes.updateBytes(data.data() + 5, byteCount));
            EXPECT_EQ(viaBytes.bitCount(), bits.size());
            EXPECT_EQ(hexOf(viaBytes), hexOfSingleBits(bits))
                << leadBits << " bits then " << byteCount << " bytes";
        }
    }
    // A message ending in a partial byte: bits 0..12 of the data.
    Md5Hasher thirteen;
    ASSERT_TRUE(thirteen.updateBits(data.data(), 13));
    EXPECT_EQ(hexOf(thirteen), hexOfSingleBits(bitsOf(data.data(), 13)));
    // The bits after the requested count do not leak in.
    std::vector<std::uint8_t> altered(data.begin(), data.begin() + 2);
    // Thirteen bits are byte 0 and the top five of byte 1; 0x07 flips just the three bits after
    // them.
    altered[1] ^= 0x07;
    Md5Hasher alteredHasher;
    ASSERT_TRUE(alteredHasher.updateBits(altered.data(), 13));
    EXPECT_EQ(hexOf(alteredHasher), hexOf(thirteen));
}

TEST(Md5Hasher, LifecycleRules)
{
    Md5Hasher hasher;
    // After reset there is no message at all: no digest, the caller's text left alone, and input
    // refused and not counted until start is called.
    hasher.reset();
    EXPECT_EQ(hasher.digest(), nullptr);
    std::string text = "unchanged";
    EXPECT_FALSE(hasher.digestText(text));
    EXPECT_EQ(text, "unchanged");
    const char abc[] = "abc";
    EXPECT_FALSE(hasher.updateBits(abc, 24));
    EXPECT_FALSE(hasher.updateBytes(abc, 3));
    EXPECT_EQ(hasher.bitCount(), 0u);

    hasher.start();
    ASSERT_TRUE(hasher.updateBytes(abc, 3));
    hasher.finish();
    ASSERT_NE(hasher.digest(), nullptr);
    // The digest is copied out because comparing the hasher's own memory with itself later would
    // prove nothing.
    const Md5Digest first = [&] {
        Md5Digest d;
        std::copy_n(hasher.digest(), d.size(), d.begin());
        return d;
    }();
    // A second finish must do nothing; padding the message again would change the digest.
    hasher.finish();
    EXPECT_FALSE(hasher.updateBits(abc, 24));
    EXPECT_FALSE(hasher.updateBytes(abc, 3));
    // The count is that of the message alone, 3 bytes of 8 bits: neither the padding nor the
    // refused updates add to it.
    EXPECT_EQ(hasher.bitCount(), 24u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), hasher.digest()));
    EXPECT_EQ(hexOf(hasher), "900150983cd24fb0d6963f7d28e17f72");

    // A copy carries on independently of the original.
    Md5Hasher partial;
    partial.updateBytes("ab", 2);
    // The two bytes still waiting in the unfinished block must be copied too. If both hashers
    // shared that block, the "x" added below would spoil the copy's "abc".
    Md5Hasher copy = partial;
    copy.updateBytes("c", 1);
    partial.updateBytes("x", 1);
    EXPECT_EQ(hexOf(copy), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_NE(hexOf(partial), hexOf(copy));

    // digest finishes on its own; start begins a new message.
    Md5Hasher implicit;
    implicit.updateBytes(abc, 3);
    EXPECT_EQ(digestToHex(md5Of(abc, 3)), hexOf(implicit));
    // Starting again drops the finished message, so with no further input the result is the digest
    // of the empty message.
    implicit.start();
    EXPECT_EQ(hexOf(implicit), "d41d8cd98f00b204e9800998ecf8427e");
}

// 2^29 bytes is a bit count of 2^32: the length field must not wrap.
TEST(Md5Hasher, LengthOfFiveHundredTwelveMebibytesDoesNotWrap)
{
    const std::vector<std::uint8_t> zeros(std::size_t{1} << 20, 0);
    Md5Hasher hasher;
    // 512 rounds of 2^20 bytes make 2^29 bytes without holding them all in memory.
    for (int i = 0; i < 512; ++i) {
        hasher.updateBytes(zeros.data(), zeros.size());
    }
    // A 32-bit counter would read 0 here, and the padding would then carry the length of an empty
    // message.
    EXPECT_EQ(hasher.bitCount(), std::uint64_t{1} << 32);
    // From: head -c 536870912 /dev/zero | md5sum
    EXPECT_EQ(hexOf(hasher), "aa559b4e3523a6c931f08f4df52d58f2");
}

} // namespace
} // namespace vorlan
