// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hash/md5_hasher.h"
#include "par2/par2_format.h"

namespace vorlan {

// The fixed header of a packet, as read: nothing in it is trusted until the
// packet hash has been checked over the bytes that follow.
struct PacketHeader {
    std::uint64_t length = 0;  // whole packet, header included
    Md5Digest packetHash{};
    Md5Digest setId{};
    par2_format::PacketType type{};
};

// Reads the 64 header bytes at `bytes`. False when the magic is absent or the
// length is not a multiple of 4 or is shorter than the header.
bool readPacketHeader(const std::uint8_t* bytes, PacketHeader& header);

// The bodies of the packets a set is built from. Each parse takes the body
// bytes of a packet whose hash has been checked and returns false for a body
// that does not have the packet's shape; counts come from the body's size,
// never from a value read inside it.

struct MainPacket {
    std::uint64_t sliceSize = 0;              // a non-zero multiple of 4
    std::vector<Md5Digest> recoveryFileIds;  // the files the recovery slices protect
    std::vector<Md5Digest> otherFileIds;     // described and checked, not protected
};
bool parseMainPacket(const std::uint8_t* body, std::size_t size, MainPacket& main);

struct FileDescriptionPacket {
    Md5Digest fileId{};
    Md5Digest fileMd5{};
    Md5Digest first16kMd5{};
    std::uint64_t length = 0;
    std::string name;  // the stored bytes without the zero padding after them
};
bool parseFileDescriptionPacket(const std::uint8_t* body, std::size_t size,
                                FileDescriptionPacket& description);

struct SliceChecksum {
    Md5Digest md5{};
    std::uint32_t crc32 = 0;
};
struct SliceChecksumPacket {
    Md5Digest fileId{};
    std::vector<SliceChecksum> slices;  // in file order
};
bool parseSliceChecksumPacket(const std::uint8_t* body, std::size_t size,
                              SliceChecksumPacket& checksums);

struct UnicodeNamePacket {
    Md5Digest fileId{};
    std::string name;  // UTF-8; empty when the stored name is empty
};
bool parseUnicodeNamePacket(const std::uint8_t* body, std::size_t size, UnicodeNamePacket& name);

// The creator's text, without zero padding, with every byte outside
// printable ASCII shown as '?'.
std::string parseCreatorPacket(const std::uint8_t* body, std::size_t size);

std::uint32_t readLittle32(const std::uint8_t* bytes);
std::uint64_t readLittle64(const std::uint8_t* bytes);

} // namespace vorlan
