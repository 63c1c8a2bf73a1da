// SPDX-License-Identifier: MIT
// vorlan-cli beside the PAR 1 tools installed on the machine, run as black
// boxes: sets created here are verified and repaired there, and sets they
// create are checked and repaired here.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "cli/cli_fixture.h"
#include "support/par2_packets.h"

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
    ASSERT_EQ(run({"create", "--par1", "-q", "-n", "1", "-a", "ours", "four.rar", "five.rar"}).exitCode, 0);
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
    ASSERT_EQ(run({"create", "--par1", "-q", "-n", "1", "-a", "ours", "four.rar", "five.rar"}).exitCode, 0);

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
            EXPECT_EQ(file["status"].text, "corrupt");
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
    const CliResult repaired = run({"repair", "--report", "."});
    EXPECT_EQ(repaired.exitCode, 0) << describe(repaired);
    EXPECT_NE(repaired.out.find("Rebuilt   sub/deep.rar\n"), std::string::npos) << repaired.out;
    // par2's r keeps the damaged file.
    EXPECT_NE(repaired.out.find("Rebuilt   one.rar (the damaged file kept as one.rar.1)\n"), std::string::npos)
        << repaired.out;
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
    // The set once, the other files searched, a folder without a set
    // passed over: `repair split.par2 *` as the shell expands it.
    std::filesystem::create_directories(pathOf("empty folder"));
    std::vector<std::string> everything = {"repair", "--report", "split.par2"};
    for (const std::string& name : directoryNames()) everything.push_back(name);
    const CliResult repaired = run(everything);
    EXPECT_EQ(repaired.exitCode, 0) << describe(repaired);
    EXPECT_EQ(repaired.out.find("== Set"), std::string::npos) << repaired.out;
    expectContents(files);
    EXPECT_EQ(tool(std::string(kPar2) + " v -q split.par2"), 0) << toolLog();
}

