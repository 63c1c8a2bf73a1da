// SPDX-License-Identifier: MIT
#include "app/display_text.h"

#include <cstdint>
#include <cstdio>

namespace vorlan {
namespace {

// Builds text that can be shown from names that may hold raw bytes. displayName walks the name
// from left to right, handles ASCII by itself and asks utf8SequenceLength about each byte from
// 0x80 up; what that refuses goes through appendEscape, and the index moves on by the bytes
// consumed. fileFailureText escapes the path only, so its other two arguments must already be fit
// to show.
void appendEscape(std::string& text, unsigned char byte) {
    // Four characters and the terminating null: byte 0x1B becomes "\x1b".
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(byte));
    text += escape;
}

// The length of the valid UTF-8 sequence at the start of `rest` (overlong
// forms, surrogates and code points past U+10FFFF are not valid), or 0.
std::size_t utf8SequenceLength(std::string_view rest) {
    // `rest` must not be empty, since the lead byte is read before any size check.
    const auto byte = [&rest](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (rest.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        codePoint = codePoint << 6 | (byte(i) & 0x3Fu);
    }
    // E0 9F BF decodes to 0x7FF, which fits in two bytes and so is overlong; ED A0 80 decodes to
    // 0xD800, a surrogate. Two-byte forms need no test here because leads C0 and C1 were already
    // refused.
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (overlong || surrogate || codePoint > 0x10FFFF) return 0;
    return length;
}

} // namespace

std::string displayName(std::string_view name) {
    std::string text;
    text.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F) {
                appendEscape(text, byte);
            } else if (byte == '\\') {
                text += "\\\\";
            } else {
                text += static_cast<char>(byte);
            }
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(name.substr(i));
        // C2 85 is valid UTF-8 for U+0085 but comes out as "\xc2\x85". Testing the length first
        // guarantees that name[i + 1] exists.
        const bool c1Control = length == 2 && byte == 0xC2 &&
                               static_cast<unsigned char>(name[i + 1]) < 0xA0;
        if (length == 0 || c1Control) {
            // One byte at a time: the next one may start a valid sequence.
            const std::size_t count = c1Control ? 2 : 1;
            for (std::size_t k = 0; k < count; ++k) {
                appendEscape(text, static_cast<unsigned char>(name[i + k]));
            }
            i += count;
            continue;
        }
        text.append(name.substr(i, length));
        i += length;
    }
    return text;
}

std::string fileFailureText(std::string_view text, std::string_view path,
                            std::string_view reason) {
    std::string shown(text);
    shown += '\n';
    shown += displayName(path);
    shown += ": ";
    shown += reason;
    return shown;
}

} // namespace vorlan
