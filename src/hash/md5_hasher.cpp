// SPDX-License-Identifier: MIT
#include "hash/md5_hasher.h"

#include <algorithm>
#include <cstring>

#include "hash/md5_compress.h"

namespace vorlan {
namespace {

// Splits a message of any bit length into 64-byte blocks, runs them through md5Compress and turns
// the last state into a digest. The public updates accept input only between start and finish,
// hand it to appendBytes or appendBits, and then add its length to bitCount_. Both append paths
// share block_ and bitsInBlock_, so byte and bit input can be mixed. digest calls finish, which
// pads through appendBits directly, so the padding never enters bitCount_. After that the hasher
// takes no more input until start or resume opens a new message.
constexpr std::array<std::uint32_t, 4> kInitialState{0x67452301u, 0xefcdab89u, 0x98badcfeu,
                                                     0x10325476u};
constexpr std::uint32_t kBlockBits = 512;
// Bit 448 is byte 56: the last 64 bits of the final block hold the message length.
constexpr std::uint32_t kLengthFieldBit = 448;

} // namespace

Md5Hasher::Md5Hasher()
{
    start();
}

void Md5Hasher::reset()
{
    started_ = false;
    finished_ = false;
    bitCount_ = 0;
    block_.fill(0);
    bitsInBlock_ = 0;
    state_ = kInitialState;
    digest_.fill(0);
}

void Md5Hasher::start()
{
    reset();
    started_ = true;
}

void Md5Hasher::resume(const std::array<std::uint32_t, 4>& state, std::uint64_t byteCount)
{
    // Must come first, since it resets the state and count set below. It also empties block_, so
    // bytes beyond the last whole group have to be fed again through an update.
    start();
    state_ = state;
    bitCount_ = byteCount * 8;
}

void Md5Hasher::transform(const std::uint8_t* block)
{
    md5Compress(state_, block, 1);
}

// The block holds bitsInBlock_ bits and zeros after them; every path keeps
// that, because the bit path ORs into it.
void Md5Hasher::appendBytes(const std::uint8_t* data, std::size_t byteCount)
{
    // Callers guarantee that bitsInBlock_ is a multiple of 8. With 60 bytes held and 10 arriving,
    // 4 complete the block, it is compressed, and the other 6 start the next one, leaving
    // bitsInBlock_ at 48.
    std::size_t used = bitsInBlock_ / 8;
    if (used != 0) {
        const std::size_t taken = std::min(byteCount, block_.size() - used);
        std::memcpy(block_.data() + used, data, taken);
        used += taken;
        data += taken;
        byteCount -= taken;
        if (used < block_.size()) {
            bitsInBlock_ = static_cast<std::uint32_t>(used * 8);
            return;
        }
        transform(block_.data());
        block_.fill(0);
    }
    const std::size_t wholeGroups = byteCount / block_.size();
    md5Compress(state_, data, wholeGroups);
    data += wholeGroups * block_.size();
    byteCount -= wholeGroups * block_.size();
    // block_ is all zeros at this point, whether it was empty on entry or has just been cleared,
    // so the copy leaves zeros behind the new bytes.
    if (byteCount != 0) {
        std::memcpy(block_.data(), data, byteCount);
    }
    bitsInBlock_ = static_cast<std::uint32_t>(byteCount * 8);
}

void Md5Hasher::appendBits(const std::uint8_t* data, std::uint64_t bitCount)
{
    if (bitsInBlock_ % 8 == 0) {
        const std::uint64_t wholeBytes = bitCount / 8;
        appendBytes(data, static_cast<std::size_t>(wholeBytes));
        data += wholeBytes;
        bitCount %= 8;
    } else {
        // Misaligned: each input byte straddles two block bytes.
        const unsigned shift = bitsInBlock_ % 8;
        for (; bitCount >= 8; bitCount -= 8) {
            const std::uint8_t byte = *data++;
            // With shift 3, the byte 0xFF puts 0x1F into the low five bits here, and its spill
            // 0xE0 becomes the top three bits of the next block byte.
            block_[bitsInBlock_ / 8] |= static_cast<std::uint8_t>(byte >> shift);
            bitsInBlock_ += 8;
            const auto spill = static_cast<std::uint8_t>(byte << (8 - shift));
            if (bitsInBlock_ >= kBlockBits) {
                transform(block_.data());
                block_.fill(0);
                // From 507 bits held, one byte leads to 515: the block is compressed and the 3
                // bits left over are the spill in byte 0.
                bitsInBlock_ -= kBlockBits;
                block_[0] = spill;
            } else {
                block_[bitsInBlock_ / 8] |= spill;
            }
        }
    }
    // Fewer than 8 bits remain after either branch, so this slow loop stays short.
    for (std::uint64_t bit = 0; bit < bitCount; ++bit) {
        const unsigned inputBit = (data[bit / 8] >> (7 - bit % 8)) & 1u;
        if (inputBit != 0) {
            block_[bitsInBlock_ / 8] |= static_cast<std::uint8_t>(0x80u >> (bitsInBlock_ % 8));
        }
        if (++bitsInBlock_ == kBlockBits) {
            transform(block_.data());
            block_.fill(0);
            bitsInBlock_ = 0;
        }
    }
}

bool Md5Hasher::updateBits(const void* data, std::uint64_t bitCount)
{
    if (!started_ || finished_) {
        return false;
    }
    appendBits(static_cast<const std::uint8_t*>(data), bitCount);
    bitCount_ += bitCount;
    return true;
}

bool Md5Hasher::updateBytes(const void* data, std::size_t byteCount)
{
    if (!started_ || finished_) {
        return false;
    }
    if (bitsInBlock_ % 8 == 0) {
        appendBytes(static_cast<const std::uint8_t*>(data), byteCount);
    } else {
        appendBits(static_cast<const std::uint8_t*>(data), std::uint64_t{byteCount} * 8);
    }
    bitCount_ += std::uint64_t{byteCount} * 8;
    return true;
}

void Md5Hasher::finish()
{
    if (finished_ || !started_) {
        return;
    }
    const std::uint8_t closingBit = 0x80;
    appendBits(&closingBit, 1);
    // A 55-byte message holds 441 bits after the closing bit, so the length fits in the same
    // block. A 56-byte one holds 449, so that block goes out first and the length goes into a
    // block of zeros.
    if (bitsInBlock_ > kLengthFieldBit) {
        transform(block_.data());
        block_.fill(0);
    }
    for (int i = 0; i < 8; ++i) {
        // The length is stored least significant byte first, as are the state words in the digest
        // below.
        block_[56 + i] = static_cast<std::uint8_t>(bitCount_ >> (8 * i));
    }
    transform(block_.data());
    block_.fill(0);
    bitsInBlock_ = 0;
    finished_ = true;
    for (int word = 0; word < 4; ++word) {
        for (int i = 0; i < 4; ++i) {
            digest_[4 * word + i] = static_cast<std::uint8_t>(state_[word] >> (8 * i));
        }
    }
}

const std::uint8_t* Md5Hasher::digest()
{
    if (!started_) {
        return nullptr;
    }
    finish();
    // Points into this object, so a later reset, start or resume overwrites what the caller sees.
    return digest_.data();
}

bool Md5Hasher::digestText(std::string& text)
{
    if (digest() == nullptr) {
        return false;
    }
    text = digestToHex(digest_);
    return true;
}

Md5Digest md5Of(const void* data, std::size_t byteCount)
{
    Md5Hasher hasher;
    hasher.updateBytes(data, byteCount);
    Md5Digest result;
    std::memcpy(result.data(), hasher.digest(), result.size());
    return result;
}

std::string digestToHex(const Md5Digest& digest)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        text.push_back(kHexDigits[byte >> 4]);
        text.push_back(kHexDigits[byte & 0x0f]);
    }
    return text;
}

} // namespace vorlan
