// SPDX-License-Identifier: MIT
#include "app/stored_names.h"

#include <gtest/gtest.h>

#include "support/par_fixture.h"

namespace vorlan {
namespace {

using testing::Bytes;
using testing::utf16le;

// Table-driven checks of the PAR name conversions: stored UTF-16LE bytes to UTF-8, UTF-8 back to
// stored bytes, and the test that a name is a plain file name. Each DecodeCase pairs raw stored
// bytes with the UTF-8 they must yield, and its label is printed on failure. The last encoding
// step feeds encoder output to the decoder, so the two must agree with each other.
struct DecodeCase {
    const char* what;
    Bytes stored;
    std::string expected;
};

TEST(ParName, DecodesStoredNames) {
    const std::string replacement = "\xEF\xBF\xBD";
    const DecodeCase cases[] = {
        {"ascii", utf16le(u"file.rar"), "file.rar"},
        {"empty", {}, ""},
        {"two- and three-byte UTF-8", utf16le(u"Gr\u00fc\u00dfe \u65e5\u672c"),
         "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC"},
        {"surrogate pair", utf16le(u"\U0001F600.txt"), "\xF0\x9F\x98\x80.txt"},
        {"odd byte count: last unit has a zero high byte", {'a', 0, 'b'}, "ab"},
        {"zero unit ends the name", {'a', 0, 0, 0, 'b', 0}, "a"},
        {"lone high surrogate", {0x3D, 0xD8, 'x', 0}, replacement + "x"},
        {"lone low surrogate", {0x00, 0xDC}, replacement},
        {"high surrogate at the end", {'x', 0, 0x3D, 0xD8}, "x" + replacement},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeParName(c.stored.data(), c.stored.size()), c.expected) << c.what;
    }
}

TEST(ParName, DecodesAtMost260Units) {
    // 300 units go in and 260 come out: a longer name is cut, not rejected.
    const Bytes stored = utf16le(std::u16string(300, u'n'));
    EXPECT_EQ(decodeParName(stored.data(), stored.size()), std::string(260, 'n'));
}

TEST(ParName, EncodesUtf8AsUtf16le) {
    EXPECT_EQ(encodeParName("a.b"), utf16le(u"a.b"));
    EXPECT_EQ(encodeParName("Gr\xC3\xBC\xC3\x9F" "e"), utf16le(u"Gr\u00fc\u00dfe"));
    // U+1F600 lies above U+FFFF, so it needs two units, D83D and DE00, stored as the bytes 3D D8
    // 00 DE.
    EXPECT_EQ(encodeParName("\xF0\x9F\x98\x80"), utf16le(u"\U0001F600"));
    // Bytes that are not UTF-8 (a stray continuation, a truncated sequence,
    // an overlong '/') become U+FFFD each, never a separator.
    EXPECT_EQ(encodeParName("a\x80" "b"), utf16le(u"a\uFFFDb"));
    // E6 announces three bytes but one follows, so both bytes are replaced separately.
    EXPECT_EQ(encodeParName("a\xE6\x97"), utf16le(u"a\uFFFD\uFFFD"));
    EXPECT_EQ(encodeParName("\xC0\xAF"), utf16le(u"\uFFFD\uFFFD"));

    const std::string name = "\xE6\x97\xA5 \xF0\x9F\x98\x80 x";
    const Bytes stored = encodeParName(name);
    EXPECT_EQ(decodeParName(stored.data(), stored.size()), name);
}

TEST(ParName, OnlyPlainFileNamesAreSafe) {
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc", "a\\b", "..\\x", "dir/"}) {
        EXPECT_FALSE(isSafeDataFileName(bad)) << '"' << bad << '"';
    }
    // Dots are refused when the whole name is "." or ".."; inside a longer name, or three in a
    // row, they pass.
    for (const char* good : {"a", "...", ".hidden", "a..b", "file.part01.rar", "x y"}) {
        EXPECT_TRUE(isSafeDataFileName(good)) << '"' << good << '"';
    }
}

} // namespace
} // namespace vorlan
