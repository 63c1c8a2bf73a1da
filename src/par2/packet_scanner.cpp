// SPDX-License-Identifier: MIT
#include "par2/packet_scanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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
        while (position + par2_format::kHeaderSize <= length) {
            std::uint64_t candidate = 0;
            if (!findMagic(position, candidate)) return false;
            // A magic too near the end for a whole header is a cut packet.
            if (candidate + par2_format::kHeaderSize > length) break;
            std::uint64_t packetLength = 0;
            if (!tryPacket(candidate, packetLength)) return false;
            if (packetLength != 0) {
                covered += packetLength;
                position = candidate + packetLength;
            } else {
                // The magic cannot overlap itself, so no packet starts
                // inside these eight bytes.
                position = candidate + par2_format::kMagic.size();
            }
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

    // Sets `taken` to the packet's length when the packet at `offset` is
    // whole and is taken (or is a copy of one taken), to 0 otherwise.
    bool tryPacket(std::uint64_t offset, std::uint64_t& taken) {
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
        const bool tooLong = heldInMemory(header) && bodySize > kMaxHeldPacketBody;
        const bool hold = wanted && heldInMemory(header) && !tooLong;

        ScannedPacket packet;
        packet.header = header;
        packet.offset = offset;
        if (hold) packet.body.reserve(static_cast<std::size_t>(bodySize));
        Md5Hasher hasher;
        hasher.updateBytes(headerBytes + par2_format::kHashedFrom,
                           par2_format::kHeaderSize - par2_format::kHashedFrom);
        std::uint64_t at = offset + par2_format::kHeaderSize;
        const std::uint64_t end = offset + header.length;
        while (at < end) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, end - at));
            if (!readAt(buffer_.data(), count, at)) return false;
            if (at == offset + par2_format::kHeaderSize && recovery) {
                packet.exponent = readLittle32(buffer_.data());
            }
            hasher.updateBytes(buffer_.data(), count);
            if (hold) packet.body.insert(packet.body.end(), buffer_.data(), buffer_.data() + count);
            at += count;
        }
        Md5Digest digest{};
        std::memcpy(digest.data(), hasher.digest(), digest.size());
        if (digest != header.packetHash) return true;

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
