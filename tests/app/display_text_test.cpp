// SPDX-License-Identifier: MIT
// Names shown to a person: every byte that could act on a terminal or hide
// in a window is written visibly, and nothing else changes.

#include <gtest/gtest.h>

#include "app/display_text.h"

namespace vorlan {
namespace {

TEST(DisplayTextTest, EscapesWhatIsNotPlainPrintableUtf8) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"part01.rar", "part01.rar"},
        {"", ""},
        {"with space & 'quotes'.bin", "with space & 'quotes'.bin"},
        {"r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xA6", "r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xA6"},
        // Terminal controls: clear screen, window title, bell, line forging.
        {"\x1b[2J\x1b]0;owned\x07.rar", "\\x1b[2J\\x1b]0;owned\\x07.rar"},
        {"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
        {"del\x7f", "del\\x7f"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        // C1 controls in UTF-8 (CSI is U+009B), kept apart from U+00A0.
        {"\xC2\x9B" "2J\xC2\xA0", "\\xc2\\x9b2J\xC2\xA0"},
        // Not UTF-8: a stray continuation, a cut sequence, an overlong form,
        // a surrogate, a byte that never occurs.
        {"\x80x", "\\x80x"},
        {"\xE2\x82", "\\xe2\\x82"},
        {"\xC0\xAF", "\\xc0\\xaf"},
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"\xFF" "a", "\\xffa"},
        // The backslash is doubled, so an escape is never a name's own text.
        {"a\\x1b", "a\\\\x1b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayName(c.name), c.shown) << ::testing::PrintToString(c.name);
    }
}

} // namespace
} // namespace vorlan
