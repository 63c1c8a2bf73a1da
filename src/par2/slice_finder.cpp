// SPDX-License-Identifier: MIT
#include "par2/slice_finder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <sys/stat.h>

#include "io/block_file.h"
#include "hash/crc32.h"
#include "hash/md5_lanes.h"
#include "par2/crc32_window.h"

namespace vorlan {
namespace {

// Searches one file for the slices of a set, at whatever byte offset they lie. SliceIndex sorts
// the set's slices into full ones, looked up by CRC-32, and short last ones, grouped by length.
// findSlices opens the file and lets Finder walk it: runs of adjoining slices first, then a single
// window, then short slices, and past damage a CRC rolled byte by byte. A CRC only names
// candidates; a slice counts as found when its MD5 agrees too, and is then appended to the
// caller's vector with its offset.
constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr std::size_t kCursorBuffer = std::size_t{64} << 10;
// Whole windows read at once where the slices lie in order, their MD5s
// taken side by side in lanes: at most this many bytes of them.
constexpr std::size_t kRunBytes = std::size_t{4} << 20;

// Reads a file forwards one byte at a time from a buffer refilled in pieces.
class ByteCursor {
public:
    // Nothing is read yet: `at_` and `filled_` start equal, so the first next() fills the buffer.
    ByteCursor(BlockFile& file, std::uint64_t position)
        : file_(file), buffer_(kCursorBuffer), next_(position) {}

    // False on a read failure; never called past the end of the file.
    bool next(std::uint8_t& byte) {
        if (at_ == filled_) {
            // Clipped to what is left of the file, as readExactly is asked for exact counts.
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), file_.length() - next_));
            if (count == 0 || !file_.readExactly(buffer_.data(), count, next_)) return false;
            next_ += count;
            at_ = 0;
            filled_ = count;
        }
        byte = buffer_[at_++];
        return true;
    }

private:
    BlockFile& file_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t next_;  // file offset of the byte after the buffer
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
};

// Holds references to the file, the index and the result vector, so all three must outlive it. Its
// bool methods return false only for a failed read; whether something matched is told through
// `found_` or an output argument.
class Finder {
public:
    Finder(BlockFile& file, const SliceIndex& index, std::vector<FoundSlice>& found)
        : file_(file), index_(index), found_(found), piece_(kPiece), rolling_(index.sliceSize()) {}

