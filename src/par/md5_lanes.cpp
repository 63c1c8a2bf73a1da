/*
 * Computes the MD5 of many messages at once, one per lane, by handing a compression kernel one
 * block pointer for each lane. A null pointer marks an idle lane, whose state stays as it is.
 * md5OfMessages takes whole messages in batches: a feed per lane yields runs of 64-byte groups,
 * and every round hashes as many groups as the shortest run allows. Md5LaneSet is the incremental
 * way in: start a lane, compress whole groups, then finish it with the bytes left over.
 */
#include "par/md5_lanes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "par/md5_compress.h"

namespace vorlan {
namespace {

constexpr std::uint32_t kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
// Blocks per lane between two progress calls.
constexpr std::size_t kBlocksPerRound = 4096;

void compressScalar(Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                    std::size_t blockCount) {
    for (std::size_t l = 0; l < kMd5Lanes; ++l) {
        if (blocks[l] == nullptr) continue;
        // The states are stored word by word across the lanes, so one lane's four words are
        // gathered for the single-lane routine and scattered back afterwards.
        std::array<std::uint32_t, 4> state{states.a[l], states.b[l], states.c[l], states.d[l]};
        md5Compress(state, blocks[l], blockCount);
        states.a[l] = state[0];
        states.b[l] = state[1];
        states.c[l] = state[2];
        states.d[l] = state[3];
    }
}

// One message on its way through a lane: its pieces, then its padding.
// Whole groups are read in place; groups that straddle two pieces are put
// together in `carry`.
struct LaneFeed {
    // Borrowed, as are the bytes the pieces point to; both must outlive the feed.
    const std::vector<Md5Piece>* pieces = nullptr;
    std::size_t piece = 0;
    std::size_t offset = 0;  // into the current piece
    std::array<std::uint8_t, 128> padding{};
    std::size_t paddingSize = 0;
    bool paddingTaken = false;
    std::array<std::uint8_t, 64> carry{};
    bool runIsPiece = false;  // the current run lies in a piece, not in carry or padding

    void start(const std::vector<Md5Piece>& message) {
        pieces = &message;
        piece = 0;
        offset = 0;
        paddingTaken = false;
        std::uint64_t length = 0;
        for (const Md5Piece& p : message) length += p.size;
        const std::size_t tail = static_cast<std::size_t>(length % 64);
        // The padding is a 0x80 byte, zeros and the 8-byte bit length, and must end on a 64-byte
        // boundary. A tail of 56 or more leaves no room for those 9 bytes, so another group is
        // added: 100 bytes have a tail of 36 and get 28, 60 bytes get 68.
        paddingSize = (tail < 56 ? 64 : 128) - tail;
        padding.fill(0);
        padding[0] = 0x80;
        const std::uint64_t bits = length * 8;
        for (int i = 0; i < 8; ++i) {
            // MD5 stores the length in bits with its lowest byte first.
            padding[paddingSize - 8 + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(bits >> (8 * i));
        }
    }

    // The current run of whole groups and how many; null when the message
    // is done. A run put together in `carry` is one group long.
    const std::uint8_t* next(std::size_t& groups) {
        runIsPiece = false;
        // Steps over used-up and empty pieces, so the code below has at least one byte to read or
        // is at the end of the message.
        while (piece < pieces->size() && offset == (*pieces)[piece].size) {
            ++piece;
            offset = 0;
        }
        if (piece == pieces->size()) {
            if (paddingTaken) return nullptr;
            // What is left of the padding after the bytes already in place.
            groups = paddingSize / 64;
            paddingTaken = true;
            return padding.data();
        }
        const Md5Piece& current = (*pieces)[piece];
        const std::size_t whole = (current.size - offset) / 64;
        if (whole != 0) {
            groups = whole;
            runIsPiece = true;
            return current.data + offset;
        }
        // Fewer than 64 bytes left here: gather a group across pieces,
        // finishing with the padding's first bytes.
        std::size_t filled = 0;
        // Pieces of 40 and 60 bytes give a first group of 40 + 24. The next call gathers the
        // remaining 36 and completes them with all 28 bytes of padding.
        while (filled < 64 && piece < pieces->size()) {
            const Md5Piece& p = (*pieces)[piece];
            const std::size_t take = std::min(64 - filled, p.size - offset);
            if (take != 0) std::memcpy(carry.data() + filled, p.data + offset, take);
            filled += take;
            offset += take;
            if (offset == p.size) {
                ++piece;
                offset = 0;
            }
        }
        if (filled < 64) {
            // The message ends inside this group: the padding completes it and
            // what remains of the padding follows as whole groups.
            std::memcpy(carry.data() + filled, padding.data(), 64 - filled);
            // The ranges can overlap, hence memmove. For a 60-byte message 4 padding bytes go into
            // the carry and the other 64 move to the front, to be returned by the next call.
            std::memmove(padding.data(), padding.data() + (64 - filled), paddingSize - (64 - filled));
            paddingSize -= 64 - filled;
            if (paddingSize == 0) paddingTaken = true;
        }
        groups = 1;
        return carry.data();
    }

    // `groups` groups of the current run were hashed.
    void consume(std::size_t groups) {
        // For a carried group next has already moved the offset, and the padding has none, so only
        // a run inside a piece advances here.
        if (runIsPiece) offset += groups * 64;
    }
};

} // namespace

// The kernels this processor can run, with the preferred one last. The scalar kernel is there on
// every machine, so the list is never empty. The kernels are static, so the pointers stay valid
// after the list is gone.
std::vector<const Md5LaneKernel*> availableMd5LaneKernels() {
    static const Md5LaneKernel scalar{"scalar", &compressScalar};
    std::vector<const Md5LaneKernel*> kernels{&scalar};
#if defined(__x86_64__)
    static const Md5LaneKernel avx2{"avx2", &md5_lanes_detail::compressAvx2};
    static const Md5LaneKernel avx512{"avx512", &md5_lanes_detail::compressAvx512};
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) kernels.push_back(&avx2);
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl")) {
        kernels.push_back(&avx512);
    }
#endif
    return kernels;
}

