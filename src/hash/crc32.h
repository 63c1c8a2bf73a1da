// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/kernel_menu.h"

namespace vorlan {

// The CRC-32 of zip files and Ethernet frames (reflected polynomial
// 0xEDB88320, initial and final value inverted): crc32Update(0, "123456789",
// 9) == 0xCBF43926. Pass the previous result to continue a message:
// crc32Update(crc32Update(0, a, n), b, m) is the CRC of a followed by b.
// `data` may be null when `size` is 0. Thread-safe.
std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size);

// One implementation of crc32Update; all give the same values.
struct Crc32Kernel {
    const char* name;  // "portable" (slicing by 8), "pclmul", "vpclmul"
    std::uint32_t (*update)(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
};

// The kernels of this CPU as a menu (see app/kernel_menu.h), its override
// the environment variable VORLAN_CRC32_KERNEL.
const KernelMenu<Crc32Kernel>& crc32KernelMenu();
// Every kernel this CPU runs, the portable one first, slowest to fastest.
std::vector<const Crc32Kernel*> availableCrc32Kernels();
// The one crc32Update uses: the fastest that passes a self-check against the
// portable kernel, chosen once; VORLAN_CRC32_KERNEL forces one by name, and
// an unknown or unsupported name falls back to "portable".
const Crc32Kernel& activeCrc32Kernel();

// Runs `kernel` on every length from 0 to 300 against the portable kernel:
// false when any CRC differs.
bool passesCrc32KernelSelfCheck(const Crc32Kernel& kernel);

} // namespace vorlan
