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

// What a scan keeps. A file from a stranger may hold any number of whole
// packets; only those the filter asks for are held, so memory follows what
// the reader can use, not what the file holds.
class PacketFilter {
public:
    virtual ~PacketFilter() = default;
    // False: the packet is passed over unread, its bytes counted as skipped.
    virtual bool ofInterest(const PacketHeader& header) = 0;
    // Asked before the body is read: whether to hold the packet once it is
    // found whole. `lead` holds the first `leadSize` bytes of the body
    // (kPacketLeadSize, fewer for a shorter body): a file ID, or a recovery
    // slice's exponent.
    virtual bool wanted(const PacketHeader& header, const std::uint8_t* lead, std::size_t leadSize) = 0;
    // Told of every packet of interest found whole, `wanted` as answered
    // (and false for a held kind too long to hold). True puts the packet in
    // the scan's result.
    virtual bool whole(const ScannedPacket& packet, bool wanted) = 0;
};

inline constexpr std::size_t kPacketLeadSize = 16;

// Reads the packets of the file at `path`: the magic is searched for, so
// damaged regions and foreign bytes between packets are passed over; a
// packet counts only when its length stays inside the file and its hash
// matches.
//
// The file is opened without blocking and must be a regular file. Memory is
// bounded: recovery slices are not read into memory, other packets only when
// the filter wants them and up to kMaxHeldPacketBody bytes. False with
// `error` set when the file cannot be opened or read.
bool scanPacketFile(const std::string& path, PacketFilter& filter, PacketScanResult& result,
                    std::string& error);

// The plain reading: with `setId` given, packets of other sets are passed
// over unread. A packet whose hash is already in `seen` is a copy of one
// taken before and is skipped; the hashes of the packets taken are added to
// `seen`.
bool scanPacketFile(const std::string& path, const Md5Digest* setId, std::set<Md5Digest>& seen,
                    PacketScanResult& result, std::string& error);

inline constexpr std::uint64_t kMaxHeldPacketBody = std::uint64_t{32} << 20;

} // namespace vorlan
