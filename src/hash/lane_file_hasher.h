// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/aligned_buffer.h"
#include "io/block_file.h"
#include "hash/md5_hasher.h"
#include "hash/md5_lanes.h"

namespace vorlan {

// Hashes up to kMd5Lanes files side by side, one per MD5 lane: every step
// reads the next 64 KiB of each file and compresses all of them together.
// A lane whose file ends is free again at once, so a caller can keep the
// lanes full from a queue of files. The digests are those of hashFile over
// the same range: from `skip` to the file's length when it was opened.
//
// Reads go through the page cache, as StreamReader's do by default, and a
// file another process holds open for writing is refused the same way.
// One thread; not copyable.
class LaneFileHasher {
public:
    struct Finished {
        std::size_t tag;
        bool hashed;  // false: a read failed or the file ended early
        Md5Digest digest;
        std::string failure;  // why it was not hashed: the system's reason
    };

    LaneFileHasher();
    LaneFileHasher(const LaneFileHasher&) = delete;
    LaneFileHasher& operator=(const LaneFileHasher&) = delete;

    std::size_t activeCount() const { return active_; }
    bool full() const { return active_ == kMd5Lanes; }

    // Starts hashing `path` from byte `skip` in a free lane; `tag` names it
    // in what step() reports. Bytes from `limit` on are left out (the
    // default is PAR 1's: offsets there are 32-bit). False, with nothing
    // started, when there is no free lane or the file cannot be opened
    // (missing, empty, not a regular file, being written).
    bool add(const std::string& path, std::uint32_t skip, std::size_t tag,
             std::uint64_t limit = 0xFFFFFFFFu);
    // Why the last add() failed: the system's reason or what the file is not.
    const std::string& addFailure() const { return addFailure_; }
    // Hashes the next block of every file in a lane and appends the files
    // that ended, hashed or failed, to `finished`.
    void step(std::vector<Finished>& finished);
    // Calls report(tag, share hashed 0..1) for every file in a lane.
    template <typename Report>
    void forEachActive(Report&& report) const {
        for (const Lane& lane : lanes_) {
            if (lane.file.isOpen()) report(lane.tag, lane.share());
        }
    }
    // Drops every file in a lane unhashed.
    void clear();

private:
    struct Lane {
        BlockFile file;
        std::size_t tag = 0;
        std::uint64_t start = 0;
        std::uint64_t position = 0;  // next byte to read
        std::uint64_t end = 0;
        double share() const;
    };

    // Fills the lane's buffer with `size` bytes from its position; false on
    // a read error or an early end.
    bool fill(std::size_t l, std::size_t size);
    void release(std::size_t l);

    std::array<Lane, kMd5Lanes> lanes_;
    std::array<AlignedBuffer, kMd5Lanes> buffers_;
    Md5LaneSet md5_;
    std::size_t active_ = 0;
    std::string addFailure_;
};

} // namespace vorlan
