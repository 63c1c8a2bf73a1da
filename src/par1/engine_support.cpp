// SPDX-License-Identifier: MIT
#include "par1/engine_support.h"

#include <cstring>

#include "app/display_text.h"

namespace vorlan {

// The explicit length 3 keeps the NUL in the search set; without it the string would end after the
// backslash.
bool isSafeFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

void showWriteError(UserInterface& ui, int error) {
    ui.showMessage(std::string("Unable to write: ") + std::strerror(error), MessageIcon::Error);
}

// Does not return: fail throws an EngineFailure, which runEngine catches and shows.
void failOnFile(std::string_view text, const std::string& path, std::string_view reason) {
    fail(fileFailureText(text, path, reason));
}

std::string readFailureReason(int error) {
    // Zero means the system reported no error, so the data simply ran out.
    return error != 0 ? std::strerror(error) : "the file ends before its recorded size";
}

bool reachesFieldLimit(std::uint64_t count, std::uint32_t bitDepth) {
    // Shifting a 64-bit value by 64 or more is undefined, and no 64-bit count could reach that
    // limit. With bitDepth 8, 255 gives false and 256 true.
    if (bitDepth >= 64) return false;
    return count >= (std::uint64_t{1} << bitDepth);
}

} // namespace vorlan
