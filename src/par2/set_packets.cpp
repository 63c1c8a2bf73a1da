// SPDX-License-Identifier: MIT
#include "par2/set_packets.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "par2/par2_format.h"

namespace vorlan {
namespace {

// Distinct set IDs counted while no set is chosen, and recovery slices
// remembered before the slice size is known: enough for any real file,
// bounded for a planted one (a file past them is read again instead).
constexpr std::size_t kMaxSetsNamed = 1024;
constexpr std::size_t kMaxPending = 65536;

Md5Digest digestAt(const std::uint8_t* bytes) {
    Md5Digest digest{};
    std::copy(bytes, bytes + digest.size(), digest.begin());
    return digest;
}

bool isFileKind(const par2_format::PacketType& type) {
    using namespace par2_format;
    return type == kFileDescriptionType || type == kSliceChecksumType || type == kUnicodeNameType;
}

// One bit per kind of packet kept for each listed file.
std::uint8_t kindBit(const par2_format::PacketType& type) {
    using namespace par2_format;
    return type == kFileDescriptionType ? 1 : type == kSliceChecksumType ? 2 : 4;
}

// A main packet whose body hashes to its set ID; anything else is no set's.
bool parseOwnMain(const ScannedPacket& packet, MainPacket& main) {
    const std::vector<std::uint8_t>& body = packet.body;
    return !body.empty() && md5Of(body.data(), body.size()) == packet.header.setId &&
           parseMainPacket(body.data(), body.size(), main);
}

} // namespace

void SetPackets::startFile(std::size_t file) { file_ = file; }

bool SetPackets::chooseMostNamed() {
    if (setId_) return true;
    const auto most = std::max_element(named_.begin(), named_.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most == named_.end()) return false;
    setId_ = most->first;
    // The packets that named it in the file scanned are the set's.
    packets_[file_] += most->second;
    return true;
}

std::uint32_t SetPackets::packetsIn(std::size_t file) const {
    const auto it = packets_.find(file);
    return it == packets_.end() ? 0 : it->second;
}

std::uint32_t SetPackets::newPacketsIn(std::size_t file) const {
    const auto it = newPackets_.find(file);
    return it == newPackets_.end() ? 0 : it->second;
}

bool SetPackets::ofInterest(const PacketHeader& header) { return !setId_ || ours(header); }

std::size_t SetPackets::DigestHash::operator()(const Md5Digest& digest) const {
    // Keyed per process: a stranger's file cannot line its IDs up in one
    // bucket without knowing the key.
    static const std::uint64_t key = [] {
        std::random_device random;
        return std::uint64_t{random()} << 32 ^ random();
    }();
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, digest.data(), 8);
    std::memcpy(&high, digest.data() + 8, 8);
    std::uint64_t mixed = (low ^ key) * 0x9e3779b97f4a7c15u ^ high;
    mixed = (mixed ^ mixed >> 31) * 0xbf58476d1ce4e5b9u;
    return static_cast<std::size_t>(mixed ^ mixed >> 29);
}

// Marks the packet kind `type` taken for listed file `id`; false when it was
// already (or the file is not listed).
bool SetPackets::taken(const Md5Digest& id, const par2_format::PacketType& type) {
    const auto listed = listed_.find(id);
    if (listed == listed_.end() || (listed->second & kindBit(type)) != 0) return false;
    listed->second |= kindBit(type);
    ++newPackets_[file_];
    return true;
}

bool SetPackets::wanted(const PacketHeader& header, const std::uint8_t* lead, std::size_t leadSize) {
    using namespace par2_format;
    const PacketType& type = header.type;
    if (type == kMainType) return !haveMain_;
    // Where it lies is all a recovery slice costs: remembered until the
    // slice size tells whether it is usable.
    if (type == kRecoverySliceType) {
        if (!haveMain_) return true;
        const std::uint64_t dataSize = header.length - kHeaderSize - kRecoverySliceFixedSize;
        return leadSize >= 4 && dataSize == main_.sliceSize &&
               exponents_.count(readLittle32(lead) % 65535u) == 0;
    }
    if (!ours(header)) return false;
    if (type == kCreatorType) return !creatorTaken_;
    if (!haveMain_ || !isFileKind(type) || leadSize < 16) return false;
    const auto listed = listed_.find(digestAt(lead));
    return listed != listed_.end() && (listed->second & kindBit(type)) == 0;
}

