// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hash/md5_lanes.h"

namespace vorlan {

// Up to kMd5Lanes messages hashed side by side, each fed in pieces of any
// length and alignment. Pieces are queued, and the caller keeps their bytes
// until the next flush, which hashes everything queued: whole 64-byte groups
// straight from the pieces, several lanes per step, and the few bytes a
// piece leaves over through the lane's own carry.
class Md5LaneStreams {
public:
    // Lane `lane` begins a new message; nothing may be queued for it.
    void start(std::size_t lane);
    void add(std::size_t lane, const std::uint8_t* bytes, std::size_t size);
    void flush();
    // The digest of the lane's message: everything added, once flushed.
    Md5Digest finish(std::size_t lane) const;

private:
    struct Piece {
        const std::uint8_t* bytes;
        std::size_t size;
    };
    struct Lane {
        std::vector<Piece> queued;
        std::size_t next = 0;    // the piece being hashed
        std::size_t offset = 0;  // bytes of it taken
        std::uint8_t carry[64] = {};
        std::size_t carried = 0;
    };
    // Moves leftover bytes into the carry until it is full or the next piece
    // has a whole group to give.
    static void settle(Lane& lane);

    Md5LaneSet set_;  // the states, and the whole groups hashed
    Lane lanes_[kMd5Lanes];
};

} // namespace vorlan