void md5CompressLanes(Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                      std::size_t blockCount) {
    // Chosen once, on the first call; later calls reuse the choice.
    static const Md5LaneKernel& kernel = *availableMd5LaneKernels().back();
    kernel.compress(states, blocks, blockCount);
}

// Resets this lane alone, so a new message can begin while the other lanes are midway through
// theirs.
void Md5LaneSet::start(std::size_t lane) {
    states_.a[lane] = kInitialState[0];
    states_.b[lane] = kInitialState[1];
    states_.c[lane] = kInitialState[2];
    states_.d[lane] = kInitialState[3];
    hashed_[lane] = 0;
}

void Md5LaneSet::compress(const std::uint8_t* const blocks[kMd5Lanes], std::size_t groupCount) {
    md5CompressLanes(states_, blocks, groupCount);
    for (std::size_t l = 0; l < kMd5Lanes; ++l) {
        // The count must follow the state exactly, because finish passes both on and the MD5
        // padding contains the message length.
        if (blocks[l] != nullptr) hashed_[l] += groupCount * 64;
    }
}

Md5Digest Md5LaneSet::finish(std::size_t lane, const std::uint8_t* tail, std::size_t tailSize) const {
    Md5Hasher hasher;
    // An ordinary hasher takes over from the lane's state and adds the tail and the padding. The
    // lane itself is not changed.
    hasher.resume({states_.a[lane], states_.b[lane], states_.c[lane], states_.d[lane]}, hashed_[lane]);
    if (tailSize != 0) hasher.updateBytes(tail, tailSize);
    Md5Digest digest{};
    std::memcpy(digest.data(), hasher.digest(), digest.size());
    return digest;
}

bool md5OfMessages(const std::vector<std::vector<Md5Piece>>& messages,
                   std::vector<Md5Digest>& digests, Md5LanesProgress progress,
                   void* progressContext) {
    digests.assign(messages.size(), Md5Digest{});
    std::uint64_t total = 0;
    for (const auto& message : messages) {
        for (const Md5Piece& p : message) total += p.size;
    }
    std::uint64_t hashed = 0;
    for (std::size_t first = 0; first < messages.size(); first += kMd5Lanes) {
        const std::size_t lanes = std::min(kMd5Lanes, messages.size() - first);
        Md5LaneStates states{};
        std::array<LaneFeed, kMd5Lanes> feeds;
        // Lanes beyond the last message of a short batch stay null and are skipped by the kernel.
        std::array<const std::uint8_t*, kMd5Lanes> runs{};
        std::array<std::size_t, kMd5Lanes> left{};
        for (std::size_t l = 0; l < lanes; ++l) {
            states.a[l] = kInitialState[0];
            states.b[l] = kInitialState[1];
            states.c[l] = kInitialState[2];
            states.d[l] = kInitialState[3];
            feeds[l].start(messages[first + l]);
            runs[l] = feeds[l].next(left[l]);
        }
        for (;;) {
            std::size_t count = kBlocksPerRound;
            bool any = false;
            for (std::size_t l = 0; l < lanes; ++l) {
                if (runs[l] == nullptr) continue;
                any = true;
                // All lanes advance by the same number of groups, so the shortest run sets the
                // round: runs of 5000 and 10 groups give a round of 10, then the first has 4990
                // left.
                count = std::min(count, left[l]);
            }
            if (!any) break;
            // Asked before each round. A false return leaves the digests of this batch and of
            // later ones zero. The hashed count includes padding and can pass the total, so the
            // share is capped at 1.
            if (progress != nullptr &&
                !progress(progressContext,
                          total == 0 ? 1.0
                                     : std::min(1.0, static_cast<double>(hashed) /
                                                         static_cast<double>(total)))) {
                return false;
            }
            md5CompressLanes(states, runs.data(), count);
            for (std::size_t l = 0; l < lanes; ++l) {
                if (runs[l] == nullptr) continue;
                hashed += count * 64;
                // The feed must be advanced before next is called, which reads the new offset.
                // Next may also overwrite the carry buffer, so it is called only once the current
                // run is fully hashed.
                feeds[l].consume(count);
                left[l] -= count;
                runs[l] += count * 64;
                if (left[l] == 0) runs[l] = feeds[l].next(left[l]);
            }
        }
        for (std::size_t l = 0; l < lanes; ++l) {
            const std::uint32_t words[4] = {states.a[l], states.b[l], states.c[l], states.d[l]};
            for (int w = 0; w < 4; ++w) {
                for (int i = 0; i < 4; ++i) {
                    // Each state word is written lowest byte first, as MD5 defines: 0x67452301
                    // becomes 01 23 45 67.
                    digests[first + l][static_cast<std::size_t>(w * 4 + i)] =
                        static_cast<std::uint8_t>(words[w] >> (8 * i));
                }
            }
        }
    }
    return true;
}

} // namespace vorlan
