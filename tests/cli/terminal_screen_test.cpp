// SPDX-License-Identifier: MIT
// vorlan-cli on a real terminal of a given size: the progress line never
// wraps, and what stays on the screen is the report and its verdict.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"

namespace vorlan::testing {
namespace {

// The screen a terminal would show for `output`: lines of text, with
// carriage returns, line feeds and "erase to the end of the line" applied.
// A character written past the last column is a wrap and is counted.
struct Screen {
    std::vector<std::string> lines{std::string()};
    std::size_t column = 0;
    int wraps = 0;

    void play(const std::string& output, std::size_t width) {
        for (std::size_t i = 0; i < output.size(); ++i) {
            const char c = output[i];
            std::string& line = lines.back();
            if (c == '\r') {
                column = 0;
            } else if (c == '\n') {
                lines.emplace_back();
                column = 0;
            } else if (output.compare(i, 3, "\x1b[K") == 0) {
                line.resize(std::min(line.size(), column));
                i += 2;
            } else {
                if (column >= width) {
                    ++wraps;
                    lines.emplace_back();
                    column = 0;
                }
                std::string& current = lines.back();
                if (current.size() <= column) current.resize(column + 1, ' ');
                current[column++] = c;
            }
        }
    }
};

// Runs vorlan-cli with `arguments` on a pseudo-terminal of `columns` x
// `rows`; everything it wrote there, once it ended.
std::string runOnTerminal(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
                          const std::filesystem::path& config, unsigned short columns,
                          unsigned short rows, int& exitCode) {
    struct winsize size {};
    size.ws_col = columns;
    size.ws_row = rows;
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (child == 0) {
        ::chdir(dir.c_str());
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        std::vector<std::string> texts = {std::string(VORLAN_BINARY_DIR) + "/vorlan-cli"};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : texts) argv.push_back(text.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::string output;
    char buffer[4096];
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 30000) <= 0) break;
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;  // EIO once the child has closed its side
        output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

class TerminalScreenTest : public CliTest {};

TEST_F(TerminalScreenTest, ProgressFitsTheWidthAndLeavesOnlyTheReport) {
    // Many files with long names, read side by side: the line has much to say.
    std::vector<std::string> arguments = {"create", "--par1", "-q", "-n", "2", "-a", "set"};
    for (int i = 0; i < 16; ++i) {
        const std::string name = "a-rather-long-name-for-a-part-of-a-download-" +
                                 std::to_string(i) + ".rar";
        writeFileBytes(pathOf(name), patternBytes(3 << 20, static_cast<std::uint32_t>(i)));
        arguments.push_back(name);
    }
    ASSERT_EQ(run(arguments).exitCode, 0);
    std::filesystem::remove(pathOf("a-rather-long-name-for-a-part-of-a-download-3.rar"));

    for (const auto& [columns, rows] : {std::pair<unsigned short, unsigned short>{80, 24}, {200, 50}}) {
        int exitCode = -1;
        const std::string output =
            runOnTerminal({"check", "set.par"}, setDir(), root_.path() / "config", columns, rows, exitCode);
        EXPECT_EQ(exitCode, 1) << output;
        EXPECT_NE(output.find("\x1b[K"), std::string::npos) << "no progress line was drawn";
        Screen screen;
        screen.play(output, columns);
        EXPECT_EQ(screen.wraps, 0) << columns << " columns:\n" << output;
        // The pty turns each line feed into CR LF; the report is all that is
        // left: the file lines, the summary and the verdict.
        while (!screen.lines.empty() && screen.lines.back().empty()) screen.lines.pop_back();
        ASSERT_FALSE(screen.lines.empty());
        EXPECT_EQ(screen.lines.front(), "Data files:") << output;
        EXPECT_TRUE(screen.lines.back().starts_with("Repairable: 1 file damaged, 1 volume to spare."))
            << screen.lines.back();
        for (const std::string& line : screen.lines) {
            EXPECT_LE(line.size(), columns) << line;
            EXPECT_EQ(line.find("Checking"), std::string::npos) << line;
        }
    }
}

} // namespace
} // namespace vorlan::testing
