// SPDX-License-Identifier: MIT
#include "par2/packet_scanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hash/md5_lane_streams.h"
#include "hash/md5_lanes.h"
#include "io/block_file.h"
#include "par2/par2_format.h"

namespace vorlan {
namespace {

constexpr std::size_t kChunk = std::size_t{256} << 10;
// Bytes searched for the next magic at a time, kept between searches: a file
// of many small packets is read about once, not a chunk per packet.
constexpr std::size_t kMagicWindow = std::size_t{64} << 10;

bool isType(const PacketHeader& header, const par2_format::PacketType& type) {
    return header.type == type;
}

bool heldInMemory(const PacketHeader& header) {
    using namespace par2_format;
    return isType(header, kMainType) || isType(header, kFileDescriptionType) ||
           isType(header, kSliceChecksumType) || isType(header, kCreatorType) ||
           isType(header, kUnicodeNameType);
}

class Scanner {
public:
    Scanner(BlockFile& file, PacketFilter& filter, PacketScanResult& result)
        : file_(file), filter_(filter), result_(result), buffer_(kChunk), window_(kMagicWindow) {
        batch_.reserve(kMd5Lanes);
    }

    bool run() {
        const std::uint64_t length = file_.length();
        std::uint64_t position = 0;
        std::uint64_t covered = 0;  // bytes inside packets taken
        while (true) {
            // Packets are gathered until the batch is full or the next one
            // cannot join it; each settling takes them in order.
            if (batch_.size() == kMd5Lanes || (!batch_.empty() && position + par2_format::kHeaderSize > length)) {
                if (!settleBatch(position, covered)) return false;
                continue;
            }
            if (position + par2_format::kHeaderSize > length) break;
            std::uint64_t candidate = 0;
            if (!findMagic(position, candidate)) return false;
            // A magic too near the end for a whole header is a cut packet.
            const bool cut = candidate + par2_format::kHeaderSize > length;
            std::uint64_t packetLength = 0;
            if (!cut && !soundLength(candidate, packetLength)) return false;
            if (packetLength != 0) {
                // Counted as taken until the batch's hashes say otherwise.
                batch_.push_back({candidate, packetLength});
                position = candidate + packetLength;
                continue;
            }
            if (!batch_.empty()) {
                if (!settleBatch(position, covered)) return false;
                continue;
            }
            if (cut) break;
            // A header that is not one: nothing is taken from here.
            advance(candidate, 0, position, covered);
        }
        result_.bytesSkipped = length - covered;
        return true;
    }

private:
    // The offset of the next magic at or after `from` (the file's length
    // when there is none).
    bool findMagic(std::uint64_t from, std::uint64_t& found) {
        const std::uint64_t length = file_.length();
        const std::size_t magicSize = par2_format::kMagic.size();
        while (from + magicSize <= length) {
            if (from < windowStart_ || from + magicSize > windowStart_ + windowLength_) {
                const std::size_t count =
                    static_cast<std::size_t>(std::min<std::uint64_t>(window_.size(), length - from));
                if (!file_.readExactly(window_.data(), count, from)) {
                    windowLength_ = 0;
                    return false;
                }
                windowStart_ = from;
                windowLength_ = count;
            }
            const std::uint8_t* begin = window_.data() + (from - windowStart_);
            const std::uint8_t* end = window_.data() + windowLength_;
            const std::uint8_t* at = std::search(begin, end, par2_format::kMagic.begin(), par2_format::kMagic.end());
            if (at != end) {
                found = from + static_cast<std::uint64_t>(at - begin);
                return true;
            }
            const std::uint64_t windowEnd = windowStart_ + windowLength_;
            if (windowEnd == length) break;
            // A magic may straddle the window's end: search again from just before it.
            from = windowEnd - (magicSize - 1);
            windowLength_ = 0;
        }
        found = length;
        return true;
    }

    // Small packets are read from the search window they were found in.
    bool readAt(std::uint8_t* into, std::size_t count, std::uint64_t offset) {
        if (offset >= windowStart_ && offset + count <= windowStart_ + windowLength_) {
            std::memcpy(into, window_.data() + (offset - windowStart_), count);
            return true;
        }
        return file_.readExactly(into, count, offset);
    }

