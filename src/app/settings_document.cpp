// SPDX-License-Identifier: MIT
#include "app/settings_document.h"

#include <algorithm>
#include <charconv>

namespace vorlan {

namespace {

// Converts settings between their text form and sections of typed values in memory. Parsing walks
// the text line by line and decodes names and payloads into sections; serializing walks the
// sections and applies the matching encoders. Both directions share the type tags and the escape
// rule, so a change to either must keep them in step or existing files stop loading. Lookups and
// edits are linear scans that ignore ASCII case, which keeps one value per name in a section.
constexpr std::string_view kIntegerTag = "dword:";
constexpr std::string_view kStringTag = "sz:";
constexpr std::string_view kBinaryTag = "hex:";
constexpr char kHexDigits[] = "0123456789abcdef";

// Independent of the locale. Bytes from 0x80 up pass through unchanged, so non-ASCII letters in
// names must match exactly.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Takes an unsigned char because a signed one would put bytes from 0x80 up below 0x20 and escape
// them all. The reader uses the same test to reject raw bytes.
bool needsEscape(unsigned char c) {
    return c < 0x20 || c == 0x7f || c == '\\' || c == '=' || c == '[' || c == ']' || c == ';' ||
           c == '#';
}

std::string escape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out += "\\x";
            // The high nibble goes first and both digits are written even for small values: a
            // newline, 0x0a, becomes \x0a.
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xf];
        } else {
            out += ch;
        }
    }
    return out;
}

// Accepts both letter cases, though the encoders write lowercase. Gives -1 for anything else,
// which callers must test before shifting.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char lower = lowerAscii(c);
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '\\') {
            // A raw byte that should have been escaped means the line is not ours.
            if (needsEscape(c)) return std::nullopt;
            out += text[i];
            continue;
        }
        // An escape takes four characters, so i + 3 must still be a valid index. A text ending in
        // \x0 is refused here, before the digits are read.
        if (i + 3 >= text.size() || text[i + 1] != 'x') return std::nullopt;
        const int high = hexValue(text[i + 2]);
        const int low = hexValue(text[i + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>((high << 4) | low);
        // Skips the x and the first digit and lands on the second; the loop's own increment then
        // moves past it.
        i += 3;
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> decodeHex(std::string_view text) {
    // Two digits make a byte, so an odd count means a digit is missing. The check also keeps
    // text[i + 1] in range below.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>((high << 4) | low));
    }
    return bytes;
}

std::optional<std::uint32_t> decodeInteger(std::string_view text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    // For an unsigned type from_chars takes no sign, blank or prefix, and reports 4294967296 as
    // out of range. It stops quietly at the first non-digit, so 12x is caught only by comparing
    // next with end.
    const auto [next, error] = std::from_chars(text.data(), end, value, 10);
    if (text.empty() || error != std::errc{} || next != end) return std::nullopt;
    return value;
}

// The tag alone picks the decoder and is matched with its case. A payload that fails to decode
// ends at the final return, just like an unknown tag.
std::optional<SettingsData> decodeData(std::string_view text) {
    if (text.starts_with(kIntegerTag)) {
        if (auto value = decodeInteger(text.substr(kIntegerTag.size()))) return SettingsData{*value};
    } else if (text.starts_with(kStringTag)) {
        if (auto value = unescape(text.substr(kStringTag.size())))
            return SettingsData{std::move(*value)};
    } else if (text.starts_with(kBinaryTag)) {
        if (auto value = decodeHex(text.substr(kBinaryTag.size())))
            return SettingsData{std::move(*value)};
    }
    return std::nullopt;
}

std::string encodeData(const SettingsData& data) {
    if (const auto* integer = std::get_if<std::uint32_t>(&data)) {
        return std::string(kIntegerTag) + std::to_string(*integer);
    }
    if (const auto* text = std::get_if<std::string>(&data)) {
        return std::string(kStringTag) + escape(*text);
    }
    // The last of the variant's three types. A new type needs its own branch above, or std::get
    // throws here.
    const auto& bytes = std::get<std::vector<std::uint8_t>>(data);
    std::string out(kBinaryTag);
    out.reserve(out.size() + bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xf];
    }
    return out;
}

} // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

