#include "app/command_line.h"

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

TEST(CommandLineTest, RawLineFromArgumentsRoundTrips) {
    const char* const argv[] = {"/usr/bin/vorlan", "/data/my set.par", "ignored.par"};
    const std::string raw = buildRawCommandLine(3, argv);
    EXPECT_EQ(raw, R"("/usr/bin/vorlan" "/data/my set.par" "ignored.par")");
    EXPECT_EQ(parseExecutablePath(raw), "/usr/bin/vorlan");
    EXPECT_EQ(parseCommandLineFile(raw), "/data/my set.par");
    EXPECT_EQ(parseCommandLineFile(buildRawCommandLine(1, argv)), "");
}

TEST(CommandLineTest, CurrentExecutableIsThisTestProgram) {
    const std::string path = currentExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

} // namespace
} // namespace vorlan
