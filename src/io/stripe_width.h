// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlan {

// Bytes of every file in one stripe of an engine. Stripes are 64 KiB unless
// the stripes in flight (`stripesInFlight` of `blocksPerStripe` blocks each)
// would take more than `memoryPercent` of `physicalMemory`; then the widest
// power of two that fits, never below 4 KiB. Values above 100 % count as
// 100 %.
std::size_t stripeWidthFor(std::uint32_t memoryPercent, std::uint64_t physicalMemory,
                           std::size_t blocksPerStripe, std::size_t stripesInFlight);

// The same from the current user's memoryPercent setting and this machine.
std::size_t stripeWidthFromSettings(std::size_t blocksPerStripe, std::size_t stripesInFlight);

inline constexpr std::size_t kWidestStripe = 0x10000;
inline constexpr std::size_t kNarrowestStripe = 0x1000;

} // namespace vorlan
