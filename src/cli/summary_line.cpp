// SPDX-License-Identifier: MIT
#include "cli/summary_line.h"

#include <cstdio>

namespace vorlan::cli {

// Formats a set's counts as one line of text, where NR is the total less the recoverable files: 5
// data files with 4 recoverable read "Total: 5 (1 NR)".
std::string summaryLine(std::size_t dataFileCount, std::size_t parityFileCount,
                        const StatusCounts& counts, bool needKnown, const char* needUnit) {
    if (dataFileCount == 0 || parityFileCount == 0) return {};
    const auto total = static_cast<unsigned long long>(dataFileCount);
    char line[256];
    // The std::to_string temporary lives until this whole statement ends, so its c_str() is still
    // valid while snprintf reads it.
    std::snprintf(line, sizeof line,
                  "Total: %llu (%llu NR)    Valid: %u    Corrupt: %u    Misnamed: %u    "
                  "Missing: %u    ???: %u    Err: %u    Need: %s%s",
                  total, total - counts.recoverable, counts.valid, counts.corrupt, counts.misnamed,
                  counts.missing, counts.unknown, counts.error,
                  needKnown ? std::to_string(counts.need).c_str() : "?", needKnown ? needUnit : "");
    return line;
}

} // namespace vorlan::cli
