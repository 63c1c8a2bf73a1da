// SPDX-License-Identifier: MIT
// The settings file reader on arbitrary text. Parsing never fails; what it
// keeps must be written out in a form that parses back to the same sections
// and values, so a damaged file is repaired by the next write rather than
// carried forward.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/settings_document.h"
#include "fuzz_check.h"

using namespace vorlan;
using vorlan::fuzz::require;

namespace {

bool sameDocuments(const SettingsDocument& a, const SettingsDocument& b) {
    const auto& left = a.sections();
    const auto& right = b.sections();
    if (left.size() != right.size()) return false;
    for (std::size_t s = 0; s < left.size(); ++s) {
        if (left[s].name != right[s].name || left[s].values.size() != right[s].values.size()) {
            return false;
        }
        for (std::size_t v = 0; v < left[s].values.size(); ++v) {
            if (left[s].values[v].name != right[s].values[v].name ||
                left[s].values[v].data != right[s].values[v].data) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SettingsDocument document = SettingsDocument::parse(text);

    // Names are unique without regard to case within their scope.
    const auto& sections = document.sections();
    for (std::size_t s = 0; s < sections.size(); ++s) {
        for (std::size_t t = s + 1; t < sections.size(); ++t) {
            require(!equalsIgnoringCase(sections[s].name, sections[t].name),
                    "two sections of the same name");
        }
        const auto& values = sections[s].values;
        for (std::size_t v = 0; v < values.size(); ++v) {
            for (std::size_t w = v + 1; w < values.size(); ++w) {
                require(!equalsIgnoringCase(values[v].name, values[w].name),
                        "two values of the same name in one section");
            }
            require(document.findValue(sections[s].name, values[v].name) == &values[v],
                    "a value cannot be found by its own name");
        }
    }

    const std::string written = document.serialize();
    const SettingsDocument reread = SettingsDocument::parse(written);
    require(sameDocuments(document, reread), "a written document reads back differently");
    require(reread.serialize() == written, "writing a document again changes it");
    return 0;
}
