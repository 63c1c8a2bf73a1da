/*
 * Works out how many bytes of each file one pass handles, from the caller's tuning or, when that
 * is 0, from the memory setting and the machine's memory.
 */
#include "rs/chunk_size.h"

#include <algorithm>
#include <cmath>

#include "app/file_system.h"
#include "app/options.h"

namespace vorlan {

std::uint64_t chunkSizeFor(std::uint32_t memoryPercent, std::uint64_t physicalMemory,
                           std::uint32_t bufferCount, std::uint32_t largestSize) {
    const double fraction = std::clamp(static_cast<double>(memoryPercent) * 0.01, 0.0, 1.0);
    std::uint64_t chunk = 0;
    if (bufferCount != 0) {
        chunk = static_cast<std::uint64_t>(
            std::floor(fraction * static_cast<double>(physicalMemory) / bufferCount));
    }
    if (largestSize != 0 && chunk > largestSize) chunk = largestSize;
    // Rounding follows the cap, so the chunk can exceed largestSize: 100000 becomes (100000 +
    // 65535) / 65536 = 2 granules, 131072 bytes. A chunk of 0 stays 0 here and is lifted to one
    // granule below.
    chunk = (chunk + kChunkGranule - 1) / kChunkGranule * kChunkGranule;
    return std::max(chunk, kChunkGranule);
}

std::uint64_t chunkSizeFromSettings(std::uint32_t bufferCount, std::uint32_t largestSize) {
    return chunkSizeFor(readOption(options::memoryPercent), totalPhysicalMemory(), bufferCount,
                        largestSize);
}

std::uint64_t chooseChunkSize(const EngineTuning& tuning, std::uint32_t bufferCount,
                              std::uint32_t largestSize) {
    if (tuning.chunkSize == 0) return chunkSizeFromSettings(bufferCount, largestSize);
    const std::uint64_t rounded =
        (tuning.chunkSize + kChunkGranule - 1) / kChunkGranule * kChunkGranule;
    return std::max(rounded, kChunkGranule);
}

} // namespace vorlan
