// SPDX-License-Identifier: MIT
#include "hash/md5_lanes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "app/cpu_features.h"
#include "hash/md5_compress.h"

namespace vorlan {
namespace {

// Keeps one MD5 state per lane and advances the lanes together, a null block pointer marking an
// idle lane. md5CompressLanes is the common path: it counts the busy lanes and picks either
// compressScalar or the kernel chosen once from the menu. Md5LaneSet adds a byte count per lane
// for streamed messages and leaves their padding to Md5Hasher. md5Messages instead builds the
// padding itself, so that the final groups of whole messages also run side by side.
constexpr std::uint32_t kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

void compressScalar(Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                    std::size_t blockCount) {
    for (std::size_t l = 0; l < kMd5Lanes; ++l) {
        if (blocks[l] == nullptr) continue;
        // The states are stored by word, not by lane, so each lane's four words are gathered for
        // md5Compress and scattered back afterwards.
        std::array<std::uint32_t, 4> state{states.a[l], states.b[l], states.c[l], states.d[l]};
        md5Compress(state, blocks[l], blockCount);
        states.a[l] = state[0];
        states.b[l] = state[1];
        states.c[l] = state[2];
        states.d[l] = state[3];
    }
}

const Md5LaneKernel kScalar{"scalar", &compressScalar};
#if defined(__x86_64__)
const Md5LaneKernel kAvx2{"avx2", &md5_lanes_detail::compressAvx2};
const Md5LaneKernel kAvx512{"avx512", &md5_lanes_detail::compressAvx512};
#endif

} // namespace

// Every lane busy, then every other lane, then the lower eight only (the
// AVX2 kernel runs the lanes as two halves), over one and two groups read at
// an odd address, from a different state in every lane: a busy lane must end
// in md5Compress's state, an idle lane keep its own, and the guard words on
// either side of the states stay as they were.
bool passesMd5LaneKernelSelfCheck(const Md5LaneKernel& kernel) {
    constexpr std::size_t kMaxGroups = 2;
    constexpr std::uint32_t kGuard = 0xA5A5A5A5u;
    // Each guard array is 64 bytes, as is each state array, and all are aligned to 64, so the
    // members lie without gaps and a write just past either end of the states hits a guard word.
    struct Guarded {
        alignas(64) std::uint32_t before[kMd5Lanes];
        Md5LaneStates states;
        alignas(64) std::uint32_t after[kMd5Lanes];
    };
    // The extra byte makes room for the offset of one at which the blocks start.
    std::uint8_t bytes[kMd5Lanes * kMaxGroups * 64 + 1];
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        // These values repeat every 256 bytes, so lanes two apart read equal blocks; the different
        // seeds below still give them different results.
        bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    for (int pattern = 0; pattern < 3; ++pattern) {
        for (std::size_t groups = 1; groups <= kMaxGroups; ++groups) {
            Guarded guarded;
            std::fill(std::begin(guarded.before), std::end(guarded.before), kGuard);
            std::fill(std::begin(guarded.after), std::end(guarded.after), kGuard);
            std::array<std::uint32_t, 4> expected[kMd5Lanes];
            const std::uint8_t* blocks[kMd5Lanes];
            for (std::size_t l = 0; l < kMd5Lanes; ++l) {
                // The multiplier is odd, so the 16 seeds differ. Lane 0 gets seed 0 and thus the
                // standard initial state.
                const auto seed = static_cast<std::uint32_t>(l * 0x9E3779B9u);
                expected[l] = {kInitialState[0] ^ seed, kInitialState[1] + seed,
                               kInitialState[2] ^ (seed >> 7), kInitialState[3] - seed};
                guarded.states.a[l] = expected[l][0];
                guarded.states.b[l] = expected[l][1];
                guarded.states.c[l] = expected[l][2];
                guarded.states.d[l] = expected[l][3];
                const bool busy = pattern == 0 || (pattern == 1 && l % 2 == 0) || (pattern == 2 && l < 8);
                blocks[l] = busy ? bytes + 1 + l * kMaxGroups * 64 : nullptr;
                // For an idle lane, expected keeps the starting state, which is just what the
                // kernel has to leave there.
                if (busy) md5Compress(expected[l], blocks[l], groups);
            }
            kernel.compress(guarded.states, blocks, groups);
            for (std::size_t l = 0; l < kMd5Lanes; ++l) {
                const std::array<std::uint32_t, 4> actual{guarded.states.a[l], guarded.states.b[l],
                                                          guarded.states.c[l], guarded.states.d[l]};
                if (actual != expected[l] || guarded.before[l] != kGuard || guarded.after[l] != kGuard) {
                    return false;
                }
            }
        }
    }
    return true;
}

const KernelMenu<Md5LaneKernel>& md5LaneKernelMenu() {
    // Built on the first call and shared from then on. Each wide kernel is paired with the CPU
    // flag it needs; on other architectures the list is empty and only the scalar kernel is
    // offered.
    static const KernelMenu<Md5LaneKernel> menu = [] {
        const CpuFeatures& cpu = cpuFeatures();
        return KernelMenu<Md5LaneKernel>("VORLAN_MD5_KERNEL", kScalar, passesMd5LaneKernelSelfCheck, {
#if defined(__x86_64__)
            {&kAvx2, cpu.avx2}, {&kAvx512, cpu.avx512bw}
#endif
        });
    }();
    return menu;
}

std::vector<const Md5LaneKernel*> availableMd5LaneKernels() { return md5LaneKernelMenu().available(); }

const Md5LaneKernel& activeMd5LaneKernel() {
    // The choice is kept for the life of the process, so changing the environment variable after
    // the first call has no effect.
    static const Md5LaneKernel& chosen = md5LaneKernelMenu().chooseFromEnvironment();
    return chosen;
}

void md5CompressLanes(Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                      std::size_t blockCount) {
    // Initialized on the first call even if that call has too few busy lanes to use the kernel.
    static const Md5LaneKernel& kernel = activeMd5LaneKernel();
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
        // Counts bytes, and only for lanes that were given a block. The total stays a multiple of
        // 64, as Md5Hasher::resume requires.
        if (blocks[l] != nullptr) hashed_[l] += groupCount * 64;
    }
}

