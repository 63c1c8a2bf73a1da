// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "ops/set_controller.h"
#include "set/set_records.h"

namespace vorlan {

// The line shown while the mouse rests on a data file's maplet: name, size,
// status text, and a note when the file takes no part in the parity.
std::string dataFileHoverText(const MemberRecord& file);
// The line for a PAR file's maplet: name, status text and what it carries
// (a volume number, or a number of recovery blocks).
std::string parityFileHoverText(const RecoveryFileRecord& file);
// The status line for a set with `dataFileCount` data files; empty when the
// set has no data file or no PAR file. `needBlocks`: the need is counted in
// recovery blocks and says so. `needKnown` false: some file has no status
// yet, and the need is shown as "?" rather than a number that only counts
// the files seen so far.
std::string summaryText(const StatusCounts& counts, std::size_t dataFileCount,
                        std::size_t parityFileCount, bool needBlocks = false,
                        bool needKnown = true);

} // namespace vorlan
