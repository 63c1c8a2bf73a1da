// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/kernel_menu.h"
#include "hash/md5_hasher.h"

namespace vorlan {

// MD5 of several independent messages at once: one SIMD lane per message,
// so the compression steps of up to kMd5Lanes messages share instructions.
// Where the CPU lacks wide registers the lanes are hashed one by one with
// the scalar compression function; the digests are the same.

inline constexpr std::size_t kMd5Lanes = 16;

struct Md5LaneStates {
    alignas(64) std::uint32_t a[kMd5Lanes];
    alignas(64) std::uint32_t b[kMd5Lanes];
    alignas(64) std::uint32_t c[kMd5Lanes];
    alignas(64) std::uint32_t d[kMd5Lanes];
};

// Compresses `blockCount` consecutive 64-byte groups of every lane whose
// pointer is not null into that lane's state; the other lanes are untouched.
void md5CompressLanes(Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                      std::size_t blockCount);

// Up to kMd5Lanes messages hashed side by side from blocks the caller holds:
// each compress takes the same whole number of 64-byte groups from every
// lane it is given a block for; a message's last bytes, of any length, go to
// finish.
class Md5LaneSet {
public:
    // Lane `lane` begins a new message.
    void start(std::size_t lane);
    // Compresses `groupCount` groups from each non-null block into its lane.
    void compress(const std::uint8_t* const blocks[kMd5Lanes], std::size_t groupCount);
    // The digest of the lane's message ending with `tailSize` more bytes.
    Md5Digest finish(std::size_t lane, const std::uint8_t* tail, std::size_t tailSize) const;

private:
    Md5LaneStates states_{};
    std::uint64_t hashed_[kMd5Lanes] = {};
};

// The digests of `count` (up to kMd5Lanes) whole messages held in memory,
// each in a lane of its own, its padding and length too: for many short
// messages, such as a PAR file's packets, the last groups are most of the
// work, and hashing them one lane at a time would leave the lanes idle.
void md5Messages(const std::uint8_t* const messages[], const std::size_t sizes[], std::size_t count,
                 Md5Digest digests[]);

// One implementation of md5CompressLanes; all give the same states.
struct Md5LaneKernel {
    const char* name;  // "scalar", "avx2" (two runs of eight lanes), "avx512"
    void (*compress)(Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                     std::size_t blockCount);
};
// The kernels of this CPU as a menu (see app/kernel_menu.h), "scalar" the
// portable one, its override the environment variable VORLAN_MD5_KERNEL.
const KernelMenu<Md5LaneKernel>& md5LaneKernelMenu();
// Every kernel this CPU runs, the scalar one first, slowest to fastest.
std::vector<const Md5LaneKernel*> availableMd5LaneKernels();
// The one md5CompressLanes uses when three or more lanes are busy: the
// fastest that passes a self-check against md5Compress, chosen once;
// VORLAN_MD5_KERNEL forces one by name, and an unknown or unsupported name
// falls back to "scalar".
const Md5LaneKernel& activeMd5LaneKernel();

// Runs `kernel` on one and two groups with all, half and the lower eight
// lanes busy, guard words on either side of the states, against md5Compress
// per lane: false when a state differs or a guard changed.
bool passesMd5LaneKernelSelfCheck(const Md5LaneKernel& kernel);

namespace md5_lanes_detail {
// The 64 additive constants, shared by the kernels.
inline constexpr std::uint32_t kConstants[64] = {0xd76aa478u, 0xe8c7b756u, 0x242070dbu, 0xc1bdceeeu, 0xf57c0fafu, 0x4787c62au, 0xa8304613u, 0xfd469501u, 0x698098d8u, 0x8b44f7afu, 0xffff5bb1u, 0x895cd7beu, 0x6b901122u, 0xfd987193u, 0xa679438eu, 0x49b40821u, 0xf61e2562u, 0xc040b340u, 0x265e5a51u, 0xe9b6c7aau, 0xd62f105du, 0x02441453u, 0xd8a1e681u, 0xe7d3fbc8u, 0x21e1cde6u, 0xc33707d6u, 0xf4d50d87u, 0x455a14edu, 0xa9e3e905u, 0xfcefa3f8u, 0x676f02d9u, 0x8d2a4c8au, 0xfffa3942u, 0x8771f681u, 0x6d9d6122u, 0xfde5380cu, 0xa4beea44u, 0x4bdecfa9u, 0xf6bb4b60u, 0xbebfbc70u, 0x289b7ec6u, 0xeaa127fau, 0xd4ef3085u, 0x04881d05u, 0xd9d4d039u, 0xe6db99e5u, 0x1fa27cf8u, 0xc4ac5665u, 0xf4292244u, 0x432aff97u, 0xab9423a7u, 0xfc93a039u, 0x655b59c3u, 0x8f0ccc92u, 0xffeff47du, 0x85845dd1u, 0x6fa87e4fu, 0xfe2ce6e0u, 0xa3014314u, 0x4e0811a1u, 0xf7537e82u, 0xbd3af235u, 0x2ad7d2bbu, 0xeb86d391u};
// Rotation of each step, by round and step within a group of four.
inline constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
// The message word step `step` (0..63) adds.
constexpr int messageWordOf(int step) {
    const int i = step % 16;
    switch (step / 16) {
    case 0: return i;
    case 1: return (1 + 5 * i) % 16;
    case 2: return (5 + 3 * i) % 16;
    default: return (7 * i) % 16;
    }
}
void compressAvx512(Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                    std::size_t blockCount);
void compressAvx2(Md5LaneStates& states, const std::uint8_t* const blocks[kMd5Lanes],
                  std::size_t blockCount);
} // namespace md5_lanes_detail

} // namespace vorlan
