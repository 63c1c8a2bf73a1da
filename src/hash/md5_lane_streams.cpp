// SPDX-License-Identifier: MIT
#include "hash/md5_lane_streams.h"

#include <algorithm>
#include <cstring>

namespace vorlan {

// Queues pieces of several messages and hashes them side by side through Md5LaneSet. add stores
// only pointers; flush repeatedly lets settle top up each lane's carry, compresses full carries,
// then takes whole groups directly from the pieces. Up to 63 bytes per lane stay in the carry
// between flushes, and finish passes them on as the message's tail, so a flush must come between
// the last add and finish.
void Md5LaneStreams::start(std::size_t lane) {
    set_.start(lane);
    lanes_[lane] = Lane{};
}

void Md5LaneStreams::add(std::size_t lane, const std::uint8_t* bytes, std::size_t size) {
    if (size != 0) lanes_[lane].queued.push_back({bytes, size});
}

void Md5LaneStreams::settle(Lane& lane) {
    while (lane.next < lane.queued.size()) {
        const Piece& piece = lane.queued[lane.next];
        const std::size_t left = piece.size - lane.offset;
        if (left == 0) {
            ++lane.next;
            lane.offset = 0;
            continue;
        }
        // With 10 bytes carried and a 200-byte piece, 54 fill the carry; once that is compressed,
        // two groups go straight from the piece and the last 18 bytes are carried.
        if (lane.carried == 64 || (lane.carried == 0 && left >= 64)) return;
        const std::size_t take = std::min(64 - lane.carried, left);
        std::memcpy(lane.carry + lane.carried, piece.bytes + lane.offset, take);
        lane.carried += take;
        lane.offset += take;
    }
}

void Md5LaneStreams::flush() {
    for (;;) {
        const std::uint8_t* blocks[kMd5Lanes] = {};
        bool carries = false;
        for (std::size_t l = 0; l < kMd5Lanes; ++l) {
            settle(lanes_[l]);
            if (lanes_[l].carried == 64) {
                blocks[l] = lanes_[l].carry;
                carries = true;
            }
        }
        if (carries) {
            // One compress call takes the same number of groups from each busy lane, so full
            // carries go alone, one group each, while the other lanes sit out as null.
            set_.compress(blocks, 1);
            for (std::size_t l = 0; l < kMd5Lanes; ++l) {
                if (blocks[l] != nullptr) lanes_[l].carried = 0;
            }
            continue;
        }
        // Whole groups straight from the pieces, as many as every busy lane has.
        std::size_t groups = 0;
        for (std::size_t l = 0; l < kMd5Lanes; ++l) {
            Lane& lane = lanes_[l];
            if (lane.next == lane.queued.size()) continue;
            const Piece& piece = lane.queued[lane.next];
            const std::size_t whole = (piece.size - lane.offset) / 64;
            blocks[l] = piece.bytes + lane.offset;
            // Zero can mean "no lane seen yet" because settle leaves at least one whole group in
            // any piece still pending here.
            groups = groups == 0 ? whole : std::min(groups, whole);
        }
        if (groups == 0) break;
        set_.compress(blocks, groups);
        for (std::size_t l = 0; l < kMd5Lanes; ++l) {
            if (blocks[l] != nullptr) lanes_[l].offset += groups * 64;
        }
    }
    for (Lane& lane : lanes_) {
        lane.queued.clear();
        lane.next = 0;
        lane.offset = 0;
    }
}

Md5Digest Md5LaneStreams::finish(std::size_t lane) const {
    return set_.finish(lane, lanes_[lane].carry, lanes_[lane].carried);
}

} // namespace vorlan
