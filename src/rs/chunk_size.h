#pragma once

#include <cstdint>

namespace vorlan {

// Bytes of every file that one pass of an engine handles.
//
// `memoryPercent` is the stored setting (values above 100 count as 100),
// `physicalMemory` the machine's total, `bufferCount` how many chunk-sized
// buffers the engine holds at once. The chunk is that share of memory split
// over the buffers, never more than `largestSize`, rounded up to a multiple
// of 64 KiB. A share that comes to nothing (a setting of 0, no buffers, no
// data) still gives one 64 KiB block, so every pass makes progress.
std::uint64_t chunkSizeFor(std::uint32_t memoryPercent, std::uint64_t physicalMemory,
                           std::uint32_t bufferCount, std::uint32_t largestSize);

// The same from the current user's memoryPercent setting and this machine.
std::uint64_t chunkSizeFromSettings(std::uint32_t bufferCount, std::uint32_t largestSize);

inline constexpr std::uint64_t kChunkGranule = 0x10000;

// Settings of one engine call that callers other than the window may choose.
struct EngineTuning {
    // Bytes of every file per pass. 0: from memoryPercent and the machine's
    // memory (chunkSizeFromSettings). Other values are rounded up to 64 KiB.
    std::uint64_t chunkSize = 0;
};

// The chunk an engine uses: the tuning's, else the settings'.
std::uint64_t chooseChunkSize(const EngineTuning& tuning, std::uint32_t bufferCount,
                              std::uint32_t largestSize);

} // namespace vorlan
