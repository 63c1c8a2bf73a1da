// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorlan {

// The text form of the settings store: sections of typed values.
//
//   [Section name]
//   integerName=dword:4294967295
//   stringName=sz:text with \x0a escaped
//   binaryName=hex:00ff10
//
// Section names, value names and string payloads escape every control byte,
// '\\', '=', '[', ']', ';' and '#' as \xHH, so any byte sequence round-trips
// and no payload can be mistaken for structure. Parsing never fails: a line
// that is not well formed (garbage, a truncated line, an unknown type, an
// integer out of range) is dropped, so a damaged file reads as whatever
// well-formed values remain, usually none. Names compare without regard to
// ASCII letter case; a value or section keeps the spelling it was first
// stored with.
using SettingsData = std::variant<std::uint32_t, std::string, std::vector<std::uint8_t>>;

struct SettingsValue {
    std::string name;
    SettingsData data;
};

struct SettingsSection {
    std::string name;
    std::vector<SettingsValue> values;
};

class SettingsDocument {
public:
    static SettingsDocument parse(std::string_view text);
    std::string serialize() const;

    bool empty() const { return sections_.empty(); }
    const std::vector<SettingsSection>& sections() const { return sections_; }

    const SettingsSection* findSection(std::string_view section) const;
    const SettingsValue* findValue(std::string_view section, std::string_view name) const;

    // Creates the section when needed; an existing value of the same name
    // (any case) takes the new data and type and keeps its spelling.
    void setValue(std::string_view section, std::string_view name, SettingsData data);
    // False when the section was not there.
    bool removeSection(std::string_view section);

private:
    SettingsSection& sectionForWrite(std::string_view section);

    std::vector<SettingsSection> sections_;
};

// ASCII letters compared without case, as the store's names are.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace vorlan
