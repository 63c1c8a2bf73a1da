// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sstream>

#include "cli/json_writer.h"
#include "cli/mini_json.h"

namespace vorlan::cli {
namespace {

using testing::JsonReader;
using testing::JsonValue;

// Passes the output of jsonQuote and JsonWriter through JsonReader and compares the parsed values
// with what went in, so the checks concern meaning, not spacing or the choice of escape. The
// reader throws on malformed text, which makes a missing comma or a broken escape fail the test
// without an assertion of its own.
TEST(JsonWriterTest, QuotesEveryKindOfTextSoThatItReadsBack) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"quote \" and \\ backslash", "quote \" and \\ backslash"},
        {"line\nbreak\ttab\rreturn", "line\nbreak\ttab\rreturn"},
        {std::string("nul\0bell\x07", 9), std::string("nul\0bell\x07", 9)},
        {"delete\x7f", "delete\x7f"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // Bytes that are not UTF-8 become U+FFFD, one per byte.
        {"bad\xFF", "bad\xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [input, expected] : cases) {
        const std::string quoted = jsonQuote(input);
        JsonValue value;
        ASSERT_NO_THROW(value = JsonReader::parse(quoted)) << quoted;
        EXPECT_EQ(value.text, expected) << quoted;
    }
    // The document must never carry a raw control character.
    for (const char c : jsonQuote(std::string("\x01\x1f\n", 3))) {
        // The cast keeps bytes from 0x80 up from counting as negative, and so as too small, where
        // char is signed.
        EXPECT_GE(static_cast<unsigned char>(c), 0x20);
    }
}

TEST(JsonWriterTest, NestsObjectsAndArraysWithTheirCommas) {
    std::ostringstream out;
    JsonWriter json(out);
    json.beginObject();
    json.key("empty");
    // An empty array followed by another key checks that the comma state survives a container with
    // nothing in it.
    json.beginArray();
    json.endArray();
    json.key("list");
    json.beginArray();
    json.number(1);
    json.beginObject();
    json.key("a");
    json.boolean(true);
    json.key("b");
    json.null();
    json.endObject();
    json.value("x");
    json.endArray();
    json.key("big");
    // The largest 32-bit unsigned value would come out negative if it passed through a signed
    // 32-bit type.
    json.number(4294967295u);
    json.endObject();

    const JsonValue doc = JsonReader::parse(out.str());
    // This compares document order, which the reader keeps apart from its sorted member map.
    EXPECT_EQ(doc.keys, (std::vector<std::string>{"empty", "list", "big"}));
    EXPECT_TRUE(doc["empty"].items.empty());
    ASSERT_EQ(doc["list"].items.size(), 3u);
    EXPECT_EQ(doc["list"].items[0].number, 1);
    EXPECT_TRUE(doc["list"].items[1]["a"].boolean);
    EXPECT_EQ(doc["list"].items[1]["b"].kind, JsonValue::Kind::Null);
    EXPECT_EQ(doc["list"].items[2].text, "x");
    EXPECT_EQ(doc["big"].number, 4294967295.0);
}

} // namespace
} // namespace vorlan::cli
