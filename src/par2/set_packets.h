// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

#include "hash/md5_hasher.h"
#include "par2/packet.h"
#include "par2/packet_scanner.h"

namespace vorlan {

// The packets of one set gathered from its files, as a filter for the scans
// of them: only what the set can use is held. Until a main packet is taken
// the set's file IDs are unknown and nothing but main packets (and where
// recovery slices lie) is kept; after it, a file description, slice
// checksums or a Unicode name only for a file the main packet lists, the
// first whole one of each kind per file, and one recovery slice of the
// set's slice size per exponent. A main packet counts only when its body
// hashes to the set ID: one that does not is not that set's.
//
// Scan the files in turn, each after startFile; a file that held packets of
// the set passed over before the main packet was known is scanned again
// (missedIn) once it is.
class SetPackets : public PacketFilter {
public:
    // A set not yet chosen is chosen by the first main packet taken.
    explicit SetPackets(std::optional<Md5Digest> setId = std::nullopt) : setId_(setId) {}

    void startFile(std::size_t file);
    // The set most packets of the files scanned named, when no main packet
    // chose one; false when no packet was whole.
    bool chooseMostNamed();

    bool ofInterest(const PacketHeader& header) override;
    bool wanted(const PacketHeader& header, const std::uint8_t* lead, std::size_t leadSize) override;
    bool whole(const ScannedPacket& packet, bool wanted) override;

    const std::optional<Md5Digest>& setId() const { return setId_; }
    bool haveMain() const { return haveMain_; }
    const MainPacket& main() const { return main_; }
    // Whole packets of the set in `file`.
    std::uint32_t packetsIn(std::size_t file) const;
    // Packets first taken from `file`: copies of packets already taken and
    // packets of no use to the set are not counted.
    std::uint32_t newPacketsIn(std::size_t file) const;
    bool missedIn(std::size_t file) const { return missed_.count(file) != 0; }

    std::map<Md5Digest, FileDescriptionPacket> descriptions;
    std::map<Md5Digest, SliceChecksumPacket> checksums;
    std::map<Md5Digest, UnicodeNamePacket> unicodeNames;
    std::string creator;

    struct Slice {
        std::uint32_t exponent;  // below 65535
        std::size_t file;
        std::uint64_t dataOffset;
    };
    std::vector<Slice> slices;  // in the order found

private:
    // A recovery slice seen before the slice size was known.
    struct Pending {
        Md5Digest setId;
        std::uint32_t exponent;
        std::size_t file;
        std::uint64_t dataOffset;
        std::uint64_t dataSize;
    };
    void takeMain(const MainPacket& main);
    void takeSlice(std::uint32_t exponent, std::size_t file, std::uint64_t dataOffset,
                   std::uint64_t dataSize);
    bool taken(const Md5Digest& id, const par2_format::PacketType& type);
    bool ours(const PacketHeader& header) const { return setId_ && header.setId == *setId_; }

    std::optional<Md5Digest> setId_;
    bool haveMain_ = false;
    MainPacket main_;
    // The files the main packet lists, each with the kinds of packet
    // already taken for it (kindBit): one lookup per packet of every copy.
    struct DigestHash {
        std::size_t operator()(const Md5Digest& digest) const;
    };
    std::unordered_map<Md5Digest, std::uint8_t, DigestHash> listed_;
    bool creatorTaken_ = false;
    std::set<std::uint32_t> exponents_;
    std::vector<Pending> pending_;
    std::map<Md5Digest, std::uint32_t> named_;  // packets per set ID, before one is chosen
    std::map<std::size_t, std::uint32_t> packets_;
    std::map<std::size_t, std::uint32_t> newPackets_;
    std::set<std::size_t> missed_;
    std::size_t file_ = 0;
};

} // namespace vorlan
