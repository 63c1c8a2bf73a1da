// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlan {

using Md5Digest = std::array<std::uint8_t, 16>;

// Incremental MD5 (RFC 1321), bit-granular. Copyable by value.
//
// Whole 64-byte groups handed to updateBytes are compressed straight from the
// caller's memory; only a partial group at either end is copied.
class Md5Hasher {
public:
    Md5Hasher();  // reset and started

    void reset();  // not started, nothing hashed
    void start();  // reset, then started
    // Started, as if `byteCount` bytes (a multiple of 64) had been hashed
    // into `state`: takes over a message from a lane of md5CompressLanes.
    void resume(const std::array<std::uint32_t, 4>& state, std::uint64_t byteCount);
    bool isAvailable() const { return true; }
    bool started() const { return started_; }
    bool finished() const { return finished_; }
    // Message length hashed so far, in bits.
    std::uint64_t bitCount() const { return bitCount_; }

    // Appends `bitCount` bits from `data`, most significant bit of each byte
    // first. False (nothing appended) before start or after finish.
    bool updateBits(const void* data, std::uint64_t bitCount);
    // The byte-aligned path (it also accepts input while the bits held are
    // not a whole number of bytes, at bit speed). False (nothing appended)
    // before start or after finish.
    bool updateBytes(const void* data, std::size_t byteCount);
    // Appends padding and length; a second call does nothing.
    void finish();
    // Null before start; finishes first when needed.
    const std::uint8_t* digest();
    // 32 lowercase hex digits; false when there is no digest.
    bool digestText(std::string& text);

private:
    void transform(const std::uint8_t* block);
    // Appends without touching bitCount_; the public updates count.
    void appendBytes(const std::uint8_t* data, std::size_t byteCount);
    void appendBits(const std::uint8_t* data, std::uint64_t bitCount);

    bool started_ = false;
    bool finished_ = false;
    std::uint64_t bitCount_ = 0;
    std::array<std::uint8_t, 64> block_{};
    std::uint32_t bitsInBlock_ = 0;
    std::array<std::uint32_t, 4> state_{};
    Md5Digest digest_{};
};

// The MD5 of a byte range in one call.
Md5Digest md5Of(const void* data, std::size_t byteCount);
std::string digestToHex(const Md5Digest& digest);

} // namespace vorlan