bool SetPackets::whole(const ScannedPacket& packet, bool wanted) {
    using namespace par2_format;
    const PacketHeader& header = packet.header;
    const PacketType& type = header.type;
    if (!setId_ && (named_.size() < kMaxSetsNamed || named_.count(header.setId) != 0)) {
        ++named_[header.setId];
    }
    if (ours(header)) ++packets_[file_];
    const bool recovery = type == kRecoverySliceType;
    // Perhaps the set's, but not yet known to be of use: this file is read
    // again once the main packet is known.
    if (!haveMain_ && (isFileKind(type) || (!setId_ && type == kCreatorType)) &&
        (!setId_ || ours(header))) {
        missed_.insert(file_);
    }
    if (!wanted) return false;
    const std::uint64_t dataOffset = packet.offset + kHeaderSize + kRecoverySliceFixedSize;
    const std::uint64_t dataSize = header.length - kHeaderSize - kRecoverySliceFixedSize;
    if (recovery) {
        if (haveMain_) {
            if (ours(header)) takeSlice(packet.exponent, file_, dataOffset, dataSize);
        } else if (pending_.size() < kMaxPending) {
            pending_.push_back({header.setId, packet.exponent, file_, dataOffset, dataSize});
        } else {
            missed_.insert(file_);
        }
        return false;
    }
    const std::uint8_t* body = packet.body.data();
    const std::size_t size = packet.body.size();
    if (type == kMainType) {
        MainPacket main;
        if (haveMain_ || (setId_ && !ours(header)) || !parseOwnMain(packet, main)) return false;
        setId_ = header.setId;
        if (ours(header)) ++packets_[file_];  // not counted above while no set was chosen
        takeMain(main);
    } else if (type == kCreatorType) {
        creator = parseCreatorPacket(body, size);
        creatorTaken_ = true;
        ++newPackets_[file_];
    } else if (type == kFileDescriptionType) {
        FileDescriptionPacket parsed;
        if (parseFileDescriptionPacket(body, size, parsed) && taken(parsed.fileId, type)) {
            descriptions.emplace(parsed.fileId, parsed);
        }
    } else if (type == kSliceChecksumType) {
        SliceChecksumPacket parsed;
        if (parseSliceChecksumPacket(body, size, parsed) && taken(parsed.fileId, type)) {
            checksums.emplace(parsed.fileId, std::move(parsed));
        }
    } else if (type == kUnicodeNameType) {
        UnicodeNamePacket parsed;
        if (parseUnicodeNamePacket(body, size, parsed) && taken(parsed.fileId, type)) {
            unicodeNames.emplace(parsed.fileId, parsed);
        }
    }
    return false;
}

void SetPackets::takeMain(const MainPacket& main) {
    haveMain_ = true;
    ++newPackets_[file_];
    main_ = main;
    listed_.reserve(main.recoveryFileIds.size() + main.otherFileIds.size());
    for (const auto* ids : {&main.recoveryFileIds, &main.otherFileIds}) {
        for (const Md5Digest& id : *ids) listed_.emplace(id, 0);
    }
    for (const Pending& slice : pending_) {
        if (slice.setId == *setId_) takeSlice(slice.exponent, slice.file, slice.dataOffset, slice.dataSize);
    }
    pending_.clear();
    pending_.shrink_to_fit();
}

void SetPackets::takeSlice(std::uint32_t exponent, std::size_t file, std::uint64_t dataOffset,
                           std::uint64_t dataSize) {
    // Exponents that differ by 65535 give the same coefficients.
    const std::uint32_t reduced = exponent % 65535u;
    if (dataSize != main_.sliceSize || !exponents_.insert(reduced).second) return;
    slices.push_back({reduced, file, dataOffset});
    ++newPackets_[file];
}

} // namespace vorlan
