// SPDX-License-Identifier: MIT
// File lists as par2cmdline's users give them: wildcards the shell left
// quoted, @FILE and "-".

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
    std::vector<std::string> missing = {"@" + at + "nothere"};
    std::istringstream none;
    const std::optional<std::string> problem = expandOperandLists(missing, none);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("nothere': No such file or directory"), std::string::npos) << *problem;
}

} // namespace
} // namespace vorlan::cli
