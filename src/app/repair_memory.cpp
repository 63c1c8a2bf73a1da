// SPDX-License-Identifier: MIT
#include "app/repair_memory.h"

#include <algorithm>
#include <cstdint>

#include "app/file_system.h"
#include "app/options.h"

namespace vorlan {

// Computes a buffer budget from physical memory, dividing by 100 before multiplying so the product
// cannot overflow, and capping the setting at 100 percent.
std::size_t repairMemoryBudget() {
    constexpr std::uint64_t kFloor = std::uint64_t{16} << 20;
    const std::uint64_t share = totalPhysicalMemory() / 100 *
                                std::min<std::uint32_t>(readOption(options::memoryPercent), 100);
    return static_cast<std::size_t>(std::max(kFloor, share));
}

} // namespace vorlan
