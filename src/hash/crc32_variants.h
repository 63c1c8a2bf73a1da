// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "hash/crc32.h"

namespace vorlan {

// The carry-less multiply kernels, each in its own file with its own flags;
// nullptr when the compiler could not target that instruction set.
const Crc32Kernel* pclmulCrc32Kernel();
const Crc32Kernel* vpclmulCrc32Kernel();

// The table kernel, for the short inputs and the last bytes of the others.
std::uint32_t portableCrc32Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

} // namespace vorlan
