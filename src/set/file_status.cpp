// SPDX-License-Identifier: MIT
#include "set/file_status.h"

namespace vorlan {

// Turns a status into a static string literal, which callers must not free.
const char* statusLabel(FileStatus status) {
    switch (status) {
    case FileStatus::Valid:
        return "Valid";
    case FileStatus::Corrupt:
        return "Corrupt";
    case FileStatus::Missing:
        return "Missing";
    case FileStatus::Misnamed:
        return "Misnamed";
    case FileStatus::Error:
        return "Error";
    case FileStatus::Unknown:
        break;
    }
    // Integers matching no enumerator, such as 6, also fall through to here.
    return "Unknown";
}

} // namespace vorlan