SettingsDocument SettingsDocument::parse(std::string_view text) {
    SettingsDocument document;
    // Points into the document's section vector. Adding a section may move the elements, but that
    // happens only where this pointer is set anew.
    SettingsSection* current = nullptr;
    while (!text.empty()) {
        // The store is only ever replaced whole, so a last line without its
        // newline comes from a hand edit and is taken as it is.
        const std::size_t newline = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, newline);
        // Without a final newline, newline equals the size, and removing one more than that would
        // be undefined.
        text.remove_prefix(std::min(newline + 1, text.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;

        if (line.front() == '[') {
            // Cleared before the header is checked, so the values under a malformed header are
            // dropped instead of landing in the section before it.
            current = nullptr;
            if (line.size() < 2 || line.back() != ']') continue;
            if (auto name = unescape(line.substr(1, line.size() - 2))) {
                // A header repeated later in the file, in any case, continues the section already
                // there.
                current = &document.sectionForWrite(*name);
            }
            continue;
        }
        if (current == nullptr) continue;
        // The first equals sign is the separator, since one inside a name is stored as \x3d.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        auto name = unescape(line.substr(0, equals));
        auto data = decodeData(line.substr(equals + 1));
        if (!name || !data) continue;

        auto existing = std::find_if(current->values.begin(), current->values.end(),
                                     [&](const SettingsValue& v) {
                                         return equalsIgnoringCase(v.name, *name);
                                     });
        // For a repeated name the last data wins and the first spelling stays.
        if (existing != current->values.end()) {
            existing->data = std::move(*data);
        } else {
            current->values.push_back({std::move(*name), std::move(*data)});
        }
    }
    return document;
}

// Sections and values come out in stored order. A section without values still gets its header, so
// it survives a reload. Other comment lines from the file are lost, because parsing does not keep
// them.
std::string SettingsDocument::serialize() const {
    std::string out =
        "; Per-user settings. Values: name=dword:<decimal>, name=sz:<text with \\xHH escapes>,\n"
        "; name=hex:<bytes>. Names match without regard to case.\n\n";
    for (const SettingsSection& section : sections_) {
        out += '[';
        out += escape(section.name);
        out += "]\n";
        for (const SettingsValue& value : section.values) {
            out += escape(value.name);
            out += '=';
            out += encodeData(value.data);
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

const SettingsSection* SettingsDocument::findSection(std::string_view section) const {
    for (const SettingsSection& candidate : sections_) {
        if (equalsIgnoringCase(candidate.name, section)) return &candidate;
    }
    return nullptr;
}

const SettingsValue* SettingsDocument::findValue(std::string_view section,
                                                 std::string_view name) const {
    const SettingsSection* found = findSection(section);
    if (found == nullptr) return nullptr;
    for (const SettingsValue& value : found->values) {
        if (equalsIgnoringCase(value.name, name)) return &value;
    }
    return nullptr;
}

// The reference holds only until another section is added or removed, since either can move the
// vector's elements.
SettingsSection& SettingsDocument::sectionForWrite(std::string_view section) {
    for (SettingsSection& candidate : sections_) {
        if (equalsIgnoringCase(candidate.name, section)) return candidate;
    }
    sections_.push_back({std::string(section), {}});
    return sections_.back();
}

void SettingsDocument::setValue(std::string_view section, std::string_view name,
                                SettingsData data) {
    SettingsSection& target = sectionForWrite(section);
    for (SettingsValue& value : target.values) {
        if (equalsIgnoringCase(value.name, name)) {
            value.data = std::move(data);
            return;
        }
    }
    target.values.push_back({std::string(name), std::move(data)});
}

bool SettingsDocument::removeSection(std::string_view section) {
    const auto removed = std::erase_if(sections_, [&](const SettingsSection& candidate) {
        return equalsIgnoringCase(candidate.name, section);
    });
    return removed != 0;
}

} // namespace vorlan
