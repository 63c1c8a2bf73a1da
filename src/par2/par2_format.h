// SPDX-License-Identifier: MIT
#pragma once

// The on-disk layout of PAR 2.0 files, in one place. A file is a sequence
// of packets, each a 64-byte header and a body; every integer is
// little-endian and every packet length is a multiple of 4.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlan::par2_format {

using PacketType = std::array<std::uint8_t, 16>;

// Header ---------------------------------------------------------------------

inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::array<std::uint8_t, 8> kMagic = {'P', 'A', 'R', '2', 0, 'P', 'K', 'T'};
inline constexpr std::size_t kMagicOffset = 0;
inline constexpr std::size_t kLengthOffset = 8;       // 64-bit, whole packet
inline constexpr std::size_t kPacketHashOffset = 16;  // MD5 of bytes 32 .. end
inline constexpr std::size_t kSetIdOffset = 32;
inline constexpr std::size_t kTypeOffset = 48;
// The packet hash covers every byte from here to the end of the packet.
inline constexpr std::size_t kHashedFrom = kSetIdOffset;

// Packet types ----------------------------------------------------------------

inline constexpr PacketType kMainType = {'P', 'A', 'R', ' ', '2', '.', '0', 0,
                                         'M', 'a', 'i', 'n', 0,   0,   0,   0};
inline constexpr PacketType kFileDescriptionType = {'P', 'A', 'R', ' ', '2', '.', '0', 0,
                                                    'F', 'i', 'l', 'e', 'D', 'e', 's', 'c'};
inline constexpr PacketType kSliceChecksumType = {'P', 'A', 'R', ' ', '2', '.', '0', 0,
                                                  'I', 'F', 'S', 'C', 0,   0,   0,   0};
inline constexpr PacketType kRecoverySliceType = {'P', 'A', 'R', ' ', '2', '.', '0', 0,
                                                  'R', 'e', 'c', 'v', 'S', 'l', 'i', 'c'};
inline constexpr PacketType kCreatorType = {'P', 'A', 'R', ' ', '2', '.', '0', 0,
                                            'C', 'r', 'e', 'a', 't', 'o', 'r', 0};
inline constexpr PacketType kUnicodeNameType = {'P', 'A', 'R', ' ', '2', '.', '0', 0,
                                                'U', 'n', 'i', 'F', 'i', 'l', 'e', 'N'};

// Bodies ------------------------------------------------------------------------

// Main: slice size (64-bit), count of recovery set files (32-bit), then the
// file IDs of the recovery set and of the non-recovery set, 16 bytes each.
inline constexpr std::size_t kMainFixedSize = 12;
// File Description: file ID, MD5 of the file, MD5 of its first 16 KiB, length
// (64-bit), then the name padded with zero bytes to a multiple of 4.
inline constexpr std::size_t kFileDescriptionFixedSize = 56;
inline constexpr std::size_t kFileDescriptionNameOffset = 56;
// Input File Slice Checksum: file ID, then an MD5 and a CRC32 per slice.
inline constexpr std::size_t kSliceChecksumFixedSize = 16;
inline constexpr std::size_t kSliceChecksumEntrySize = 20;
// Recovery Slice: exponent (32-bit), then the slice.
inline constexpr std::size_t kRecoverySliceFixedSize = 4;
// Unicode filename: file ID, then the name in UTF-16LE padded with zeros.
inline constexpr std::size_t kUnicodeNameFixedSize = 16;

// How much of the start of a file the file description hashes on its own.
inline constexpr std::size_t kFirstBytesHashed = 16384;

// Input slices get the distinct constants of GF(2^16) of order 65535; there
// are 32768 of them, so no recovery set has more input slices.
inline constexpr std::uint32_t kMaxInputSlices = 32768;
// Recovery exponents are 16-bit values in practice; 65535 of them are distinct.
inline constexpr std::uint32_t kMaxExponent = 65534;

} // namespace vorlan::par2_format
