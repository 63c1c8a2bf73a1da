// SPDX-License-Identifier: MIT
// The PAR 2.0 packet scan and the packet body readers on arbitrary bytes.
// Besides surviving, every packet taken must lie inside the file, after the
// one before it, be taken once, and hold no more entries than its bytes.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_check.h"
#include "par2/packet.h"
#include "par2/packet_scanner.h"
#include "par2/par2_format.h"
#include "scratch_directory.h"

using namespace vorlan;
using vorlan::fuzz::require;

namespace {

// Only bodies that their reader accepts are checked; refusing one is a valid outcome, and packet
// types not listed here pass without a check.
void checkBody(const ScannedPacket& packet) {
    using namespace par2_format;
    const std::uint8_t* body = packet.body.data();
    const std::size_t size = packet.body.size();
    const PacketType& type = packet.header.type;
    if (type == kMainType) {
        MainPacket main;
        if (parseMainPacket(body, size, main)) {
            // The subtraction relies on the reader having refused bodies shorter than the fixed
            // part; otherwise it would wrap. Three 16-byte IDs after that part must give three
            // entries over both lists together.
            require(main.recoveryFileIds.size() + main.otherFileIds.size() == (size - kMainFixedSize) / 16,
                    "a main packet lists other than the IDs its body holds");
            require(main.sliceSize != 0 && main.sliceSize % 4 == 0, "an unusable slice size was taken");
        }
    } else if (type == kSliceChecksumType) {
        SliceChecksumPacket checksums;
        if (parseSliceChecksumPacket(body, size, checksums)) {
            // Equality, not a bound, so leftover bytes that fill no whole entry also count as a
            // failure.
            require(checksums.slices.size() * kSliceChecksumEntrySize + kSliceChecksumFixedSize == size,
                    "slice checksums other than the body holds");
        }
    } else if (type == kFileDescriptionType) {
        FileDescriptionPacket description;
        if (parseFileDescriptionPacket(body, size, description)) {
            require(description.name.size() <= size - kFileDescriptionFixedSize, "a name longer than its field");
        }
    } else if (type == kUnicodeNameType) {
        UnicodeNamePacket name;
        if (parseUnicodeNamePacket(body, size, name)) {
            // A UTF-16 unit of two bytes becomes at most three bytes of UTF-8, and a surrogate
            // pair of four bytes becomes four. A 10-byte field can therefore give at most 15.
            require(name.name.size() <= 3 * (size - kUnicodeNameFixedSize) / 2, "a decoded name too long");
        }
    } else if (type == kCreatorType) {
        for (const char c : parseCreatorPacket(body, size)) require(c >= 0x20 && c <= 0x7E, "creator text not printable");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One directory serves all inputs of the process, and each input is written to the same file
    // name in it.
    static const fuzz::ScratchDirectory scratch;
    scratch.write("input.par2", data, size);
    // Fresh for each input, so that packets met in an earlier input cannot affect this scan.
    std::set<Md5Digest> seen;
    PacketScanResult result;
    std::string error;
    if (!scanPacketFile(scratch.path() + "/input.par2", nullptr, seen, result, error)) {
        require(size == 0, "a readable file was refused");
        return 0;
    }
    require(result.fileLength == size, "the scan saw another length");
    std::uint64_t covered = 0;
    // The end of the previous packet, zero before the first. Touching packets are allowed.
    std::uint64_t end = 0;
    std::set<Md5Digest> hashes;
    for (const ScannedPacket& packet : result.packets) {
        require(packet.offset >= end, "packets overlap or go backwards");
        // Checked before the body size below, where a length under the header size would make the
        // subtraction wrap.
        require(packet.header.length >= par2_format::kHeaderSize && packet.header.length % 4 == 0,
                "a packet of impossible length was taken");
        require(packet.offset + packet.header.length <= size, "a packet runs past the end of the file");
        require(packet.body.size() <= packet.header.length - par2_format::kHeaderSize,
                "a body longer than its packet");
        // This set is kept apart from the one handed to the scanner, so the scanner's own
        // bookkeeping is not what proves the point.
        require(hashes.insert(packet.header.packetHash).second, "a packet was taken twice");
        end = packet.offset + packet.header.length;
        covered += packet.header.length;
        checkBody(packet);
    }
    // The packets are now known to be disjoint and inside the file, so covered cannot exceed size.
    // With one 100-byte packet in a 300-byte file, at most 200 bytes may be reported as skipped.
    require(result.bytesSkipped <= size - covered, "more bytes skipped than are outside packets");
    return 0;
}
