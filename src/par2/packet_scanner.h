// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "hash/md5_hasher.h"
#include "par2/packet.h"

namespace vorlan {

// One packet found whole in a file: its hash matched the bytes.
struct ScannedPacket {
    PacketHeader header;
    std::uint64_t offset = 0;        // of the header in its file
    std::vector<std::uint8_t> body;  // empty for recovery slices: their data stays on disk
    std::uint32_t exponent = 0;      // recovery slices only
};

struct PacketScanResult {
    std::vector<ScannedPacket> packets;
    std::uint64_t fileLength = 0;
    // Bytes not inside any whole packet taken from the file (damage, foreign
    // data, or packets of another set when a set was asked for).
    std::uint64_t bytesSkipped = 0;
    // Packets found whole but of no use: a type held in memory yet too long
    // to hold.
    std::uint32_t packetsRefused = 0;
};

// Reads the packets of the file at `path`: the magic is searched for, so
// damaged regions and foreign bytes between packets are passed over; a
// packet counts only when its length stays inside the file and its hash
// matches. With `setId` given, packets of other sets are passed over unread.
// A packet whose hash is already in `seen` is a copy of one taken before and
// is skipped; the hashes of the packets taken are added to `seen`.
//
// The file is opened without blocking and must be a regular file. Memory is
// bounded: recovery slices are not read into memory, other packets only up
// to kMaxHeldPacketBody bytes. False with `error` set when the file cannot
// be opened or read.
bool scanPacketFile(const std::string& path, const Md5Digest* setId, std::set<Md5Digest>& seen,
                    PacketScanResult& result, std::string& error);

inline constexpr std::uint64_t kMaxHeldPacketBody = std::uint64_t{32} << 20;

} // namespace vorlan
