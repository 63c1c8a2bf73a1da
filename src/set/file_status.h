// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace vorlan {

// Stored as a 32-bit integer in the archive state memory.
enum class FileStatus : std::uint32_t {
    Unknown = 0,
    Valid = 1,
    Corrupt = 2,
    Missing = 3,
    Misnamed = 4,
    Error = 5,
};

// "Unknown", "Valid", "Corrupt", "Missing", "Misnamed", "Error"; any value
// outside 1..5 is "Unknown".
const char* statusLabel(FileStatus status);

} // namespace vorlan
