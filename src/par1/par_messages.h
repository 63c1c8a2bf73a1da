// SPDX-License-Identifier: MIT
#pragma once

// Failure texts shared by the header and entry readers. They are shown to
// people as they stand.

namespace vorlan::par_messages {

inline constexpr const char* kReadFailed = "read failed";
inline constexpr const char* kValueExceeds32Bits =
    "Either this is the year 3000 and hard drives are\n"
    "amazingly huge now, (and I'm dead) or you're trying\n"
    "to load an invalid PAR file because one of the values\n"
    "in the file header has exceeded a 32-bit value";

} // namespace vorlan::par_messages
