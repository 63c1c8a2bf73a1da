// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "ops/set_controller.h"
#include "par/data_file.h"
#include "par/parity_file.h"

namespace vorlan {

// The line shown while the mouse rests on a data file's maplet: name, size,
// status text, and a note when the file takes no part in the parity.
std::string dataFileHoverText(const DataFile& file);
// The line for a PAR file's maplet: name, status text and volume number.
std::string parityFileHoverText(const ParityFile& file);
// The status line for a set with `dataFileCount` data files; empty when the
// set has no data file or no PAR file.
std::string summaryText(const StatusCounts& counts, std::size_t dataFileCount,
                        std::size_t parityFileCount);

} // namespace vorlan