    bool run() {
        const std::uint64_t length = file_.length();
        const std::uint64_t window = index_.sliceSize();
        std::uint64_t position = 0;
        // The length is compared first because `length - window` is unsigned and would wrap for a
        // file shorter than a slice. Without full slices to look for, only the short ones below
        // are tried.
        while (index_.hasFull() && length >= window && position <= length - window) {
            const std::uint64_t before = position;
            if (!matchRun(position)) return false;
            // A run that moved may go on, so it is tried again from the new position. No move
            // means the window here is no slice, or is too large for a run.
            if (position != before) continue;
            std::uint32_t crc = 0;
            // This CRC is needed even after a failed run: it is the value the rolling below starts
            // from.
            if (!crcOf(position, window, crc)) return false;
            bool matched = false;
            if (!matchFull(position, crc, matched)) return false;
            if (matched) {
                position += window;
                continue;
            }
            // A short last slice may be followed by more data, as where several files were joined;
            // the walk then resumes right behind it.
            std::uint64_t tailLength = 0;
            if (!matchTails(position, tailLength)) return false;
            if (tailLength != 0) {
                position += tailLength;
                continue;
            }
            // Past damage: move the window a byte at a time up to the next hit.
            ByteCursor leaving(file_, position);
            // The two cursors stay one window apart, each with its own small buffer, so a large
            // slice need not be held in memory.
            ByteCursor entering(file_, position + window);
            std::uint64_t at = position;
            // The entering byte lies at `at + window`, which must be inside the file. With a
            // window of 4 and a length of 10, the last step enters byte 9 and leaves `at` at 6,
            // the last full window.
            while (!matched && at + window < length) {
                std::uint8_t out = 0;
                std::uint8_t in = 0;
                if (!leaving.next(out) || !entering.next(in)) return false;
                crc = rolling_.roll(crc, out, in);
                ++at;
                // The lookup comes first so that the MD5 is computed only on a CRC hit; if the MD5
                // then differs, the rolling goes on.
                if (index_.fullWithCrc(crc) != nullptr && !matchFull(at, crc, matched)) return false;
            }
            // All remaining offsets were tried for full slices. Setting `position` to the end
            // skips the next tail search, and the loop after it still tries the tails that end
            // with the file.
            if (!matched) {
                position = length;
                break;
            }
            position = at + window;
        }
        // A short last slice after the full ones, or at the very end or the
        // start of the file.
        std::uint64_t ignored = 0;
        if (position < length && !matchTails(position, ignored)) return false;
        for (const std::uint64_t tail : index_.tailLengths()) {
            // Aligned to the end of the file, a short slice is found even when damage before it
            // has shifted it.
            if (tail <= length && !matchTailsOf(length - tail, tail)) return false;
        }
        return matchTails(0, ignored);
    }

private:
    bool crcOf(std::uint64_t offset, std::uint64_t size, std::uint32_t& crc) {
        crc = 0;
        while (size != 0) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, piece_.size()));
            if (!file_.readExactly(piece_.data(), count, offset)) return false;
            // The CRC is carried from piece to piece, so the result is that of the whole range.
            crc = crc32Update(crc, piece_.data(), count);
            offset += count;
            size -= count;
        }
        return true;
    }

    // The MD5 of `size` bytes at `offset` followed by `zeros` zero bytes.
    bool md5Of(std::uint64_t offset, std::uint64_t size, std::uint64_t zeros, Md5Digest& digest) {
        Md5Hasher hasher;
        while (size != 0) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, piece_.size()));
            if (!file_.readExactly(piece_.data(), count, offset)) return false;
            hasher.updateBytes(piece_.data(), count);
            offset += count;
            size -= count;
        }
        if (zeros != 0) {
            // Reuses the read buffer, which is free by now because the file's bytes are already
            // hashed.
            std::fill(piece_.begin(), piece_.end(), std::uint8_t{0});
            while (zeros != 0) {
                const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(zeros, piece_.size()));
                hasher.updateBytes(piece_.data(), count);
                zeros -= count;
            }
        }
        std::memcpy(digest.data(), hasher.digest(), digest.size());
        return true;
    }

    bool matchFull(std::uint64_t offset, std::uint32_t crc, bool& matched) {
        matched = false;
        const std::vector<SliceKey>* candidates = index_.fullWithCrc(crc);
        if (candidates == nullptr) return true;
        Md5Digest digest{};
        if (!md5Of(offset, index_.sliceSize(), 0, digest)) return false;
        // Slices with the same content share one CRC and MD5, so one place in the file can serve
        // several keys; each is recorded.
        for (const SliceKey& key : *candidates) {
            if (index_.md5Of(key) == digest) {
                found_.push_back({key, offset});
                matched = true;
            }
        }
        return true;
    }

    // The windows from `position` on, one after another, while each is a
    // slice: their MD5s taken together in lanes. Windows are read one at a
    // time up to the first whose CRC names no slice, so damage costs at most
    // one window read twice. Moves `position` past those found; the first
    // window that is not one is left to the caller.
    bool matchRun(std::uint64_t& position) {
        const std::uint64_t window = index_.sliceSize();
        // Larger windows are left to the caller, which reads them in pieces.
        if (window > kRunBytes) return true;
        // Windows of 1 MiB give at most four per run, or kMd5Lanes if that is less.
        const std::uint64_t fits = std::min<std::uint64_t>(kRunBytes / window, kMd5Lanes);
        // The caller has made sure that one window fits at `position`, so `count` is at least 1.
        const std::size_t count = static_cast<std::size_t>(std::min(fits, (file_.length() - position) / window));
        const auto size = static_cast<std::size_t>(window);
        run_.resize(count * size);
        const std::vector<SliceKey>* candidates[kMd5Lanes] = {};
        const std::uint8_t* blocks[kMd5Lanes] = {};
        std::size_t named = 0;  // the leading windows whose CRC names a slice
        for (; named < count; ++named) {
            std::uint8_t* bytes = run_.data() + named * size;
            if (!file_.readExactly(bytes, size, position + named * window)) return false;
            candidates[named] = index_.fullWithCrc(crc32Update(0, bytes, size));
            if (candidates[named] == nullptr) break;
            blocks[named] = bytes;
            lanes_.start(named);
        }
        if (named == 0) return true;
        // The lanes take the whole 64-byte blocks and finish() the rest: a window of 100 bytes is
        // one block and 36 bytes.
        lanes_.compress(blocks, size / 64);
        for (std::size_t w = 0; w < named; ++w) {
            const Md5Digest digest = lanes_.finish(w, blocks[w] + size / 64 * 64, size % 64);
            bool matched = false;
            for (const SliceKey& key : *candidates[w]) {
                if (index_.md5Of(key) != digest) continue;
                found_.push_back({key, position});
                matched = true;
            }
            // The CRC agreed but the MD5 did not. Later windows of the run are dropped, even if
            // they would match, since `position` must stop here for the caller to search from this
            // offset.
            if (!matched) break;
            position += window;
        }
        return true;
    }

    // Every short last slice at `offset`; `matchedLength` is the longest found.
    bool matchTails(std::uint64_t offset, std::uint64_t& matchedLength) {
        matchedLength = 0;
        for (const std::uint64_t tail : index_.tailLengths()) {
            // Lengths ascend, so no later one fits either; for the same reason the last match is
            // the longest.
            if (tail > file_.length() - offset) break;
            const std::size_t before = found_.size();
            if (!matchTailsOf(offset, tail)) return false;
            if (found_.size() != before) matchedLength = tail;
        }
        return true;
    }

    bool matchTailsOf(std::uint64_t offset, std::uint64_t tail) {
        const std::pair<std::uint64_t, std::uint64_t> where{offset, tail};
        // The searches at the walk's position, the end and the start of the file can meet at the
        // same place; trying it twice would record its slices twice.
        if (!tried_.insert(where).second) return true;
        std::uint32_t crc = 0;
        if (!crcOf(offset, tail, crc)) return false;
        // The checksums of a short slice cover it padded with zeros to the slice size: with slices
        // of 1000 bytes, a tail of 300 is checked with 700 zeros behind it.
        const std::uint32_t padded = crc32AppendZeros(crc, index_.sliceSize() - tail);
        bool hashed = false;
        Md5Digest digest{};
        for (const SliceIndex::Tail& candidate : index_.tails()) {
            if (candidate.length != tail || candidate.crc != padded) continue;
            // Hashed once, at the first candidate whose CRC agrees, and then compared with the
            // others.
            if (!hashed && !md5Of(offset, tail, index_.sliceSize() - tail, digest)) return false;
            hashed = true;
            if (candidate.md5 == digest) found_.push_back({candidate.key, offset});
        }
        return true;
    }

    BlockFile& file_;
    const SliceIndex& index_;
    std::vector<FoundSlice>& found_;
    std::vector<std::uint8_t> piece_;
    RollingCrc32 rolling_;
    std::vector<std::uint8_t> run_;
    Md5LaneSet lanes_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> tried_;
};

} // namespace

