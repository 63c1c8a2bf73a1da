// SPDX-License-Identifier: MIT
#include "par2/packet_writer.h"

#include <algorithm>

#include "par2/packet.h"

namespace vorlan {
namespace {

// Builds packets as byte vectors by appending fields in turn, so the order of the calls is the
// byte layout. The body functions lay out one kind of body each, and buildPacket hashes a finished
// body and puts the header in front of it. For a body too large to hold, a caller uses
// startPacketHash, feeds the body to the hasher itself and hands the digest to packetHeader.
void appendLittle(PacketBytes& bytes, std::uint64_t value, int width) {
    // Lowest byte first whatever the host's byte order: 0x0102 at width 4 gives 02 01 00 00.
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendDigest(PacketBytes& bytes, const Md5Digest& digest) {
    bytes.insert(bytes.end(), digest.begin(), digest.end());
}

// Pads by the size of the whole vector, so what precedes the text must be a multiple of 4 itself.
// After the 56 fixed bytes of a file description, a 5-byte name makes 61 and gets three zeros.
void appendPadded(PacketBytes& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0) bytes.push_back(0);
}

} // namespace

PacketBytes packetHeader(const Md5Digest& setId, const par2_format::PacketType& type,
                         std::uint64_t bodySize, const Md5Digest& packetHash) {
    PacketBytes header(par2_format::kMagic.begin(), par2_format::kMagic.end());
    // The length counts the header too: a 20-byte body is stored as 84.
    appendLittle(header, par2_format::kHeaderSize + bodySize, 8);
    appendDigest(header, packetHash);
    appendDigest(header, setId);
    header.insert(header.end(), type.begin(), type.end());
    return header;
}

void startPacketHash(Md5Hasher& hasher, const Md5Digest& setId,
                     const par2_format::PacketType& type) {
    hasher.start();
    hasher.updateBytes(setId.data(), setId.size());
    hasher.updateBytes(type.data(), type.size());
}

PacketBytes buildPacket(const Md5Digest& setId, const par2_format::PacketType& type,
                        const PacketBytes& body) {
    Md5Hasher hasher;
    startPacketHash(hasher, setId, type);
    hasher.updateBytes(body.data(), body.size());
    Md5Digest hash{};
    std::copy(hasher.digest(), hasher.digest() + hash.size(), hash.begin());
    PacketBytes packet = packetHeader(setId, type, body.size(), hash);
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

Md5Digest par2FileId(const Md5Digest& first16kMd5, std::uint64_t length, const std::string& name) {
    PacketBytes hashed;
    appendDigest(hashed, first16kMd5);
    appendLittle(hashed, length, 8);
    // The name goes in without padding; padding it as the body does would give another ID.
    hashed.insert(hashed.end(), name.begin(), name.end());
    return md5Of(hashed.data(), hashed.size());
}

bool fileIdLess(const Md5Digest& a, const Md5Digest& b) {
    // The last byte weighs most, so comparison starts there.
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i];
    }
    // Equal IDs are not less, as std::sort requires.
    return false;
}

PacketBytes mainPacketBody(std::uint64_t sliceSize, const std::vector<Md5Digest>& recoveryIds,
                           const std::vector<Md5Digest>& otherIds) {
    PacketBytes body;
    appendLittle(body, sliceSize, 8);
    // Marks where the first list ends; the second has no count of its own.
    appendLittle(body, recoveryIds.size(), 4);
    for (const Md5Digest& id : recoveryIds) appendDigest(body, id);
    for (const Md5Digest& id : otherIds) appendDigest(body, id);
    return body;
}

PacketBytes fileDescriptionBody(const Md5Digest& fileId, const Md5Digest& fileMd5,
                                const Md5Digest& first16kMd5, std::uint64_t length,
                                const std::string& name) {
    PacketBytes body;
    appendDigest(body, fileId);
    appendDigest(body, fileMd5);
    appendDigest(body, first16kMd5);
    appendLittle(body, length, 8);
    appendPadded(body, name);
    return body;
}

PacketBytes sliceChecksumBody(const Md5Digest& fileId, const std::vector<SliceChecksum>& slices) {
    PacketBytes body;
    // 16 bytes of ID, then 16 + 4 per slice: always a multiple of 4, so no padding is needed.
    body.reserve(16 + 20 * slices.size());
    appendDigest(body, fileId);
    for (const SliceChecksum& slice : slices) {
        appendDigest(body, slice.md5);
        appendLittle(body, slice.crc32, 4);
    }
    return body;
}

PacketBytes creatorBody(const std::string& text) {
    PacketBytes body;
    appendPadded(body, text);
    return body;
}

} // namespace vorlan
