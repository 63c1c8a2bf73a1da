// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan::cli {

// Quotes `text` as a JSON string. Control characters are escaped; bytes that
// are not valid UTF-8 (a file name need not be) become U+FFFD, so the
// document always parses.
std::string jsonQuote(std::string_view text);

// Writes one JSON value to a stream as it is built, placing the commas
// itself. The caller pairs begin/end calls and gives a key before every
// member of an object.
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(const std::string& text) { value(std::string_view(text)); }
    void number(std::uint64_t value);
    void boolean(bool flag);
    void null();

private:
    void beforeValue();

    std::ostream& out_;
    std::vector<bool> firstInLevel_;
    bool afterKey_ = false;
};

} // namespace vorlan::cli
