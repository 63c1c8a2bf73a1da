/*
 * Checks on file names and on field size, plus a message for failed writes, used by the recovery
 * engine.
 */
#include "rs/engine_support.h"

#include <cstring>

namespace vorlan {

bool isSafeFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length 3 keeps the NUL in the set; a plain literal would stop before it.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

void showWriteError(UserInterface& ui, int error) {
    ui.showMessage(std::string("Unable to write: ") + std::strerror(error), MessageIcon::Error);
}

bool reachesFieldLimit(std::uint64_t count, std::uint32_t bitDepth) {
    if (bitDepth >= 64) return false;
    return count >= (std::uint64_t{1} << bitDepth);
}

} // namespace vorlan
