// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <errno.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace vorlan {
namespace {

TEST(CommandLineTest, CommandLineFileFollowsTheParsingRules) {
    const struct {
        const char* raw;
        const char* file;
    } table[] = {
        {R"("C:\app\vorlan.exe"   "D:\dl\set.par"   )", R"(D:\dl\set.par)"},
        {R"(C:\app\vorlan.exe D:\dl\my set.par)", R"(D:\dl\my set.par)"},
        {R"("vorlan" "a.par" b.par)", "a.par"},
        {R"("vorlan" "  open.par  )", "  open.par"},  // unclosed: leading blanks stay
        {"vorlan\tfile.par", ""},                     // only a space ends the name
        {"vorlan\tmy file.par", "file.par"},
        {"vorlan  \t spaced.par \r\n\f\v", "spaced.par"},
        {"vorlan", ""},
        {R"("vorlan)", ""},
        {R"("vorlan")", ""},
        {"\"vorlan\"  \r\n", ""},
        {R"("vorlan" "")", ""},
        {"", ""},
        {R"("/usr/bin/vorlan" "/tmp/my set.par")", "/tmp/my set.par"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(parseCommandLineFile(row.raw), row.file) << "raw: [" << row.raw << "]";
    }
}

TEST(CommandLineTest, ExecutablePathFollowsTheParsingRules) {
    const struct {
        const char* raw;
        const char* path;
    } table[] = {
        {R"("C:\Program Files\V\vorlan.exe" x.par)", R"(C:\Program Files\V\vorlan.exe)"},
        {R"(C:\V\VORLAN.EXE x.par)", R"(C:\V\VORLAN.EXE)"},
        {R"(C:\V\vorlan.Exe.bak\v x.par)", R"(C:\V\vorlan.Exe)"},
        {"/usr/bin/vorlan file.par", "/usr/bin/vorlan file.par"},  // no ".exe": whole line
        {R"("/usr/bin/vorlan)", "/usr/bin/vorlan"},
        {R"("/opt/tools.exe.d/vorlan" a.par)", "/opt/tools.exe.d/vorlan"},
        {"", ""},
    };
    for (const auto& row : table) {
        EXPECT_EQ(parseExecutablePath(row.raw), row.path) << "raw: [" << row.raw << "]";
    }
}

// Every path a process can receive loads as it is: quotes, blanks at either
// end, backslashes and non-ASCII names included; only the first is taken.
TEST(CommandLineTest, FileFromArgumentsIsTheFirstArgumentAsGiven) {
    const char* const paths[] = {
        "/data/my set.par", R"(/data/say "hi".par)", R"(/data/"quoted.par")",
        " /data/blanks.par ", R"(/data/back\slash.par)", "/data/\u00e9t\u00e9.par", "\"",
    };
    for (const char* path : paths) {
        const char* const argv[] = {"/usr/bin/vorlan", path, "ignored.par"};
        EXPECT_EQ(commandLineFileFromArguments(3, argv), path);
        EXPECT_EQ(commandLineFileFromArguments(2, argv), path);
    }
    const char* const alone[] = {"/usr/bin/vorlan"};
    EXPECT_EQ(commandLineFileFromArguments(1, alone), "");
    EXPECT_EQ(commandLineFileFromArguments(0, nullptr), "");
}

TEST(CommandLineTest, CurrentExecutableIsThisTestProgram) {
    const std::string path = currentExecutablePath();
    ASSERT_FALSE(path.empty());
    // The program as it was started (argv[0]); under an emulator such as
    // qemu-user the kernel's own /proc/self/exe would name the emulator.
    EXPECT_TRUE(std::filesystem::equivalent(path, program_invocation_name)) << path;
}

} // namespace
} // namespace vorlan
