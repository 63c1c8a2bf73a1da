// SPDX-License-Identifier: MIT
// Data file names between their UTF-16LE form in PAR files and UTF-8 in
// memory. Whatever a file holds must decode to valid UTF-8 of bounded
// length that survives encoding and decoding again unchanged; whatever text
// we are given must encode to something that decodes to valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "par1/par_format.h"
#include "app/stored_names.h"

using namespace vorlan;
using vorlan::fuzz::require;

namespace {

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = point << 6 | (next & 0x3Fu);
        }
        constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string decoded = decodeParName(data, size);
    require(isValidUtf8(decoded), "a stored name decodes to invalid UTF-8");
    require(decoded.find('\0') == std::string::npos, "a decoded name holds a zero byte");
    const std::vector<std::uint8_t> encoded = encodeParName(decoded);
    require(encoded.size() <= par_format::kMaxNameBytes, "a decoded name is too long to store");
    require(decodeParName(encoded.data(), encoded.size()) == decoded,
            "a decoded name changes when stored again");

    const std::string typed(reinterpret_cast<const char*>(data), size);
    const std::vector<std::uint8_t> stored = encodeParName(typed);
    require(stored.size() % 2 == 0, "an encoded name has an odd number of bytes");
    require(isValidUtf8(decodeParName(stored.data(), stored.size())),
            "an encoded name decodes to invalid UTF-8");
    if (isValidUtf8(typed) && typed.find('\0') == std::string::npos &&
        stored.size() <= par_format::kMaxNameBytes) {
        require(decodeParName(stored.data(), stored.size()) == typed,
                "a valid name does not survive storing");
    }
    return 0;
}