SliceIndex::SliceIndex(const Par2Set& set) : set_(set), sliceSize_(set.sliceSize) {
    std::set<std::uint64_t> lengths;
    for (std::uint32_t m = 0; m < set.members.size(); ++m) {
        const Par2Member& member = set.members[m];
        // Blank checksums describe no data, so they must not enter the index. Member numbers still
        // count the skipped ones, as keys index set.members.
        if (member.sliceChecksumsMissing) continue;
        for (std::uint32_t k = 0; k < member.slices.size(); ++k) {
            const SliceKey key{m, k};
            const std::uint64_t start = std::uint64_t{k} * sliceSize_;
            // A member of 2500 bytes with slices of 1000 has two full ones; its third starts at
            // 2000 and is 500 long, a tail.
            const std::uint64_t length = std::min(sliceSize_, member.size - start);
            if (length == sliceSize_) {
                full_[member.slices[k].crc32].push_back(key);
                // One bit for each value of the CRC's low 16 bits: low bits 0x0085, or 133, set
                // bit 5 of word 2.
                const std::uint32_t low = member.slices[k].crc32 & 0xffffu;
                crcFilter_[low / 64] |= std::uint64_t{1} << (low % 64);
            } else {
                tails_.push_back({length, member.slices[k].crc32, member.slices[k].md5, key});
                lengths.insert(length);
            }
        }
    }
    // Distinct and ascending, as matchTails needs to stop early.
    tailLengths_.assign(lengths.begin(), lengths.end());
}

const std::vector<SliceKey>* SliceIndex::fullWithCrc(std::uint32_t crc) const {
    const std::uint32_t low = crc & 0xffffu;
    // Asked for each byte while the window slides, so a clear bit spares the map lookup. A set bit
    // proves nothing, as other CRCs share it.
    if ((crcFilter_[low / 64] >> (low % 64) & 1) == 0) return nullptr;
    const auto it = full_.find(crc);
    return it == full_.end() ? nullptr : &it->second;
}

const Md5Digest& SliceIndex::md5Of(const SliceKey& key) const {
    return set_.members[key.member].slices[key.slice].md5;
}

bool findSlices(const std::string& path, const SliceIndex& index, std::vector<FoundSlice>& found,
                std::string& error, WhileWritten whileWritten) {
    if (index.empty()) return true;
    struct stat status {};
    // A missing file simply holds no slices. After any other failure `status` stays zeroed, the
    // next test fails, and open() is left to report the error.
    if (::stat(path.c_str(), &status) != 0 && errno == ENOENT) return true;
    if (S_ISREG(status.st_mode) && status.st_size == 0) return true;
    BlockFile file;
    // Cleared so that a refusal that sets no errno gets the general text instead of a stale error.
    errno = 0;
    if (!file.open(path, false, whileWritten)) {
        error = errno != 0 ? std::strerror(errno) : "not a readable regular file";
        return false;
    }
    Finder finder(file, index, found);
    // On failure `found` keeps the slices recorded before the read that failed.
    if (!finder.run()) {
        error = std::string("read failed: ") + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

} // namespace vorlan
