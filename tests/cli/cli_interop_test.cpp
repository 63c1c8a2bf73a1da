// SPDX-License-Identifier: MIT
// vorlan-cli beside the PAR 1 tools installed on the machine, run as black
// boxes: sets created here are verified and repaired there, and sets they
// create are checked and repaired here.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "cli/cli_fixture.h"

namespace vorlan::testing {
namespace {

const char* const kPar2 = "/usr/bin/par2";
const char* const kParchive = "/usr/bin/parchive";

class CliInteropTest : public CliTest {
protected:
    void SetUp() override {
        if (::access(kPar2, X_OK) != 0 || ::access(kParchive, X_OK) != 0) {
            GTEST_SKIP() << "par2 or parchive is not installed";
        }
    }

    // Runs a tool in the set's directory; its output goes to a log file kept
    // out of the directory listing the tools search.
    int tool(const std::string& command) const {
        const std::string line = "cd '" + setDir().string() + "' && " + command + " > '" +
                                 (root_.path() / "logs" / "tool.log").string() + "' 2>&1";
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string toolLog() const {
        const Bytes bytes = readFileBytes(root_.path() / "logs" / "tool.log");
        return std::string(bytes.begin(), bytes.end());
    }

    static std::vector<SampleFile> sample() {
        return {{"one.rar", patternBytes(310000, 1)},  {"two.rar", patternBytes(65536, 2)},
                {"three.rar", patternBytes(70001, 3)}, {"four.rar", patternBytes(200003, 4)},
                {"five.rar", patternBytes(131071, 5)}};
    }
};

// A folder holding a set made by parchive and one made here: one call
// repairs both and says what it rebuilt in each.
TEST_F(CliInteropTest, ADirectoryOfSetsFromBothToolsIsRepairedInOneCall) {
    const auto files = sample();
    writeSample(files);
    ASSERT_EQ(tool(std::string(kParchive) + " a -n 2 theirs.par one.rar two.rar three.rar"), 0)
        << toolLog();
    ASSERT_EQ(run({"create", "-q", "-n", "1", "-b", "ours", "four.rar", "five.rar"}).exitCode, 0);
    std::filesystem::remove(pathOf("two.rar"));
    flipByte(pathOf("five.rar"), 1000);

    const CliResult repaired = run({"repair", "--json", "."});
    EXPECT_EQ(repaired.exitCode, 0) << describe(repaired);
    const JsonValue document = parseJson(repaired);
    ASSERT_EQ(document["sets"].items.size(), 2u) << repaired.out;
    std::vector<std::string> rebuilt;
    for (const JsonValue& set : document["sets"].items) {
        EXPECT_EQ(set["result"].text, "ok") << set["parFile"].text;
        for (const JsonValue& action : set["actions"].items) {
            EXPECT_EQ(action["action"].text, "rebuilt");
            rebuilt.push_back(action["file"].text);
        }
    }
    EXPECT_EQ(rebuilt, (std::vector<std::string>{"five.rar", "two.rar"}));
    expectContents(files);
}

// A PAR 2.0 set made by par2, with a member in a subdirectory: info, check
// and repair report it as they report PAR 1 sets, counted in blocks, and a
// folder holding sets of both formats is taken in one call.
TEST_F(CliInteropTest, Par2SetsAreCheckedAndRepairedLikeOurOwn) {
    auto files = sample();
    files.push_back({"sub/deep.rar", patternBytes(90000, 6)});
    std::filesystem::create_directories(pathOf("sub"));
    writeSample(files);
    ASSERT_EQ(tool(std::string(kPar2) +
                   " c -q -s4096 -r30 movie.par2 one.rar two.rar three.rar sub/deep.rar"),
              0)
        << toolLog();
    ASSERT_EQ(run({"create", "-q", "-n", "1", "-b", "ours", "four.rar", "five.rar"}).exitCode, 0);

    const JsonValue info = parseJson(run({"info", "--json", "movie.par2"}));
    EXPECT_EQ(info["need"].kind, JsonValue::Kind::Null);
    EXPECT_EQ(info["blockSize"].number, 4096);
    EXPECT_EQ(info["dataFiles"].items.size(), 4u);

    std::filesystem::remove(pathOf("sub/deep.rar"));
    flipByte(pathOf("one.rar"), 5000);
    const CliResult checked = run({"check", "--json", "movie.vol00+01.par2"});
    EXPECT_EQ(checked.exitCode, 1) << describe(checked);
    const JsonValue document = parseJson(checked);
    EXPECT_EQ(document["need"].number, 0);
    bool sawDamaged = false;
    for (const JsonValue& file : document["dataFiles"].items) {
        if (file["name"].text == "one.rar") {
            sawDamaged = true;
            EXPECT_EQ(file["status"].text, "Corrupt");
            EXPECT_EQ(file["statusText"].text, "1 of 76 blocks damaged");
            EXPECT_EQ(file["blocks"]["total"].number, 76);
            EXPECT_EQ(file["blocks"]["intact"].number, 75);
        }
    }
    EXPECT_TRUE(sawDamaged) << checked.out;
    EXPECT_TRUE(document["verdict"].text.starts_with("Repairable: 2 files damaged, "))
        << document["verdict"].text;
    EXPECT_EQ(tool(std::string(kPar2) + " v -q movie.par2"), 1) << toolLog();

    // Both sets of the folder in one call; ours is intact.
    const CliResult repaired = run({"repair", "."});
    EXPECT_EQ(repaired.exitCode, 0) << describe(repaired);
    EXPECT_NE(repaired.out.find("Rebuilt   sub/deep.rar\n"), std::string::npos) << repaired.out;
    EXPECT_NE(repaired.out.find("Rebuilt   one.rar\n"), std::string::npos) << repaired.out;
    expectContents(files);
    EXPECT_EQ(tool(std::string(kPar2) + " v -q movie.par2"), 0) << toolLog();
}

// A member cut in two under other names: too few recovery blocks to rebuild
// it alone, but the files given after the PAR file (or, with --scan-extra,
// found in the directory) hold its blocks.
TEST_F(CliInteropTest, Par2BlocksAreFoundInFilesGivenAfterTheSet) {
    const auto files = sample();
    writeSample(files);
    ASSERT_EQ(tool(std::string(kPar2) + " c -q -s4096 -c2 split.par2 one.rar two.rar four.rar"), 0)
        << toolLog();
    const Bytes four = readFileBytes(pathOf("four.rar"));
    writeFileBytes(pathOf("part.001"), Bytes(four.begin(), four.begin() + 100000));
    writeFileBytes(pathOf("part.002"), Bytes(four.begin() + 100000, four.end()));
    std::filesystem::remove(pathOf("four.rar"));

    EXPECT_EQ(run({"check", "-q", "split.par2"}).exitCode, 2);
    EXPECT_EQ(run({"check", "-q", "--scan-extra", "split.par2"}).exitCode, 1);
    const CliResult repaired = run({"repair", "split.par2", "part.001", "part.002"});
    EXPECT_EQ(repaired.exitCode, 0) << describe(repaired);
    expectContents(files);
    EXPECT_EQ(tool(std::string(kPar2) + " v -q split.par2"), 0) << toolLog();
}

// fix-names gives a PAR 2.0 member its name back, and the monitor repairs a
// set once enough blocks are there.
TEST_F(CliInteropTest, Par2FixNamesAndMonitor) {
    const auto files = sample();
    writeSample(files);
    ASSERT_EQ(tool(std::string(kPar2) + " c -q -s4096 -r30 movie.par2 one.rar two.rar three.rar"), 0)
        << toolLog();
    std::filesystem::rename(pathOf("three.rar"), pathOf("renamed.bin"));
    const CliResult fixed = run({"fix-names", "--yes", "movie.par2"});
    EXPECT_EQ(fixed.exitCode, 0) << describe(fixed);
    EXPECT_NE(fixed.out.find("Renamed   renamed.bin -> three.rar\n"), std::string::npos) << fixed.out;
    expectContents(files);

    // repair --fix-names renames first, then rebuilds what is still missing.
    std::filesystem::rename(pathOf("one.rar"), pathOf("x.bin"));
    std::filesystem::remove(pathOf("three.rar"));
    const CliResult repaired = run({"repair", "--fix-names", "--yes", "movie.par2"});
    EXPECT_EQ(repaired.exitCode, 0) << describe(repaired);
    EXPECT_NE(repaired.out.find("Rebuilt   three.rar\nRenamed   x.bin -> one.rar\n"), std::string::npos)
        << repaired.out;
    expectContents(files);

    std::filesystem::remove(pathOf("two.rar"));
    const CliResult declined = run({"monitor", "movie.par2"});
    EXPECT_EQ(declined.exitCode, 1) << describe(declined);
    EXPECT_NE(declined.err.find("Would you like to recover them now? [y/N] n"), std::string::npos)
        << declined.err;
    const CliResult monitored = run({"monitor", "--repair", "movie.par2"});
    EXPECT_EQ(monitored.exitCode, 0) << describe(monitored);
    expectContents(files);
}

TEST_F(CliInteropTest, TheOtherToolsVerifyAndRepairASetCreatedHere) {
    const auto files = sample();
    writeSample(files);
    const CliResult created =
        run({"create", "-q", "-n", "3", "-b", "ours", "one.rar", "two.rar", "three.rar",
             "four.rar", "five.rar"});
    ASSERT_EQ(created.exitCode, 0) << describe(created);

    EXPECT_EQ(tool(std::string(kPar2) + " v ours.par"), 0) << toolLog();
    EXPECT_EQ(tool(std::string(kParchive) + " c ours.par"), 0) << toolLog();

    std::filesystem::remove(pathOf("one.rar"));
    flipByte(pathOf("four.rar"), 100);
    EXPECT_EQ(tool(std::string(kPar2) + " r ours.p02"), 0) << toolLog();
    expectContents(files);

    std::filesystem::remove(pathOf("two.rar"));
    std::filesystem::remove(pathOf("five.rar"));
    EXPECT_EQ(tool(std::string(kParchive) + " r ours.par"), 0) << toolLog();
    expectContents(files);
    EXPECT_EQ(run({"check", "-q", "ours.par"}).exitCode, 0);
}

TEST_F(CliInteropTest, ASetTheOtherToolCreatedIsCheckedAndRepairedHere) {
    const auto files = sample();
    writeSample(files);
    ASSERT_EQ(tool(std::string(kParchive) +
                   " a -n3 theirs.par one.rar two.rar three.rar four.rar five.rar"),
              0)
        << toolLog();

    const CliResult intact = run({"check", "--json", "theirs.p01"});
    EXPECT_EQ(intact.exitCode, 0) << describe(intact);
    const JsonValue document = parseJson(intact);
    EXPECT_EQ(document["dataFiles"].items.size(), files.size());
    EXPECT_EQ(document["parityFiles"].items.size(), 4u);
    EXPECT_FALSE(document["generator"].text.empty());

    std::filesystem::remove(pathOf("three.rar"));
    flipByte(pathOf("one.rar"), 300000);
    truncateFile(pathOf("five.rar"), 100);
    EXPECT_EQ(run({"check", "-q", "theirs.par"}).exitCode, 1);
    const CliResult repaired = run({"repair", "theirs.par"});
    EXPECT_EQ(repaired.exitCode, 0) << describe(repaired);
    expectContents(files);
    EXPECT_EQ(tool(std::string(kPar2) + " v theirs.par"), 0) << toolLog();
}

} // namespace
} // namespace vorlan::testing
