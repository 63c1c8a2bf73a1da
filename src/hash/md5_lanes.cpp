// SPDX-License-Identifier: MIT
#include "hash/md5_lanes.h"

#include <array>
#include <cstring>

#include "hash/md5_compress.h"

namespace vorlan {
namespace {

constexpr std::uint32_t kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

void compressScalar(Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                    std::size_t blockCount) {
    for (std::size_t l = 0; l < kMd5Lanes; ++l) {
        if (blocks[l] == nullptr) continue;
        std::array<std::uint32_t, 4> state{states.a[l], states.b[l], states.c[l], states.d[l]};
        md5Compress(state, blocks[l], blockCount);
        states.a[l] = state[0];
        states.b[l] = state[1];
        states.c[l] = state[2];
        states.d[l] = state[3];
    }
}

} // namespace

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
    static const Md5LaneKernel& kernel = *availableMd5LaneKernels().back();
    // The wide kernels cost the same however many lanes are busy; the scalar
    // function is faster for one or two.
    std::size_t busy = 0;
    for (std::size_t l = 0; l < kMd5Lanes; ++l) busy += blocks[l] != nullptr ? 1 : 0;
    if (busy < 3) {
        compressScalar(states, blocks, blockCount);
    } else {
        kernel.compress(states, blocks, blockCount);
    }
}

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
        if (blocks[l] != nullptr) hashed_[l] += groupCount * 64;
    }
}

Md5Digest Md5LaneSet::finish(std::size_t lane, const std::uint8_t* tail, std::size_t tailSize) const {
    Md5Hasher hasher;
    hasher.resume({states_.a[lane], states_.b[lane], states_.c[lane], states_.d[lane]}, hashed_[lane]);
    if (tailSize != 0) hasher.updateBytes(tail, tailSize);
    Md5Digest digest{};
    std::memcpy(digest.data(), hasher.digest(), digest.size());
    return digest;
}

} // namespace vorlan