    static void advance(std::uint64_t offset, std::uint64_t taken, std::uint64_t& position,
                        std::uint64_t& covered) {
        if (taken != 0) {
            covered += taken;
            position = offset + taken;
        } else {
            // The magic cannot overlap itself, so no packet starts inside
            // these eight bytes.
            position = offset + par2_format::kMagic.size();
        }
    }

    // Sets `packetLength` to the length the header at `offset` gives when
    // it is a sound header whose packet ends inside the file, to 0 otherwise.
    bool soundLength(std::uint64_t offset, std::uint64_t& packetLength) {
        packetLength = 0;
        std::uint8_t headerBytes[par2_format::kHeaderSize];
        if (!readAt(headerBytes, sizeof headerBytes, offset)) return false;
        PacketHeader header;
        if (readPacketHeader(headerBytes, header) && header.length <= file_.length() - offset) {
            packetLength = header.length;
        }
        return true;
    }

    // Hashes the batch's packets side by side, then takes them in order as
    // one at a time would; from the first not taken the scan goes on as it
    // would have, and the packets after it are looked at again.
    bool settleBatch(std::uint64_t& position, std::uint64_t& covered) {
        Md5Digest digests[kMd5Lanes];
        if (!hashBatch(digests)) return false;
        for (std::size_t lane = 0; lane < batch_.size(); ++lane) {
            std::uint64_t taken = 0;
            if (!tryPacket(batch_[lane].offset, taken, digests[lane])) return false;
            advance(batch_[lane].offset, taken, position, covered);
            if (taken == 0) break;
        }
        batch_.clear();
        return true;
    }

    bool inWindow(std::uint64_t offset, std::uint64_t count) const {
        return offset >= windowStart_ && offset + count <= windowStart_ + windowLength_;
    }

    // The MD5 of each batched packet's bytes, in lanes: straight from the
    // search window when all lie in it, else in pieces, the longer packets
    // read a piece per lane at a time into the chunk buffer.
    bool hashBatch(Md5Digest digests[]) {
        const std::uint8_t* messages[kMd5Lanes];
        std::size_t sizes[kMd5Lanes];
        bool allInWindow = true;
        for (std::size_t lane = 0; lane < batch_.size(); ++lane) {
            const Batched& packet = batch_[lane];
            allInWindow = allInWindow && inWindow(packet.offset, packet.length);
            if (!allInWindow) break;
            messages[lane] = window_.data() + (packet.offset - windowStart_) + par2_format::kHashedFrom;
            sizes[lane] = static_cast<std::size_t>(packet.length - par2_format::kHashedFrom);
        }
        if (allInWindow) {
            md5Messages(messages, sizes, batch_.size(), digests);
            return true;
        }
        constexpr std::size_t kPiece = kChunk / kMd5Lanes;
        std::uint64_t next[kMd5Lanes];
        for (std::size_t lane = 0; lane < batch_.size(); ++lane) {
            lanes_.start(lane);
            next[lane] = batch_[lane].offset + par2_format::kHashedFrom;
        }
        for (bool more = true; more;) {
            more = false;
            for (std::size_t lane = 0; lane < batch_.size(); ++lane) {
                const std::uint64_t end = batch_[lane].offset + batch_[lane].length;
                if (next[lane] == end) continue;
                std::size_t count = static_cast<std::size_t>(end - next[lane]);
                if (inWindow(next[lane], count)) {
                    lanes_.add(lane, window_.data() + (next[lane] - windowStart_), count);
                } else {
                    count = std::min(count, kPiece);
                    std::uint8_t* piece = buffer_.data() + lane * kPiece;
                    if (!file_.readExactly(piece, count, next[lane])) return false;
                    lanes_.add(lane, piece, count);
                }
                next[lane] += count;
                more = more || next[lane] != end;
            }
            lanes_.flush();
        }
        for (std::size_t lane = 0; lane < batch_.size(); ++lane) digests[lane] = lanes_.finish(lane);
        return true;
    }

