// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace vorlan {

// The working buffers a PAR 2.0 repair may take: the share of physical
// memory the memoryPercent setting gives, and never less than 16 MiB.
std::size_t repairMemoryBudget();

} // namespace vorlan
