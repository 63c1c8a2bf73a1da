// SPDX-License-Identifier: MIT
#include "io/stripe_width.h"

#include <algorithm>

#include "app/file_system.h"
#include "app/options.h"

namespace vorlan {

std::size_t stripeWidthFor(std::uint32_t memoryPercent, std::uint64_t physicalMemory,
                           std::size_t blocksPerStripe, std::size_t stripesInFlight) {
    // Dividing first keeps the product within physicalMemory, so it cannot overflow; 0 percent
    // gives a budget of 0 and with it the narrowest stripe.
    const std::uint64_t budget = physicalMemory / 100 * std::min<std::uint32_t>(memoryPercent, 100);
    const std::uint64_t blocks = std::max<std::uint64_t>(blocksPerStripe * stripesInFlight, 1);
    // With 100 MiB, 1 percent and 60 blocks the budget is 1048576 bytes: 64 and 32 KiB blocks
    // exceed it, 16 KiB blocks (983040 bytes) fit.
    std::size_t width = kWidestStripe;
    while (width > kNarrowestStripe && width * blocks > budget) width /= 2;
    return width;
}

std::size_t stripeWidthFromSettings(std::size_t blocksPerStripe, std::size_t stripesInFlight) {
    return stripeWidthFor(readOption(options::memoryPercent), totalPhysicalMemory(),
                          blocksPerStripe, stripesInFlight);
}

} // namespace vorlan