// --scan-extra searches the set's own directory too, not only the folders
// of the damaged files: a member joined into another file beside the PAR
// files is found there.
TEST_F(CliInteropTest, ScanExtraSearchesTheSetsDirectoryAndEveryMembersFolder) {
    std::filesystem::create_directories(pathOf("sub"));
    const std::vector<SampleFile> files = {{"sub/a.rar", patternBytes(70001, 1)},
                                           {"sub/b.rar", patternBytes(200003, 2)}};
    writeSample(files);
    ASSERT_EQ(tool(std::string(kPar2) + " c -q -s4096 -c2 deep.par2 sub/a.rar sub/b.rar"), 0) << toolLog();
    writeFileBytes(pathOf("joined.bin"),
                   concat({patternBytes(5000, 9), files[1].content, patternBytes(3000, 8)}));
    std::filesystem::remove(pathOf("sub/b.rar"));

    EXPECT_EQ(run({"check", "-q", "deep.par2"}).exitCode, 2);
    EXPECT_EQ(run({"check", "-q", "--scan-extra", "deep.par2"}).exitCode, 1);
    EXPECT_EQ(tool(std::string(kPar2) + " v -q deep.par2 joined.bin"), 1) << toolLog();
    const CliResult repaired = run({"repair", "--scan-extra", "deep.par2"});
    EXPECT_EQ(repaired.exitCode, 0) << describe(repaired);
    expectContents(files);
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

    // repair --fix-names renames first (a file named after the set: par2's
    // repair takes no other), then rebuilds what is still missing.
    std::filesystem::rename(pathOf("one.rar"), pathOf("x.bin"));
    std::filesystem::remove(pathOf("three.rar"));
    const CliResult repaired = run({"repair", "--report", "--fix-names", "--yes", "movie.par2", "x.bin"});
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
        run({"create", "--par1", "-q", "-n", "3", "-a", "ours", "one.rar", "two.rar", "three.rar",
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

// par2cmdline's own command lines, typed to both tools in twin folders
// holding the same files: the exit codes, the status lines scripts look for
// and the files left must agree.
class Par2CommandLineTest : public CliInteropTest {
protected:
    struct Outcome {
        int exitCode = -1;
        std::vector<std::string> keyLines;
        std::set<std::string> files;  // every file left, below the folder

        bool operator==(const Outcome&) const = default;
    };

    std::filesystem::path folder(bool ours) const { return root_.path() / (ours ? "ours" : "theirs"); }

    void writeBoth(const std::vector<SampleFile>& files) const {
        for (const bool ours : {false, true}) {
            for (const SampleFile& file : files) {
                std::filesystem::create_directories((folder(ours) / file.name).parent_path());
                writeFileBytes(folder(ours) / file.name, file.content);
            }
        }
    }
    // `change` done to each folder the same way.
    template <class Change>
    void inBoth(Change change) const {
        change(folder(false));
        change(folder(true));
    }

    // The command line after the program name, through a shell (so that
    // `*` is expanded by it) in the folder; "{dir}" stands for the folder.
    Outcome type(bool ours, std::string line) const {
        for (std::size_t at = line.find("{dir}"); at != std::string::npos; at = line.find("{dir}")) {
            line.replace(at, 5, "'" + folder(ours).string() + "'");
        }
        const std::filesystem::path log = root_.path() / "logs" / (ours ? "ours.log" : "theirs.log");
        const std::string program = ours ? "XDG_CONFIG_HOME='" + (root_.path() / "config").string() + "' '" +
                                               vorlanCliBinary() + "'"
                                         : std::string(kPar2);
        const std::string command =
            "cd '" + folder(ours).string() + "' && " + program + " " + line + " > '" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        Outcome outcome;
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const Bytes bytes = readFileBytes(log);
        std::string text(bytes.begin(), bytes.end());
        std::replace(text.begin(), text.end(), '\r', '\n');
        std::istringstream lines(text);
        std::string entry;
        while (std::getline(lines, entry)) {
            if (entry == "Done" || entry.starts_with("All files are correct") || entry.starts_with("Repair ") ||
                entry.starts_with("You need ")) {
                outcome.keyLines.push_back(entry);
            }
        }
        for (const auto& found : std::filesystem::recursive_directory_iterator(folder(ours))) {
            if (found.is_regular_file()) {
                outcome.files.insert(found.path().lexically_relative(folder(ours)).string());
            }
        }
        return outcome;
    }

    // Types `line` to both; their outcomes must match. Returns ours.
    Outcome expectSame(const std::string& line) const {
        const Outcome theirs = type(false, line);
        const Outcome ours = type(true, line);
        EXPECT_EQ(ours.exitCode, theirs.exitCode) << line << "\nours:\n" << logOf(true) << "\ntheirs:\n"
                                                   << logOf(false);
        EXPECT_EQ(ours.keyLines, theirs.keyLines) << line << "\nours:\n" << logOf(true);
        // The same files left, the damaged ones kept as NAME.1 included.
        EXPECT_EQ(ours.files, theirs.files) << line;
        return ours;
    }
    std::string logOf(bool ours) const {
        const Bytes bytes = readFileBytes(root_.path() / "logs" / (ours ? "ours.log" : "theirs.log"));
        return std::string(bytes.begin(), bytes.end());
    }
    void expectContentsIn(bool ours, const std::vector<SampleFile>& files) const {
        for (const SampleFile& file : files) {
            EXPECT_EQ(readFileBytes(folder(ours) / file.name), file.content) << file.name;
        }
    }

    static std::vector<SampleFile> files() {
        return {{"one.bin", patternBytes(310000, 1)},
                {"two.bin", patternBytes(65536, 2)},
                {"sub/three.bin", patternBytes(70001, 3)}};
    }
};

TEST_F(Par2CommandLineTest, CreateVerifyRepairAndPurge) {
    const auto sample = files();
    writeBoth(sample);
    // A set name operand; the block count and the redundancy as par2 takes them.
    const Outcome created = expectSame("c -q -b200 -r30 set.par2 one.bin two.bin sub/three.bin");
    EXPECT_EQ(created.exitCode, 0);
    EXPECT_TRUE(created.files.contains("set.par2"));
    // Each verifies the other's set.
    EXPECT_EQ(type(true, "v -q '" + (folder(false) / "set.par2").string() + "'").exitCode, 0) << logOf(true);
    EXPECT_EQ(type(false, "v -q '" + (folder(true) / "set.par2").string() + "'").exitCode, 0) << logOf(false);
    EXPECT_EQ(expectSame("v -q set.par2").keyLines,
              std::vector<std::string>{"All files are correct, repair is not required."});
    // -B naming the folder the PAR files are in (par2cmdline 0.8.1 needs
    // it absolute).
    EXPECT_EQ(expectSame("v -q -B {dir} set.par2").exitCode, 0);

    inBoth([](const std::filesystem::path& at) {
        flipByte(at / "one.bin", 5000);
        std::filesystem::remove(at / "two.bin");
    });
    const Outcome damaged = expectSame("v -q set.par2");
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_EQ(damaged.keyLines, (std::vector<std::string>{"Repair is required.", "Repair is possible."}));

    // Every file on the command line: the set's own files are one set, the
    // others are searched for its blocks, a folder is passed over. No -y
    // needed.
    const auto lastYear = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(folder(true) / "one.bin", lastYear);
    const Outcome repaired = expectSame("r -q set.par2 *");
    EXPECT_EQ(repaired.exitCode, 0);
    // The damaged file rebuilt keeps its date.
    EXPECT_EQ(std::filesystem::last_write_time(folder(true) / "one.bin"), lastYear);
    EXPECT_EQ(repaired.keyLines.back(), "Repair complete.");
    expectContentsIn(false, sample);
    expectContentsIn(true, sample);

    // A whole file found under another name is put in its place, not
    // written a second time.
    inBoth([](const std::filesystem::path& at) { std::filesystem::rename(at / "two.bin", at / "two.renamed"); });
    const Outcome renamed = expectSame("r -q set.par2 two.renamed");
    EXPECT_EQ(renamed.exitCode, 0);
    EXPECT_FALSE(renamed.files.contains("two.renamed"));
    expectContentsIn(true, sample);

    // -p: once whole, nothing but the data files is left, and the copy an
    // earlier repair kept.
    inBoth([](const std::filesystem::path& at) { flipByte(at / "sub/three.bin", 70000); });
    const Outcome purged = expectSame("r -qq -p set.par2");
    EXPECT_EQ(purged.exitCode, 0);
    EXPECT_TRUE(purged.keyLines.empty());
    EXPECT_EQ(purged.files, (std::set<std::string>{"one.bin", "one.bin.1", "two.bin", "sub/three.bin"}));
    expectContentsIn(true, sample);
}

TEST_F(Par2CommandLineTest, TooFewBlocksAndCommandLineErrors) {
    const auto sample = files();
    writeBoth(sample);
    // -a names the set; -s and -c size it exactly, so both count the same.
    EXPECT_EQ(expectSame("c -q -s4096 -c3 -a named one.bin two.bin").exitCode, 0);
    inBoth([](const std::filesystem::path& at) { std::filesystem::remove(at / "two.bin"); });
    const Outcome short_ = expectSame("v -q named.par2");
    EXPECT_EQ(short_.exitCode, 2);
    EXPECT_EQ(short_.keyLines.back(), "You need 13 more recovery blocks to be able to repair.");
    EXPECT_EQ(expectSame("r -q named.par2").exitCode, 2);

    // A PAR file that is not there, and a block count that is no number.
    EXPECT_EQ(expectSame("v -q missing.par2").exitCode, 3);
    EXPECT_EQ(expectSame("c -q -b2000x x.par2 one.bin").exitCode, 3);
}

// -R and -B: a folder's files stored under their paths below the base.
TEST_F(Par2CommandLineTest, RecursionAndBasePath) {
    const auto sample = files();
    writeBoth(sample);
    inBoth([](const std::filesystem::path& at) { std::filesystem::create_directories(at / "pars"); });
    EXPECT_EQ(expectSame("c -q -R -r20 tree.par2 sub one.bin").exitCode, 0);
    // (par2cmdline 0.8.1 takes a relative -B against another directory.)
    EXPECT_EQ(expectSame("c -q -r20 -B {dir} pars/apart.par2 one.bin sub/three.bin").exitCode, 0);
    inBoth([](const std::filesystem::path& at) { std::filesystem::remove(at / "sub/three.bin"); });
    EXPECT_EQ(expectSame("r -q tree.par2").exitCode, 0);
    expectContentsIn(true, sample);
    // The set kept apart from its data: -B says where the data is.
    EXPECT_EQ(expectSame("v -q -B {dir} pars/apart.par2").exitCode, 0);
    inBoth([](const std::filesystem::path& at) { std::filesystem::remove(at / "sub/three.bin"); });
    EXPECT_EQ(expectSame("r -q -B {dir} pars/apart.par2").exitCode, 0);
    expectContentsIn(true, sample);
}

// The packets of a PAR 2.0 file, to be changed and written again.
struct ParsedPacket {
    Md5Digest setId{};
    Par2Type type{};
    Bytes body;
};

std::vector<ParsedPacket> packetsOf(const Bytes& file) {
    std::vector<ParsedPacket> packets;
    for (std::size_t at = 0; at + 64 <= file.size();) {
        std::uint64_t length = 0;
        for (int i = 7; i >= 0; --i) length = (length << 8) | file[at + 8 + static_cast<std::size_t>(i)];
        ParsedPacket packet;
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at + 32), 16, packet.setId.begin());
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at + 48), 16, packet.type.begin());
        packet.body.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 64),
                           file.begin() + static_cast<std::ptrdiff_t>(at + length));
        packets.push_back(std::move(packet));
        at += length;
    }
    return packets;
}

