// SPDX-License-Identifier: MIT
#pragma once

namespace vorlan::check_texts {

// The status text of a file whose check a Stop cut off.
inline constexpr const char* kCancelledDuringValidation = "Unknown - user cancelled during validation";

} // namespace vorlan::check_texts
