// SPDX-License-Identifier: MIT
#include "par2/packet.h"

#include <algorithm>
#include <cstring>

#include "app/stored_names.h"

namespace vorlan {
namespace {

// Decodes PAR 2.0 packets from raw bytes into structs. readPacketHeader handles the header that
// starts each packet, and the parse functions each take one kind of body with its size. Sizes are
// tested before the fields are read, and a body that does not fit its layout gives false. Hashes
// are copied out here but not compared with the data.
Md5Digest digestAt(const std::uint8_t* bytes) {
    Md5Digest digest{};
    std::memcpy(digest.data(), bytes, digest.size());
    return digest;
}

// The stored bytes up to the zero padding at their end.
std::size_t withoutTrailingZeros(const std::uint8_t* bytes, std::size_t size) {
    while (size > 0 && bytes[size - 1] == 0) --size;
    return size;
}

} // namespace

std::uint32_t readLittle32(const std::uint8_t* bytes) {
    // Put together byte by byte, so the host's byte order and the alignment do not matter: 78 56
    // 34 12 gives 0x12345678. The casts come before the shifts because a byte would otherwise be
    // shifted as a signed int.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint64_t readLittle64(const std::uint8_t* bytes) {
    return static_cast<std::uint64_t>(readLittle32(bytes)) |
           static_cast<std::uint64_t>(readLittle32(bytes + 4)) << 32;
}

bool readPacketHeader(const std::uint8_t* bytes, PacketHeader& header) {
    using namespace par2_format;
    // There is no size parameter: the caller must provide at least kHeaderSize readable bytes.
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes + kMagicOffset)) return false;
    header.length = readLittle64(bytes + kLengthOffset);
    // The lower bound lets a caller subtract the header size without wrapping. On this return
    // header.length is already overwritten.
    if (header.length < kHeaderSize || header.length % 4 != 0) return false;
    header.packetHash = digestAt(bytes + kPacketHashOffset);
    header.setId = digestAt(bytes + kSetIdOffset);
    std::memcpy(header.type.data(), bytes + kTypeOffset, header.type.size());
    return true;
}

bool parseMainPacket(const std::uint8_t* body, std::size_t size, MainPacket& main) {
    using namespace par2_format;
    // The first test guards the unsigned subtraction in the second, which would wrap for a short
    // body.
    if (size < kMainFixedSize || (size - kMainFixedSize) % 16 != 0) return false;
    const std::uint64_t sliceSize = readLittle64(body);
    const std::uint32_t recoveryCount = readLittle32(body + 8);
    const std::size_t idCount = (size - kMainFixedSize) / 16;
    // The stored count may not exceed the ids that the body really holds. main is untouched until
    // these checks pass.
    if (sliceSize == 0 || sliceSize % 4 != 0 || recoveryCount > idCount) return false;
    main.sliceSize = sliceSize;
    main.recoveryFileIds.clear();
    main.otherFileIds.clear();
    for (std::size_t i = 0; i < idCount; ++i) {
        const Md5Digest id = digestAt(body + kMainFixedSize + 16 * i);
        (i < recoveryCount ? main.recoveryFileIds : main.otherFileIds).push_back(id);
    }
    return true;
}

bool parseFileDescriptionPacket(const std::uint8_t* body, std::size_t size,
                                FileDescriptionPacket& description) {
    using namespace par2_format;
    if (size < kFileDescriptionFixedSize) return false;
    description.fileId = digestAt(body);
    description.fileMd5 = digestAt(body + 16);
    description.first16kMd5 = digestAt(body + 32);
    description.length = readLittle64(body + 48);
    const std::uint8_t* name = body + kFileDescriptionNameOffset;
    const std::size_t nameSize = withoutTrailingZeros(name, size - kFileDescriptionNameOffset);
    // Assigned by length, so a zero byte within the name is kept; only the padding at the end is
    // dropped.
    description.name.assign(reinterpret_cast<const char*>(name), nameSize);
    return true;
}

bool parseSliceChecksumPacket(const std::uint8_t* body, std::size_t size,
                              SliceChecksumPacket& checksums) {
    using namespace par2_format;
    if (size < kSliceChecksumFixedSize ||
        (size - kSliceChecksumFixedSize) % kSliceChecksumEntrySize != 0) {
        return false;
    }
    checksums.fileId = digestAt(body);
    const std::size_t count = (size - kSliceChecksumFixedSize) / kSliceChecksumEntrySize;
    // The count follows from the body's size, so the allocation stays in proportion to the data.
    // No entries is valid and leaves the list empty.
    checksums.slices.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = body + kSliceChecksumFixedSize + kSliceChecksumEntrySize * i;
        checksums.slices[i].md5 = digestAt(entry);
        checksums.slices[i].crc32 = readLittle32(entry + 16);
    }
    return true;
}

bool parseUnicodeNamePacket(const std::uint8_t* body, std::size_t size, UnicodeNamePacket& name) {
    using namespace par2_format;
    if (size < kUnicodeNameFixedSize) return false;
    name.fileId = digestAt(body);
    const std::uint8_t* units = body + kUnicodeNameFixedSize;
    std::size_t unitBytes = size - kUnicodeNameFixedSize;
    // Padding is whole zero units; a name holding a zero unit elsewhere is
    // refused later, when the decoded name is found shorter than the stored.
    while (unitBytes >= 2 && units[unitBytes - 1] == 0 && units[unitBytes - 2] == 0) unitBytes -= 2;
    // Removing pairs keeps an odd size odd, so half a unit is still noticed here.
    if (unitBytes % 2 != 0) return false;
    name.name = decodeUtf16Name(units, unitBytes);
    return true;
}

std::string parseCreatorPacket(const std::uint8_t* body, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(body), withoutTrailingZeros(body, size));
    for (char& c : text) {
        if (c < 0x20 || c > 0x7E) c = '?';
    }
    return text;
}

} // namespace vorlan
