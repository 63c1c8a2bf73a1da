// SPDX-License-Identifier: MIT
#include "hash/lane_file_hasher.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vorlan {
namespace {

// Bytes read into a lane at a time: 32 KiB keeps the buffers of two workers
// of 16 lanes at 1 MiB, and the kernel call per block still costs little.
constexpr std::size_t kBlockBytes = 0x8000;
constexpr std::size_t kGroupsPerBlock = kBlockBytes / 64;
// Each lane keeps the kernel reading one window ahead of it: with many files
// read in turn, sequential read-ahead alone leaves the disk idle between
// requests on a cold cache.
constexpr std::size_t kPrefetchBytes = std::size_t{256} << 10;

} // namespace

double LaneFileHasher::Lane::share() const {
    const std::uint64_t total = end - start;
    return total == 0 ? 1.0 : static_cast<double>(position - start) / static_cast<double>(total);
}

LaneFileHasher::LaneFileHasher() = default;

bool LaneFileHasher::add(const std::string& path, std::uint32_t skip, std::size_t tag,
                         std::uint64_t limit) {
    std::size_t l = 0;
    while (l < kMd5Lanes && lanes_[l].file.isOpen()) ++l;
    addFailure_.clear();
    if (l == kMd5Lanes) {
        addFailure_ = "no free lane";
        return false;
    }
    Lane& lane = lanes_[l];
    if (!buffers_[l]) {
        buffers_[l] = AlignedBuffer(kBlockBytes);
        if (!buffers_[l]) {
            addFailure_ = std::strerror(ENOMEM);
            return false;
        }
    }
    if (!lane.file.open(path, false)) {
        addFailure_ = lane.file.openFailure();
        return false;
    }
    // A file no longer than `skip` hashes as the empty message, as in hashFile.
    lane.end = std::max<std::uint64_t>(std::min<std::uint64_t>(lane.file.length(), limit), skip);
    lane.tag = tag;
    lane.start = skip;
    lane.position = skip;
    md5_.start(l);
    lane.file.prefetch(lane.position, 2 * kPrefetchBytes);
    ++active_;
    return true;
}

void LaneFileHasher::step(std::vector<Finished>& finished) {
    const std::uint8_t* wide[kMd5Lanes] = {};
    bool anyWide = false;
    for (std::size_t l = 0; l < kMd5Lanes; ++l) {
        Lane& lane = lanes_[l];
        if (!lane.file.isOpen()) continue;
        const auto size =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, lane.end - lane.position));
        if (!fill(l, size)) {
            const int error = errno;
            finished.push_back({lane.tag, false, {},
                                error != 0 ? std::strerror(error) : "the file ended early"});
            release(l);
            continue;
        }
        if (size == kBlockBytes) {
            wide[l] = buffers_[l].data();
            anyWide = true;
            continue;
        }
        // The last, partial block.
        finished.push_back({lane.tag, true, md5_.finish(l, buffers_[l].data(), size), {}});
        release(l);
    }
    if (!anyWide) return;
    md5_.compress(wide, kGroupsPerBlock);
    for (std::size_t l = 0; l < kMd5Lanes; ++l) {
        if (wide[l] == nullptr || lanes_[l].position < lanes_[l].end) continue;
        finished.push_back({lanes_[l].tag, true, md5_.finish(l, nullptr, 0), {}});
        release(l);
    }
}

bool LaneFileHasher::fill(std::size_t l, std::size_t size) {
    Lane& lane = lanes_[l];
    if (!lane.file.readExactly(buffers_[l].data(), size, lane.position)) return false;
    lane.position += size;
    if (lane.position < lane.end && (lane.position - lane.start) % kPrefetchBytes == 0) {
        lane.file.prefetch(lane.position + kPrefetchBytes, kPrefetchBytes);
    }
    return true;
}

void LaneFileHasher::release(std::size_t l) {
    lanes_[l].file.close();
    --active_;
}

void LaneFileHasher::clear() {
    for (std::size_t l = 0; l < kMd5Lanes; ++l) {
        if (lanes_[l].file.isOpen()) release(l);
    }
}

} // namespace vorlan
