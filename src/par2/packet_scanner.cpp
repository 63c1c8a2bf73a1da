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
        : file_(file), filter_(filter), result_(result), buffer_(kChunk), window_(kMagicWindow) {}

    bool run() {
        const std::uint64_t length = file_.length();
        std::uint64_t position = 0;
        std::uint64_t covered = 0;  // bytes inside packets taken
        while (true) {
            // Packets with a sound header are gathered, counted as taken, and
            // taken in order once hashed: when the batch is full, at the end,
            // or where no packet follows.
            if (batch_.size() == batchLimit_ || (!batch_.empty() && position + par2_format::kHeaderSize > length)) {
                if (!settleBatch(position, covered)) return false;
                continue;
            }
            if (position + par2_format::kHeaderSize > length) break;
            std::uint64_t candidate = 0;
            if (!findMagic(position, candidate)) return false;
            // A magic too near the end for a whole header is a cut packet.
            const bool cut = candidate + par2_format::kHeaderSize > length;
            if (!cut) {
                Batched packet;
                bool sound = false;
                if (!readCandidate(candidate, packet, sound)) return false;
                if (sound) {
                    position = candidate + packet.length;
                    if (!gather(packet)) return false;
                    continue;
                }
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
    // A packet found with a sound header, not yet taken.
    struct Batched {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        std::uint8_t header[par2_format::kHeaderSize] = {};
        std::uint8_t lead[kPacketLeadSize] = {};
        std::size_t leadSize = 0;
        Md5Digest digest{};
    };
    // Small packets are hashed 16 at a time from the window, longer ones 16
    // at a time read in pieces; up to this many wait to be taken, so that
    // the long ones of a file that mixes both still fill the lanes.
    static constexpr std::size_t kMaxBatch = 256;

    // The offset of the next magic at or after `from` (the file's length
    // when there is none).
    bool findMagic(std::uint64_t from, std::uint64_t& found) {
        const std::uint64_t length = file_.length();
        const std::size_t magicSize = par2_format::kMagic.size();
        while (from + magicSize <= length) {
            if (from < windowStart_ || from + magicSize > windowStart_ + windowLength_) {
                // Packets hashed from the window are hashed before it moves.
                hashSmall();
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
            hashSmall();
            windowLength_ = 0;
        }
        found = length;
        return true;
    }

    bool inWindow(std::uint64_t offset, std::uint64_t count) const {
        return offset >= windowStart_ && offset + count <= windowStart_ + windowLength_;
    }

    // Small packets are read from the search window they were found in.
    bool readAt(std::uint8_t* into, std::size_t count, std::uint64_t offset) {
        if (inWindow(offset, count)) {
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

    // `sound`: the header at `offset` is one, its packet ending inside the
    // file; `packet` then holds it and the first bytes of its body.
    bool readCandidate(std::uint64_t offset, Batched& packet, bool& sound) {
        sound = false;
        if (!readAt(packet.header, sizeof packet.header, offset)) return false;
        PacketHeader header;
        if (!readPacketHeader(packet.header, header) || header.length > file_.length() - offset) return true;
        packet.offset = offset;
        packet.length = header.length;
        const std::uint64_t bodySize = header.length - par2_format::kHeaderSize;
        packet.leadSize = static_cast<std::size_t>(std::min<std::uint64_t>(bodySize, sizeof packet.lead));
        if (!readAt(packet.lead, packet.leadSize, offset + par2_format::kHeaderSize)) return false;
        sound = true;
        return true;
    }

    bool gather(const Batched& packet) {
        const bool small = inWindow(packet.offset, packet.length);
        batch_.push_back(packet);
        (small ? unhashedSmall_ : unhashedLarge_).push_back(batch_.size() - 1);
        if (unhashedSmall_.size() == kMd5Lanes) hashSmall();
        return unhashedLarge_.size() < kMd5Lanes || hashLarge();
    }

    // The hashes of the gathered packets lying whole in the window, from it.
    void hashSmall() {
        if (unhashedSmall_.empty()) return;
        const std::uint8_t* messages[kMd5Lanes];
        std::size_t sizes[kMd5Lanes];
        Md5Digest digests[kMd5Lanes];
        for (std::size_t lane = 0; lane < unhashedSmall_.size(); ++lane) {
            const Batched& packet = batch_[unhashedSmall_[lane]];
            messages[lane] = window_.data() + (packet.offset - windowStart_) + par2_format::kHashedFrom;
            sizes[lane] = static_cast<std::size_t>(packet.length - par2_format::kHashedFrom);
        }
        md5Messages(messages, sizes, unhashedSmall_.size(), digests);
        for (std::size_t lane = 0; lane < unhashedSmall_.size(); ++lane) {
            batch_[unhashedSmall_[lane]].digest = digests[lane];
        }
        unhashedSmall_.clear();
    }

    // The hashes of the longer gathered packets, side by side, each read a
    // piece at a time into its share of the chunk buffer.
    bool hashLarge() {
        if (unhashedLarge_.empty()) return true;
        // The chunk buffer shared among the lanes in use, in whole groups.
        const std::size_t pieceSize = kChunk / unhashedLarge_.size() / 64 * 64;
        std::uint64_t next[kMd5Lanes];
        for (std::size_t lane = 0; lane < unhashedLarge_.size(); ++lane) {
            lanes_.start(lane);
            next[lane] = batch_[unhashedLarge_[lane]].offset + par2_format::kHashedFrom;
        }
        for (bool more = true; more;) {
            more = false;
            for (std::size_t lane = 0; lane < unhashedLarge_.size(); ++lane) {
                const Batched& packet = batch_[unhashedLarge_[lane]];
                const std::uint64_t end = packet.offset + packet.length;
                if (next[lane] == end) continue;
                const std::size_t count =
                    static_cast<std::size_t>(std::min<std::uint64_t>(end - next[lane], pieceSize));
                std::uint8_t* piece = buffer_.data() + lane * pieceSize;
                if (!file_.readExactly(piece, count, next[lane])) return false;
                lanes_.add(lane, piece, count);
                next[lane] += count;
                more = more || next[lane] != end;
            }
            lanes_.flush();
        }
        for (std::size_t lane = 0; lane < unhashedLarge_.size(); ++lane) {
            batch_[unhashedLarge_[lane]].digest = lanes_.finish(lane);
        }
        unhashedLarge_.clear();
        return true;
    }

    // Takes the gathered packets in order as one at a time would; from the
    // first not taken the scan goes on as it would have, and the packets
    // after it are looked at again.
    bool settleBatch(std::uint64_t& position, std::uint64_t& covered) {
        hashSmall();
        if (!hashLarge()) return false;
        bool allTaken = true;
        for (const Batched& packet : batch_) {
            std::uint64_t taken = 0;
            if (!takePacket(packet, taken)) return false;
            advance(packet.offset, taken, position, covered);
            if (taken == 0) {
                allTaken = false;
                break;
            }
        }
        batch_.clear();
        // What follows a packet not taken is hashed again: after one the
        // batch starts from a single packet and doubles with each batch
        // taken whole, so that damage every few packets costs about what a
        // packet at a time would, not a batch per damaged packet.
        batchLimit_ = allTaken ? std::min(batchLimit_ * 2, kMaxBatch) : 1;
        return true;
    }

    // Sets `taken` to the packet's length when the gathered packet is whole
    // and is taken (or is a copy of one taken), to 0 otherwise.
    bool takePacket(const Batched& gathered, std::uint64_t& taken) {
        taken = 0;
        PacketHeader header;
        if (!readPacketHeader(gathered.header, header) || !filter_.ofInterest(header)) return true;

        const bool recovery = isType(header, par2_format::kRecoverySliceType);
        const std::uint64_t bodySize = header.length - par2_format::kHeaderSize;
        if (recovery && bodySize < par2_format::kRecoverySliceFixedSize) return true;
        const bool wanted = filter_.wanted(header, gathered.lead, gathered.leadSize);
        if (gathered.digest != header.packetHash) return true;
        const bool tooLong = heldInMemory(header) && bodySize > kMaxHeldPacketBody;
        const bool hold = wanted && heldInMemory(header) && !tooLong;

        ScannedPacket packet;
        packet.header = header;
        packet.offset = gathered.offset;
        // A recovery slice's body is at least its exponent.
        if (recovery) packet.exponent = readLittle32(gathered.lead);
        if (hold) {
            packet.body.resize(static_cast<std::size_t>(bodySize));
            if (!readAt(packet.body.data(), packet.body.size(), gathered.offset + par2_format::kHeaderSize)) {
                return false;
            }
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
    std::vector<Batched> batch_;              // in file order
    std::size_t batchLimit_ = kMaxBatch;
    std::vector<std::size_t> unhashedSmall_;  // of batch_, lying whole in the window
    std::vector<std::size_t> unhashedLarge_;  // of batch_, the others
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