Md5Digest Md5LaneSet::finish(std::size_t lane, const std::uint8_t* tail, std::size_t tailSize) const {
    Md5Hasher hasher;
    // The hasher works on a copy of the lane's state, so the lane itself is unchanged and can
    // still take more groups.
    hasher.resume({states_.a[lane], states_.b[lane], states_.c[lane], states_.d[lane]}, hashed_[lane]);
    if (tailSize != 0) hasher.updateBytes(tail, tailSize);
    Md5Digest digest{};
    std::memcpy(digest.data(), hasher.digest(), digest.size());
    return digest;
}

void md5Messages(const std::uint8_t* const messages[], const std::size_t sizes[], std::size_t count,
                 Md5Digest digests[]) {
    Md5LaneStates states{};
    // Each message's last bytes, the 0x80 that ends it and its length in
    // bits: one group, or two when they do not fit in one.
    alignas(64) std::uint8_t tails[kMd5Lanes][128] = {};
    std::size_t wholeGroups[kMd5Lanes] = {};
    std::size_t allGroups[kMd5Lanes] = {};
    std::size_t longest = 0;
    for (std::size_t l = 0; l < count; ++l) {
        states.a[l] = kInitialState[0];
        states.b[l] = kInitialState[1];
        states.c[l] = kInitialState[2];
        states.d[l] = kInitialState[3];
        wholeGroups[l] = sizes[l] / 64;
        const std::size_t rest = sizes[l] % 64;
        // The 9 extra bytes are the 0x80 and the 8-byte length. A rest of 55 makes exactly 64 and
        // fits in one group; a rest of 56 makes 65 and needs two.
        const std::size_t tailGroups = rest + 9 <= 64 ? 1 : 2;
        if (rest != 0) std::memcpy(tails[l], messages[l] + wholeGroups[l] * 64, rest);
        tails[l][rest] = 0x80;
        const std::uint64_t bits = static_cast<std::uint64_t>(sizes[l]) * 8;
        for (std::size_t i = 0; i < 8; ++i) {
            // The length fills the last 8 bytes of the final group, low byte first. The bytes
            // between it and the 0x80 are zero from the initializer of tails.
            tails[l][tailGroups * 64 - 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
        allGroups[l] = wholeGroups[l] + tailGroups;
        longest = std::max(longest, allGroups[l]);
    }
    // Each call takes as many groups as every busy lane has left in one
    // piece (its message or its tail).
    std::size_t step = 0;
    while (step < longest) {
        const std::uint8_t* blocks[kMd5Lanes] = {};
        // Take messages of 200 and 60 bytes: the first has 3 whole groups and 1 tail group, the
        // second only 2 tail groups. The runs are 2 groups for both, then 1 from the first
        // message, then 1 from its tail. Each bound is at least 1, so the loop always advances.
        std::size_t run = longest - step;
        for (std::size_t l = 0; l < count; ++l) {
            if (step < wholeGroups[l]) {
                blocks[l] = messages[l] + step * 64;
                run = std::min(run, wholeGroups[l] - step);
            } else if (step < allGroups[l]) {
                // The tail is a separate buffer, so a run stops at the end of the message and the
                // next one starts at the tail's first group.
                blocks[l] = tails[l] + (step - wholeGroups[l]) * 64;
                run = std::min(run, allGroups[l] - step);
            }
        }
        md5CompressLanes(states, blocks, run);
        step += run;
    }
    for (std::size_t l = 0; l < count; ++l) {
        const std::uint32_t words[4] = {states.a[l], states.b[l], states.c[l], states.d[l]};
        for (std::size_t w = 0; w < 4; ++w) {
            for (std::size_t i = 0; i < 4; ++i) {
                // Digest bytes come from each word low byte first: 0x67452301 would give 01 23 45
                // 67.
                digests[l][w * 4 + i] = static_cast<std::uint8_t>(words[w] >> (8 * i));
            }
        }
    }
}

} // namespace vorlan
