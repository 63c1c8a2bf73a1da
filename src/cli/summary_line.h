// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

#include "ops/set_controller.h"

namespace vorlan::cli {

// The main window's status line for a set: "Total: 5 (1 NR)    Valid: 3 ..."
// with the counts of its data files and the volumes still needed; empty
// unless the set has at least one data file and one PAR file. Need shows
// "?" until the files were checked, and its unit after it when that is not
// volumes (" blocks").
std::string summaryLine(std::size_t dataFileCount, std::size_t parityFileCount,
                        const StatusCounts& counts, bool needKnown = true,
                        const char* needUnit = "");

} // namespace vorlan::cli
