// SPDX-License-Identifier: MIT
#include "cli/json_writer.h"

#include <cstdio>

namespace vorlan::cli {
namespace {

// Builds JSON text piece by piece and writes it straight to the caller's stream, with no document
// held in memory. Strings and keys pass through the quoting function, which checks the bytes one
// UTF-8 sequence at a time. Values, keys and opening brackets first go through one shared step
// that decides whether a comma is due, using a stack with one flag per open level.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence starting at `i`, 0 when the
// bytes there are not one (overlong forms, surrogates and values above
// U+10FFFF included).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // These four leads narrow only the second byte: after E0 a byte below A0 would be
        // overlong, after ED one above 9F would be a surrogate.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end of a text cut off
    // in mid-sequence.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return length;
}

} // namespace

std::string jsonQuote(std::string_view text) {
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': quoted += "\\\""; ++i; continue;
        case '\\': quoted += "\\\\"; ++i; continue;
        case '\n': quoted += "\\n"; ++i; continue;
        case '\r': quoted += "\\r"; ++i; continue;
        case '\t': quoted += "\\t"; ++i; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            quoted += escape;
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            // Only one byte is passed over, so the next is judged afresh: E2 82 41 gives two
            // replacements and then a plain A.
            quoted += kReplacement;
            ++i;
        } else {
            quoted.append(text.substr(i, length));
            i += length;
        }
    }
    quoted += '"';
    return quoted;
}

// A value right after its key takes no comma, as the key already went through here. Outside any
// bracket the stack is empty and nothing is written.
void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!firstInLevel_.empty()) {
        if (!firstInLevel_.back()) out_ << ',';
        firstInLevel_.back() = false;
    }
}

void JsonWriter::beginObject() {
    beforeValue();
    out_ << '{';
    firstInLevel_.push_back(true);
}

// Needs a matching begin, since popping an empty stack is undefined. The parent's flag was cleared
// when this object began, so its next sibling gets a comma.
void JsonWriter::endObject() {
    firstInLevel_.pop_back();
    out_ << '}';
}

void JsonWriter::beginArray() {
    beforeValue();
    out_ << '[';
    firstInLevel_.push_back(true);
}

void JsonWriter::endArray() {
    firstInLevel_.pop_back();
    out_ << ']';
}

void JsonWriter::key(std::string_view name) {
    beforeValue();
    out_ << jsonQuote(name) << ':';
    // Set only after beforeValue, which would otherwise consume it and leave out the comma before
    // this key.
    afterKey_ = true;
}

void JsonWriter::value(std::string_view text) {
    beforeValue();
    out_ << jsonQuote(text);
}

void JsonWriter::number(std::uint64_t value) {
    beforeValue();
    out_ << value;
}

void JsonWriter::boolean(bool flag) {
    beforeValue();
    out_ << (flag ? "true" : "false");
}

void JsonWriter::null() {
    beforeValue();
    out_ << "null";
}

} // namespace vorlan::cli
