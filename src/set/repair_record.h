// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "io/publish.h"

namespace vorlan {

// What a repair is asked beyond the rebuild, and what it did file by file,
// for a caller that reports each file.
struct RepairRecord {
    // Keep each damaged file that a rebuilt one replaces, under NAME.1
    // (NAME.2 ... when taken), as a hard link to its content.
    bool keepDamaged = false;
    std::vector<FileRefusal> refused;
    std::vector<std::pair<std::string, std::string>> kept;  // name, kept as
};

} // namespace vorlan
