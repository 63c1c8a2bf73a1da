// SPDX-License-Identifier: MIT
#pragma once

// Failure texts shared by the header and entry readers. They are shown to
// people as they stand.

#include <string>

namespace vorlan::par_messages {

inline constexpr const char* kReadFailed = "read failed";
inline constexpr const char* kValueExceeds32Bits =
    "Either this is the year 3000 and hard drives are\n"
    "amazingly huge now, (and I'm dead) or you're trying\n"
    "to load an invalid PAR file because one of the values\n"
    "in the file header has exceeded a 32-bit value";

// The status of a file that could not be read, with the system's reason
// when there is one.
inline std::string unreadableText(const std::string& failure) {
    std::string text = "Unable to read the file";
    if (!failure.empty()) text += ": " + failure;
    return text;
}

} // namespace vorlan::par_messages
