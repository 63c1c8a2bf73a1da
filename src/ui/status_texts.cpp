// SPDX-License-Identifier: MIT
#include "ui/status_texts.h"

#include <cstdio>

#include "app/display_text.h"
#include "app/file_system.h"

namespace vorlan {

// Builds the one-line texts for data files, PAR files and the whole set. Names and status texts
// pass through displayName() before they are joined to the rest.
std::string dataFileHoverText(const MemberRecord& file) {
    // Names come from strangers' files: shown escaped, never raw.
    std::string text = displayName(file.name) + " -- [" + formatSize(file.size) + "] -- (" +
                       displayName(file.statusText) + ")";
    if (!file.recoverable) text += " -- not recoverable";
    return text;
}

std::string parityFileHoverText(const RecoveryFileRecord& file) {
    std::string text = displayName(file.name) + " -- (" + displayName(file.statusText) + ") -- ";
    // A PAR 1 index file is volume 0 by number; it is named the way a PAR
    // 2.0 index file is.
    if (!file.recoveryBlocks && file.volumeNumber == 0) return text + "index file";
    // A record without a block count is described by its volume number; one that has a count is
    // described by its blocks, where 0 means an index file.
    if (!file.recoveryBlocks) return text + "volume #" + std::to_string(file.volumeNumber);
    const std::uint32_t blocks = *file.recoveryBlocks;
    if (blocks == 0) return text + "index file";
    return text + std::to_string(blocks) + (blocks == 1 ? " recovery block" : " recovery blocks");
}

std::string summaryText(const StatusCounts& counts, std::size_t dataFileCount,
                        std::size_t parityFileCount, bool needBlocks, bool needKnown) {
    if (dataFileCount == 0 || parityFileCount == 0) return {};
    // Unsigned arithmetic: `counts.recoverable` must not exceed `dataFileCount`, or the result
    // wraps.
    const std::size_t notRecoverable = dataFileCount - counts.recoverable;
    char text[256];
    // The temporary string behind c_str() lives until the call ends; snprintf() cuts the text if
    // it outgrows the buffer.
    std::snprintf(text, sizeof text,
                  "Total: %zu (%zu NR)    Valid: %u    Corrupt: %u    Misnamed: %u    "
                  "Missing: %u    ???: %u    Err: %u    Need: %s",
                  dataFileCount, notRecoverable, counts.valid, counts.corrupt, counts.misnamed,
                  counts.missing, counts.unknown, counts.error,
                  needKnown ? std::to_string(counts.need).c_str() : "?");
    // No unit follows "?"; a known need of 1 reads "1 block", 0 reads "0 blocks".
    if (!needBlocks || !needKnown) return text;
    return std::string(text) + (counts.need == 1 ? " block" : " blocks");
}

} // namespace vorlan
