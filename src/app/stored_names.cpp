// SPDX-License-Identifier: MIT
#include "app/stored_names.h"

#include <algorithm>

namespace vorlan {
namespace {

// Converts file names between UTF-8 and little-endian UTF-16 and checks or shortens UTF-8 names.
// Decoders collect 16-bit units and pass them to one shared routine that joins surrogate pairs;
// the encoder reads one character at a time and writes its units. Malformed input does not stop a
// conversion but turns into the replacement character, so a caller that needs an exact round trip
// must test the name with isStorableName first.
constexpr char32_t kReplacement = 0xFFFD;
// Counts UTF-16 units, so a character above U+FFFF uses two. A cut between the halves of a pair
// leaves a lone surrogate, which decodes to U+FFFD.
constexpr std::size_t kMaxCodeUnits = 260;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Takes 4, 6 and 6 bits from the top down: U+20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void appendUtf16le(std::vector<std::uint8_t>& out, char32_t c) {
    auto unit = [&out](char32_t u) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    if (c < 0x10000) {
        unit(c);
    } else {
        // The remaining 20 bits are split in half: U+1F600 leaves 0xF600, giving units D83D and
        // DE00, stored as 3D D8 00 DE.
        c -= 0x10000;
        unit(0xD800 | (c >> 10));
        unit(0xDC00 | (c & 0x3FF));
    }
}

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes one UTF-8 sequence at `text[i]`; advances `i`. A malformed, overlong
// or surrogate sequence yields U+FFFD and consumes one byte.
char32_t nextUtf8(const std::string& text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // Checked before any following byte is read, so a sequence cut off by the end of the text
    // stays in bounds.
    if (i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Minimum is the smallest value that needs this length: C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return c;
}

// UTF-8 of whole UTF-16 code units; unpaired surrogates become U+FFFD.
std::string utf8OfUnits(const std::vector<char32_t>& units) {
    std::string name;
    name.reserve(units.size());
    for (std::size_t k = 0; k < units.size(); ++k) {
        const char32_t unit = units[k];
        if (isHighSurrogate(unit) && k + 1 < units.size() && isLowSurrogate(units[k + 1])) {
            // Reverses the split: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is U+1F600.
            appendUtf8(name, 0x10000 + ((unit - 0xD800) << 10) + (units[k + 1] - 0xDC00));
            ++k;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(name, kReplacement);
        } else {
            appendUtf8(name, unit);
        }
    }
    return name;
}

} // namespace

std::string decodeParName(const std::uint8_t* bytes, std::size_t byteCount) {
    std::vector<char32_t> units;
    // Rounds up so that an odd last byte still counts: 5 bytes make 3 units, the last with a high
    // byte of zero.
    const std::size_t unitCount = std::min((byteCount + 1) / 2, kMaxCodeUnits);
    units.reserve(unitCount);
    for (std::size_t k = 0; k < unitCount; ++k) {
        const std::size_t at = 2 * k;
        char32_t unit = bytes[at];
        if (at + 1 < byteCount) {
            unit |= static_cast<char32_t>(bytes[at + 1]) << 8;
        }
        // The first zero unit ends the name, so padding after it is ignored.
        if (unit == 0) {
            break;
        }
        units.push_back(unit);
    }
    return utf8OfUnits(units);
}

// Unlike decodeParName, this has no length cap, keeps zero units and drops an odd last byte.
std::string decodeUtf16Name(const std::uint8_t* bytes, std::size_t byteCount) {
    std::vector<char32_t> units;
    units.reserve(byteCount / 2);
    for (std::size_t at = 0; at + 1 < byteCount; at += 2) {
        units.push_back(static_cast<char32_t>(bytes[at]) | static_cast<char32_t>(bytes[at + 1]) << 8);
    }
    return utf8OfUnits(units);
}

std::vector<std::uint8_t> encodeParName(const std::string& name) {
    std::vector<std::uint8_t> bytes;
    // Enough for any input: one byte yields at most one two-byte unit, and a four-byte sequence
    // yields four bytes. No terminator is added.
    bytes.reserve(2 * name.size());
    for (std::size_t i = 0; i < name.size();) {
        appendUtf16le(bytes, nextUtf8(name, i));
    }
    return bytes;
}

// Accepts a single path component. The backslash is refused too, although POSIX allows it in a
// file name.
bool isSafeDataFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

namespace {

// The length of the valid UTF-8 sequence at `text[i]`, 0 when there is none:
// a sequence decodes to a character whose own encoding is those bytes.
std::size_t validSequenceAt(const std::string& text, std::size_t i) {
    std::size_t next = i;
    const char32_t c = nextUtf8(text, next);
    std::string encoded;
    appendUtf8(encoded, c);
    // A malformed byte decodes to U+FFFD, whose three-byte encoding cannot match the one byte
    // consumed. A genuine EF BF BD in the text does match and counts as valid.
    return text.compare(i, next - i, encoded) == 0 ? next - i : 0;
}

} // namespace

std::string utf8Prefix(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    // The byte at end is the first one dropped; while it is a continuation byte the cut moves
    // back. For 61 E2 82 AC and limit 3 it stops at 1, leaving just 61.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

// An empty name passes, since there is no sequence to fail.
bool isStorableName(const std::string& name) {
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = validSequenceAt(name, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

} // namespace vorlan
