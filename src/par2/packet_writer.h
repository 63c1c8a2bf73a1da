// SPDX-License-Identifier: MIT
#pragma once

// Packets as they are written: the inverse of the parses in packet.h. Every
// body is padded with zero bytes to a multiple of 4, and a whole packet
// carries its hash over the set ID, the type and the body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hash/md5_hasher.h"
#include "par2/par2_format.h"

namespace vorlan {

using PacketBytes = std::vector<std::uint8_t>;

// Magic, length, packet hash, set ID, type and `body` (a multiple of 4 bytes).
PacketBytes buildPacket(const Md5Digest& setId, const par2_format::PacketType& type,
                        const PacketBytes& body);

// The 64 header bytes of a packet whose body is `bodySize` bytes and whose
// hash was computed elsewhere (recovery slices are hashed as they stream).
PacketBytes packetHeader(const Md5Digest& setId, const par2_format::PacketType& type,
                         std::uint64_t bodySize, const Md5Digest& packetHash);
// Starts the packet hash of a packet: set ID and type; the body follows.
void startPacketHash(Md5Hasher& hasher, const Md5Digest& setId,
                     const par2_format::PacketType& type);

// A file's ID: the MD5 of its first-16-KiB hash, its length and its name.
Md5Digest par2FileId(const Md5Digest& first16kMd5, std::uint64_t length, const std::string& name);

// IDs in the order of the main packet: as 16-byte little-endian numbers.
bool fileIdLess(const Md5Digest& a, const Md5Digest& b);

PacketBytes mainPacketBody(std::uint64_t sliceSize, const std::vector<Md5Digest>& recoveryIds,
                           const std::vector<Md5Digest>& otherIds);
PacketBytes fileDescriptionBody(const Md5Digest& fileId, const Md5Digest& fileMd5,
                                const Md5Digest& first16kMd5, std::uint64_t length,
                                const std::string& name);
struct SliceChecksum;
PacketBytes sliceChecksumBody(const Md5Digest& fileId, const std::vector<SliceChecksum>& slices);
PacketBytes creatorBody(const std::string& text);

} // namespace vorlan
