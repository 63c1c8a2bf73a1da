// SPDX-License-Identifier: MIT
#pragma once

// Status texts a check gives its files, whatever the set's format. They are
// shown to people as they stand.

#include <string>

namespace vorlan::check_texts {

// The status text of a file whose check a Stop cut off.
inline constexpr const char* kCancelledDuringValidation = "Unknown - user cancelled during validation";

// The status of a file that could not be read, with the system's reason
// when there is one.
inline std::string unreadableText(const std::string& failure) {
    std::string text = "Unable to read the file";
    if (!failure.empty()) text += ": " + failure;
    return text;
}

} // namespace vorlan::check_texts
