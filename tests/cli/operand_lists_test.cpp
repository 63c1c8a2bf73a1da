// SPDX-License-Identifier: MIT
// File lists as par2cmdline's users give them: wildcards the shell left
// quoted, @FILE, "@" and "-", as Vorlan's commands and par2's verbs read them.

#include <gtest/gtest.h>

#include <sstream>

#include "cli/operand_lists.h"
#include "support/par_fixture.h"
#include "support/temp_directory.h"

namespace vorlan::cli {
namespace {

using vorlan::testing::TempDirectory;

TEST(OperandListsTest, WildcardsListsAndStandardInputBecomePaths) {
    TempDirectory directory;
    const std::string at = directory.path().string() + "/";
    for (const char* name : {"b.bin", "a.bin", "notes.txt", "odd[1].bin"}) {
        vorlan::testing::writeFileBytes(directory.path() / name, {1});
    }
    vorlan::testing::writeFileBytes(directory.path() / "list",
                                    {'a', '.', 'b', 'i', 'n', '\r', '\n', '\n', '*', '.', 'x', '\n'});
    struct Case {
        std::vector<std::string> typed;
        std::string input;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // Expanded in name order; a pattern that matches nothing stays.
        {{at + "*.bin"}, "", {at + "a.bin", at + "b.bin", at + "odd[1].bin"}},
        {{at + "?.txt", at + "*.none"}, "", {at + "?.txt", at + "*.none"}},
        // A name that exists is taken as it is, brackets and all.
        {{at + "odd[1].bin"}, "", {at + "odd[1].bin"}},
        // Lines of a list, empty ones skipped, CR LF taken, no expansion inside.
        {{"x", "@" + at + "list", "y"}, "", {"x", "a.bin", "*.x", "y"}},
        {{"-", "z"}, "one\n\ntwo\n", {"one", "two", "z"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> operands = c.typed;
        std::istringstream input(c.input);
        EXPECT_EQ(expandOperandLists(operands, input), std::nullopt);
        EXPECT_EQ(operands, c.expected) << ::testing::PrintToString(c.typed);
    }
    // par2's verbs: "@" alone is standard input, "-" a name, "@NAME" always
    // a list, even where a file "@NAME" exists.
    vorlan::testing::writeFileBytes(directory.path() / "@list", {'x', '\n'});
    std::vector<std::string> par2 = {"-", "@", "@" + at + "list"};
    std::istringstream input("one\n");
    EXPECT_EQ(expandOperandLists(par2, input, ListStyle::Par2), std::nullopt);
    EXPECT_EQ(par2, (std::vector<std::string>{"-", "one", "a.bin", "*.x"}));
    std::vector<std::string> odd = {"@" + at + "@list"};
    std::istringstream empty;
    EXPECT_EQ(expandOperandLists(odd, empty, ListStyle::Par2), std::nullopt);
    EXPECT_EQ(odd, std::vector<std::string>{"x"});
    std::vector<std::string> absent = {"@nothere"};
    EXPECT_EQ(expandOperandLists(absent, empty, ListStyle::Par2), "Could not open list file: nothere");

    std::vector<std::string> missing = {"@" + at + "nothere"};
    std::istringstream none;
    const std::optional<std::string> problem = expandOperandLists(missing, none);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("nothere': No such file or directory"), std::string::npos) << *problem;
}

} // namespace
} // namespace vorlan::cli