// Every .par2 file of `directory` with its packets passed through `change`
// and hashed again.
template <class Change>
void rewritePar2Files(const std::filesystem::path& directory, Change change) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().extension() != ".par2") continue;
        std::vector<ParsedPacket> packets = packetsOf(readFileBytes(entry.path()));
        change(packets);
        Bytes written;
        for (const ParsedPacket& packet : packets) {
            written = concat({written, par2Packet(packet.setId, packet.type, packet.body)});
        }
        writeFileBytes(entry.path(), written);
    }
}

// Sets that par2cmdline reads though they were not written by it on Linux:
// folders stored with '\' (as sets made on Windows hold them), and a listed
// empty file, which has no slices and so no slice checksums. Both load,
// check and repair, and par2 agrees they verify.
TEST_F(CliInteropTest, SetsMadeElsewhereLoadCheckAndRepair) {
    std::vector<SampleFile> files = {{"one.rar", patternBytes(50000, 1)}, {"sub/deep.rar", patternBytes(30000, 2)}};
    std::filesystem::create_directories(pathOf("sub"));
    writeSample(files);
    ASSERT_EQ(tool(std::string(kPar2) + " c -q -s4096 -r60 win.par2 one.rar sub/deep.rar"), 0) << toolLog();
    rewritePar2Files(setDir(), [](std::vector<ParsedPacket>& packets) {
        for (ParsedPacket& packet : packets) {
            if (packet.type != kFileDesc) continue;
            std::replace(packet.body.begin() + 56, packet.body.end(), std::uint8_t{'/'}, std::uint8_t{'\\'});
        }
    });
    EXPECT_EQ(tool(std::string(kPar2) + " v -q win.par2"), 0) << toolLog();
    EXPECT_EQ(run({"check", "-q", "win.par2"}).exitCode, 0);
    std::filesystem::remove(pathOf("sub/deep.rar"));
    flipByte(pathOf("one.rar"), 100);
    const CliResult repaired = run({"repair", "--report", "win.par2"});
    EXPECT_EQ(repaired.exitCode, 0) << describe(repaired);
    EXPECT_NE(repaired.out.find("Rebuilt   sub/deep.rar\n"), std::string::npos) << repaired.out;
    expectContents(files);

    // An empty file added to a set: a new set ID, the recovery data unchanged
    // (it adds no slice).
    files.push_back({"empty.nfo", {}});
    writeSample(files);
    rewritePar2Files(setDir(), [](std::vector<ParsedPacket>& packets) {
        const Md5Digest emptyId = digestOfText("empty.nfo");
        Md5Digest setId{};
        for (ParsedPacket& packet : packets) {
            if (packet.type != kMain) continue;
            // Recovery file IDs are kept sorted.
            const std::size_t count = packet.body[8] | (packet.body[9] << 8);
            std::size_t at = 12;
            while (at < 12 + 16 * count && std::lexicographical_compare(
                                                packet.body.begin() + static_cast<std::ptrdiff_t>(at),
                                                packet.body.begin() + static_cast<std::ptrdiff_t>(at + 16),
                                                emptyId.begin(), emptyId.end())) {
                at += 16;
            }
            packet.body.insert(packet.body.begin() + static_cast<std::ptrdiff_t>(at), emptyId.begin(), emptyId.end());
            packet.body[8] = static_cast<std::uint8_t>(count + 1);
            setId = md5Of(packet.body.data(), packet.body.size());
        }
        // par2 writes the main packet into every file of the set.
        ASSERT_NE(setId, Md5Digest{});
        packets.push_back({{}, kFileDesc, fileDescriptionBody(emptyId, {}, "empty.nfo")});
        for (ParsedPacket& packet : packets) packet.setId = setId;
    });
    // par2cmdline 0.8.1 calls the empty file's set "Repair is required"
    // (exit 1) and has nothing to repair; par2cmdline-turbo verifies it.
    EXPECT_EQ(tool(std::string(kPar2) + " v -q win.par2"), 1) << toolLog();
    const char* const turbo = "/work/shared/peers/par2-turbo";
    if (::access(turbo, X_OK) == 0) {
        EXPECT_EQ(tool(std::string(turbo) + " v -q win.par2"), 0) << toolLog();
    }
    const CliResult checked = run({"check", "--json", "win.par2"});
    EXPECT_EQ(checked.exitCode, 0) << describe(checked);
    bool listed = false;
    const JsonValue report = parseJson(checked);  // the loop below walks into it
    for (const JsonValue& file : report["dataFiles"].items) {
        if (file["name"].text != "empty.nfo") continue;
        listed = true;
        EXPECT_EQ(file["status"].text, "valid");
        EXPECT_EQ(file["size"].number, 0);
    }
    EXPECT_TRUE(listed) << checked.out;
    // Gone, it is made again with the damaged file.
    std::filesystem::remove(pathOf("empty.nfo"));
    flipByte(pathOf("sub/deep.rar"), 7);
    EXPECT_EQ(run({"check", "-q", "win.par2"}).exitCode, 1);
    const CliResult again = run({"repair", "-q", "win.par2"});
    EXPECT_EQ(again.exitCode, 0) << describe(again);
    expectContents(files);
}

} // namespace
} // namespace vorlan::testing