    // Sets `taken` to the packet's length when the packet at `offset`, whose
    // bytes hash to `hashed`, is whole and is taken (or is a copy of one
    // taken), to 0 otherwise.
    bool tryPacket(std::uint64_t offset, std::uint64_t& taken, const Md5Digest& hashed) {
        taken = 0;
        std::uint8_t headerBytes[par2_format::kHeaderSize];
        if (!readAt(headerBytes, sizeof headerBytes, offset)) return false;
        PacketHeader header;
        if (!readPacketHeader(headerBytes, header)) return true;
        if (header.length > file_.length() - offset) return true;
        if (!filter_.ofInterest(header)) return true;

        const bool recovery = isType(header, par2_format::kRecoverySliceType);
        const std::uint64_t bodySize = header.length - par2_format::kHeaderSize;
        if (recovery && bodySize < par2_format::kRecoverySliceFixedSize) return true;
        std::uint8_t lead[kPacketLeadSize] = {};
        const auto leadSize = static_cast<std::size_t>(std::min<std::uint64_t>(bodySize, sizeof lead));
        if (!readAt(lead, leadSize, offset + par2_format::kHeaderSize)) return false;
        const bool wanted = filter_.wanted(header, lead, leadSize);
        if (hashed != header.packetHash) return true;
        const bool tooLong = heldInMemory(header) && bodySize > kMaxHeldPacketBody;
        const bool hold = wanted && heldInMemory(header) && !tooLong;

        ScannedPacket packet;
        packet.header = header;
        packet.offset = offset;
        // A recovery slice's body is at least its exponent.
        if (recovery) packet.exponent = readLittle32(lead);
        if (hold) {
            packet.body.resize(static_cast<std::size_t>(bodySize));
            if (!readAt(packet.body.data(), packet.body.size(), offset + par2_format::kHeaderSize)) return false;
        }
        taken = header.length;
        if (wanted && tooLong) ++result_.packetsRefused;
        const bool kept = wanted && (recovery || hold);
        if (filter_.whole(packet, kept) && kept) result_.packets.push_back(std::move(packet));
        return true;
    }

    BlockFile& file_;
    PacketFilter& filter_;
    PacketScanResult& result_;
    std::vector<std::uint8_t> buffer_;
    std::vector<std::uint8_t> window_;  // file bytes [windowStart_, windowStart_ + windowLength_)
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
    // Packets whose hashes are not checked yet, in file order.
    struct Batched {
        std::uint64_t offset;
        std::uint64_t length;
    };
    std::vector<Batched> batch_;
    Md5LaneStreams lanes_;
};

// Every packet of the set asked for (of any set), each copy once.
class CopySkipping : public PacketFilter {
public:
    CopySkipping(const Md5Digest* setId, std::set<Md5Digest>& seen) : setId_(setId), seen_(seen) {}
    bool ofInterest(const PacketHeader& header) override {
        return setId_ == nullptr || header.setId == *setId_;
    }
    bool wanted(const PacketHeader& header, const std::uint8_t*, std::size_t) override {
        return seen_.count(header.packetHash) == 0;
    }
    bool whole(const ScannedPacket& packet, bool wanted) override {
        return wanted && seen_.insert(packet.header.packetHash).second;
    }

private:
    const Md5Digest* setId_;
    std::set<Md5Digest>& seen_;
};

} // namespace

bool scanPacketFile(const std::string& path, const Md5Digest* setId, std::set<Md5Digest>& seen,
                    PacketScanResult& result, std::string& error) {
    CopySkipping filter(setId, seen);
    return scanPacketFile(path, filter, result, error);
}

bool scanPacketFile(const std::string& path, PacketFilter& filter, PacketScanResult& result,
                    std::string& error) {
    result = PacketScanResult{};
    BlockFile file;
    errno = 0;
    if (!file.open(path, false)) {
        const int code = errno;
        error = code != 0 ? std::string(std::strerror(code)) : file.openFailure();
        return false;
    }
    result.fileLength = file.length();
    Scanner scanner(file, filter, result);
    if (!scanner.run()) {
        error = std::string("read failed: ") + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

} // namespace vorlan
