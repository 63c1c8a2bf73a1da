// SPDX-License-Identifier: MIT
#include "ui/status_texts.h"

#include <cstdio>

#include "app/display_text.h"
#include "app/file_system.h"

namespace vorlan {

std::string dataFileHoverText(const DataFile& file) {
    // Names come from strangers' files: shown escaped, never raw.
    std::string text = displayName(file.name) + " -- [" + formatSize(file.fileSize) + "] -- (" +
                       displayName(file.statusText) + ")";
    if (!file.recoverable) text += " -- not recoverable";
    return text;
}

std::string parityFileHoverText(const ParityFile& file) {
    return displayName(file.name) + " -- (" + displayName(file.statusText) + ") -- volume #" +
           std::to_string(file.volumeNumber);
}

std::string summaryText(const StatusCounts& counts, std::size_t dataFileCount,
                        std::size_t parityFileCount) {
    if (dataFileCount == 0 || parityFileCount == 0) return {};
    const std::size_t notRecoverable = dataFileCount - counts.recoverable;
    char text[256];
    std::snprintf(text, sizeof text,
                  "Total: %zu (%zu NR)    Valid: %u    Corrupt: %u    Misnamed: %u    "
                  "Missing: %u    ???: %u    Err: %u    Need: %u",
                  dataFileCount, notRecoverable, counts.valid, counts.corrupt, counts.misnamed,
                  counts.missing, counts.unknown, counts.error, counts.need);
    return text;
}

} // namespace vorlan
