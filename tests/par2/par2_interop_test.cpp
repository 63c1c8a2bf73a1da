// SPDX-License-Identifier: MIT
// Sets written by the installed par2 tool (run as a black box): we load
// them, check them and repair them, and the tool agrees with what we find
// and with what we write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "par2/packet.h"
#include "par2/par2_check.h"
#include "par2/par2_format.h"
#include "par2/par2_repair.h"
#include "par2/par2_set.h"
#include "support/par_fixture.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using namespace testing;

// Builds PAR2 sets with the external tool in a temporary directory, damages them in known ways and
// compares the library's verdicts and repairs with the tool's own. Each run goes the same way:
// create() writes the members and has the tool protect them, load() parses the set, Par2Check::run
// fills in the member states, and repairPar2Set works from that same set and check, so these steps
// must keep their order. The table-driven test also turns the tool's log into a ToolReport and
// puts each member's state into the same words, so the two can be compared as strings.
const char* const kPar2 = "/usr/bin/par2";

struct SetFile {
    std::string name;
    Bytes content;
};

class Par2InteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp also keeps the test body from running, so a machine without the tool
        // reports skipped tests rather than failures.
        if (::access(kPar2, X_OK) != 0) GTEST_SKIP() << "par2 is not installed";
    }

    std::filesystem::path pathOf(const std::string& name) const { return directory_ / name; }

    // Runs `arguments` of par2 in the set's directory; its output goes to
    // tool.log. Returns the exit status.
    int par2(const std::string& arguments) const {
        // The cd comes first, so relative names and tool.log both resolve inside the set's
        // directory. Single quotes carry spaces and UTF-8 names through the shell, so a name must
        // not itself contain a single quote. The redirection truncates tool.log, which therefore
        // holds the latest run alone.
        const std::string line = "cd '" + directory_.path().string() + "' && " + kPar2 + " " +
                                 arguments + " > tool.log 2>&1";
        const int status = std::system(line.c_str());
        // A shell that did not exit normally gives -1, which cannot be mistaken for an exit status
        // of 0 to 255.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string toolLog() const {
        const Bytes bytes = readFileBytes(pathOf("tool.log"));
        return std::string(bytes.begin(), bytes.end());
    }

    // Writes `files` and creates "set.par2" over them with `options`.
    void create(const std::vector<SetFile>& files, const std::string& options) {
        std::string names;
        for (const SetFile& file : files) {
            // Names may hold subdirectories, such as "dir/deeper/b.bin", and writing the file
            // needs its parent to exist.
            std::filesystem::create_directories(pathOf(file.name).parent_path());
            writeFileBytes(pathOf(file.name), file.content);
            names += " '" + file.name + "'";
        }
        // ASSERT_EQ leaves only create(), not the calling test, which goes on and then meets the
        // absent set in load().
        ASSERT_EQ(par2("c -q " + options + " set.par2" + names), 0) << toolLog();
        std::filesystem::remove(pathOf("tool.log"));
    }

    // A failed load is recorded by EXPECT_TRUE but the set is still returned, so a caller that
    // depends on its members has to check for them itself.
    Par2Set load(const std::string& name = "set.par2") const {
        Par2Set set;
        std::string error;
        EXPECT_TRUE(set.load(pathOf(name).string(), error)) << error;
        return set;
    }

    TempDirectory directory_;
};

// A damaged member another process holds open for writing is left as it is
// and named; the others are rebuilt. --keep-damaged keeps what is replaced;
// a cancel publishes nothing.
TEST_F(Par2InteropTest, RepairLeavesHeldFilesKeepsDamagedOnesAndCancelsCleanly) {
    // With 1024-byte blocks each 20000-byte file takes 20 (19.5 rounded up). The flipped byte
    // costs a.bin one block and the held b.bin counts with all 20, so 21 are needed and 25 are
    // there.
    const std::vector<SetFile> files = {{"a.bin", patternBytes(20000, 1)},
                                        {"b.bin", patternBytes(20000, 2)}};
    // Enough recovery blocks for a.bin's damage and every block of the held
    // file, which cannot be read.
    create(files, "-s1024 -c25");
    for (const char* name : {"a.bin", "b.bin"}) {
        Bytes bytes = readFileBytes(pathOf(name));
        // Offset 3000 lies in the block covering bytes 2048 to 3071, so exactly one block of each
        // file is damaged. XOR with 0xFF changes the byte whatever its value was.
        bytes[3000] ^= 0xFF;
        writeFileBytes(pathOf(name), bytes);
    }
    const Bytes damagedA = readFileBytes(pathOf("a.bin"));
    const Bytes damagedB = readFileBytes(pathOf("b.bin"));

    // Cancelled at the first report: nothing changes.
    {
        // This set and check belong to the cancelled attempt alone; the repair further down loads
        // and checks afresh, so it takes over no state from here.
        Par2Set set = load();
        Par2Check check;
        check.run(set);
        Par2RepairOptions options;
        // Returning false from the progress callback is what asks the repair to stop.
        options.progress = [](void*, const std::string&, float) { return false; };
        Par2RepairResult result;
        std::string error;
        EXPECT_FALSE(repairPar2Set(set, check, error, options, &result));
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(readFileBytes(pathOf("a.bin")), damagedA);
        EXPECT_EQ(readFileBytes(pathOf("b.bin")), damagedB);
    }

    // The test process itself plays the writer. The descriptor has to stay open across both
    // check.run and repairPar2Set, since it is what makes b.bin count as held; nothing is written
    // through it.
    const int writer = ::open(pathOf("b.bin").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    Par2Set set = load();
    Par2Check check;
    check.run(set);
    // The held file waits; the other can be rebuilt now.
    EXPECT_TRUE(set.members[1].held);
    EXPECT_TRUE(check.repairable);
    Par2RepairOptions options;
    options.keepDamaged = true;
    Par2RepairResult result;
    std::string error;
    // The repair reports success although b.bin stays damaged: a refused file is listed in the
    // result and is not an error.
    EXPECT_TRUE(repairPar2Set(set, check, error, options, &result)) << error;
    ::close(writer);
    ASSERT_EQ(result.refused.size(), 1u);
    EXPECT_EQ(result.refused[0].name, "b.bin");
    // The words PAR 1 gives a file it leaves to the program writing it.
    EXPECT_EQ(result.refused[0].reason, "Another program has the file open for writing; it was left as it is.");
    EXPECT_EQ(readFileBytes(pathOf("b.bin")), damagedB);
    EXPECT_EQ(readFileBytes(pathOf("a.bin")), files[0].content);
    // ASSERT rather than EXPECT, because the next lines index the first entry.
    ASSERT_EQ(result.kept.size(), 1u);
    // Each pair holds the member's name and the name its damaged bytes were moved to.
    EXPECT_EQ(result.kept[0], (std::pair<std::string, std::string>{"a.bin", "a.bin.1"}));
    EXPECT_EQ(readFileBytes(pathOf("a.bin.1")), damagedA);
}

// PAR files whose slice checksum packets were all lost: the set still
// loads, a whole file is known by its MD5, and a damaged or missing one is
// rebuilt whole, every slice of it counted as damaged.
TEST_F(Par2InteropTest, ASetWithoutSliceChecksumsIsCheckedByWholeFilesAndRepaired) {
    const std::vector<SetFile> files = {{"a.bin", patternBytes(20000, 7)}, {"b.bin", patternBytes(9000, 8)}};
    create(files, "-s1024 -c40");
    for (const auto& entry : std::filesystem::directory_iterator(directory_.path())) {
        if (entry.path().extension() != ".par2") continue;
        const Bytes bytes = readFileBytes(entry.path());
        Bytes kept;
        // Walks the packets from byte 0, each starting where the one before it ends. The length in
        // a header covers the whole packet, header included, so adding it to the offset lands on
        // the next header.
        for (std::size_t at = 0; at < bytes.size();) {
            PacketHeader header;
            ASSERT_TRUE(readPacketHeader(bytes.data() + at, header));
            const auto packet = bytes.begin() + static_cast<std::ptrdiff_t>(at);
            if (!std::equal(par2_format::kSliceChecksumType.begin(), par2_format::kSliceChecksumType.end(),
                            packet + par2_format::kTypeOffset)) {
                // Packets are copied whole and unchanged, so the hash each one carries still
                // matches its bytes.
                kept.insert(kept.end(), packet, packet + static_cast<std::ptrdiff_t>(header.length));
            }
            at += header.length;
        }
        // Proves that something was removed from every .par2 file; a slice checksum packet left in
        // any of them would defeat the test.
        ASSERT_LT(kept.size(), bytes.size());
        writeFileBytes(entry.path(), kept);
    }
    {
        // With both files still intact, the whole-file MD5 alone must be enough to call them
        // valid.
        Par2Set set = load();
        Par2Check check;
        check.run(set);
        for (const Par2Member& member : set.members) {
            EXPECT_TRUE(member.sliceChecksumsMissing);
            EXPECT_EQ(member.status, FileStatus::Valid) << member.name;
        }
    }
    std::filesystem::remove(pathOf("a.bin"));
    Bytes damaged = files[1].content;
    // One changed bit at offset 5000 touches a single block, yet all blocks of b.bin will count as
    // lost, because nothing tells which one it was.
    damaged[5000] ^= 1;
    writeFileBytes(pathOf("b.bin"), damaged);
    Par2Set set = load();
    Par2Check check;
    check.run(set);
    // a.bin has 20000 / 1024, rounded up to 20 blocks, and b.bin 9000 / 1024, rounded up to 9. The
    // 29 missing blocks fit within the 40 recovery blocks.
    EXPECT_EQ(check.missingBlocks, 20u + 9u);
    EXPECT_TRUE(check.repairable);
    // Looked up by name, so the test does not depend on the order of the members in the loaded
    // set.
    const auto b = std::find_if(set.members.begin(), set.members.end(),
                                [](const Par2Member& member) { return member.name == "b.bin"; });
    ASSERT_NE(b, set.members.end());
    EXPECT_EQ(b->statusText, "Damaged; the PAR files hold no checksums of its blocks, so all 9 count as damaged");
    std::string error;
    ASSERT_TRUE(repairPar2Set(set, check, error)) << error;
    EXPECT_EQ(readFileBytes(pathOf("a.bin")), files[0].content);
    EXPECT_EQ(readFileBytes(pathOf("b.bin")), files[1].content);
}

TEST_F(Par2InteropTest, LoadsWhatTheToolWrites) {
    create({{"a.bin", patternBytes(10000, 1)}, {"b.bin", patternBytes(100, 2)}}, "-s1024 -c5");
    const Par2Set set = load();
    EXPECT_EQ(set.sliceSize, 1024u);
    ASSERT_EQ(set.members.size(), 2u);
    std::uint32_t slices = 0;
    for (const Par2Member& member : set.members) {
        EXPECT_TRUE(member.recoverable);
        slices += member.blockCount();
    }
    // 10000 bytes make 10 blocks of 1024 and the 100-byte file takes one of its own, since blocks
    // are not shared between files.
    EXPECT_EQ(slices, 11u);
    EXPECT_EQ(set.inputSliceCount, 11u);
    EXPECT_EQ(set.recoverySlices.size(), 5u);
    EXPECT_FALSE(set.creator.empty());
}


// What `par2 v` says, line by line.
struct ToolReport {
    int exitCode = -1;
    // Can also hold "no data found", or the tool's raw text when its wording is not recognised.
    std::map<std::string, std::string> targets;  // "found", "missing", "damaged N of M"
    std::map<std::string, std::string> matches;  // other file -> the target it holds
    bool possible = false;
    bool notRequired = false;
    // Stays 0 when the tool does not ask for more blocks, which is what Par2Check::need() is
    // compared with.
    std::uint32_t need = 0;
};

// Takes the log by value because it rewrites it. Lines that match no known form are passed over.
ToolReport parseToolReport(int exitCode, std::string log) {
    ToolReport report;
    report.exitCode = exitCode;
    // Progress output ends in carriage returns, not newlines. Without this, a result line could
    // follow progress text on the same line and fail the prefix tests, which look at column 0.
    for (char& c : log) {
        if (c == '\r') c = '\n';
    }
    std::istringstream lines(log);
    std::string line;
    // Returns the text between the next two quotes from `from` on and sets `end` to the closing
    // quote. In `Target: "a.bin" - found.` that is index 14, so the remainder starts at 15. The
    // callers' prefix tests ensure there is an opening quote.
    auto quoted = [](const std::string& text, std::size_t from, std::size_t& end) {
        const std::size_t open = text.find('"', from);
        end = text.find('"', open + 1);
        return text.substr(open + 1, end - open - 1);
    };
    while (std::getline(lines, line)) {
        std::size_t end = 0;
        if (line.rfind("Target: \"", 0) == 0) {
            const std::string name = quoted(line, 0, end);
            const std::string rest = line.substr(end + 1);
            unsigned found = 0;
            unsigned total = 0;
            if (rest == " - found.") {
                report.targets[name] = "found";
            } else if (rest == " - missing.") {
                report.targets[name] = "missing";
            } else if (std::sscanf(rest.c_str(), " - damaged. Found %u of %u data blocks.", &found, &total) == 2) {
                report.targets[name] = "damaged " + std::to_string(found) + " of " + std::to_string(total);
            } else {
                // Unknown wording is kept as it is, so the later comparison fails and shows it.
                report.targets[name] = rest;
            }
        } else if (line.rfind("File: \"", 0) == 0 && line.find("is a match for") != std::string::npos) {
            const std::string file = quoted(line, 0, end);
            // The first call left `end` on the closing quote of the file name, so this search
            // begins past it and finds the target's name.
            report.matches[file] = quoted(line, end + 1, end);
        } else if (line.rfind("File: \"", 0) == 0 && line.find("- no data found.") != std::string::npos) {
            report.targets[quoted(line, 0, end)] = "no data found";
        } else if (line == "Repair is possible.") {
            report.possible = true;
        } else if (line == "All files are correct, repair is not required.") {
            report.notRequired = true;
        } else {
            unsigned need = 0;
            // A result of 1 means the number was read; sscanf does not report whether the words
            // after it matched.
            if (std::sscanf(line.c_str(), "You need %u more recovery blocks", &need) == 1) report.need = need;
        }
    }
    return report;
}

using Damage = std::function<void(const std::filesystem::path&)>;

struct Scenario {
    Scenario(const char* what_, std::vector<SetFile> files_, std::string options_, Damage damage_,
             std::string loadFrom_ = "set.par2", std::vector<std::string> extraFiles_ = {},
             bool repairable_ = true)
        : what(what_), files(std::move(files_)), options(std::move(options_)), damage(std::move(damage_)),
          loadFrom(std::move(loadFrom_)), extraFiles(std::move(extraFiles_)), repairable(repairable_) {}

    // Only the pointer is kept, so pass a string literal. The label also becomes the test's name.
    const char* what;
    std::vector<SetFile> files;
    std::string options;  // for par2 c
    Damage damage;
    // The .par2 file both tools start from; it differs from the default when the index itself is
    // damaged or gone.
    std::string loadFrom;
    std::vector<std::string> extraFiles;  // given to both tools
    // Whether the recovery blocks suffice if a repair is needed. The intact set keeps the default
    // true and still expects check.repairable to be false.
    bool repairable;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Scenario's namespace. It
// shows the label instead of a dump of the object.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.what; }

Damage none() { return [](const std::filesystem::path&) {}; }
// The name is captured by value, because the returned function runs long after this call has
// ended.
Damage removeFile(const std::string& name) {
    return [name](const std::filesystem::path& dir) { std::filesystem::remove(dir / name); };
}
// Replaces `cut` bytes at `offset` with `insert`. A cut of 0 only inserts and an empty `insert`
// only removes; either shifts what follows, so later blocks no longer start on block boundaries.
// The range offset + cut must lie within the file.
Damage editBytes(const std::string& name, std::size_t offset, std::size_t cut, const Bytes& insert) {
    return [=](const std::filesystem::path& dir) {
        Bytes bytes = readFileBytes(dir / name);
        const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
        bytes.insert(bytes.erase(at, at + static_cast<std::ptrdiff_t>(cut)), insert.begin(), insert.end());
        writeFileBytes(dir / name, bytes);
    };
}
// Overwrites without changing the size. At least one byte in the range must differ from 0x5A, or
// the file is not damaged at all. For example, 5000 bytes from 10000 with 4096-byte blocks spoil
// blocks 2 and 3.
Damage changeBytes(const std::string& name, std::size_t offset, std::size_t count) {
    return editBytes(name, offset, count, Bytes(count, 0x5A));
}
Damage renameFile(const std::string& from, const std::string& to) {
    return [=](const std::filesystem::path& dir) { std::filesystem::rename(dir / from, dir / to); };
}
// Runs `first` before `second`, and can be nested for three or more changes.
Damage both(Damage first, Damage second) {
    return [=](const std::filesystem::path& dir) {
        first(dir);
        second(dir);
    };
}

// Each file is 37 bytes longer than the last and has its own seed. At a base size of 2000 and
// 512-byte blocks, file3 (2111 bytes) takes 5 blocks and file17 (2629 bytes) takes 6; with one
// damaged block in file9 that needs 12 of the 20 recovery blocks.
std::vector<SetFile> numberedFiles(std::size_t count, std::size_t size) {
    std::vector<SetFile> files;
    for (std::size_t i = 0; i < count; ++i) {
        files.push_back({"file" + std::to_string(i) + ".dat", patternBytes(size + 37 * i, static_cast<std::uint32_t>(i + 10))});
    }
    return files;
}

class Par2InteropTable : public Par2InteropTest, public ::testing::WithParamInterface<Scenario> {
protected:
    std::string extraArguments() const {
        std::string arguments;
        for (const std::string& name : GetParam().extraFiles) arguments += " '" + name + "'";
        return arguments;
    }
    ToolReport toolVerify() const {
        // Run and read in separate statements: as arguments of one call their order would be
        // unspecified, and the log could be read before the tool had written it.
        const int status = par2("v '" + GetParam().loadFrom + "'" + extraArguments());
        return parseToolReport(status, toolLog());
    }
};

// Our verdict in the tool's words.
std::string ourWords(const Par2Member& member) {
    switch (member.status) {
    case FileStatus::Valid: return "found";
    case FileStatus::Missing: return "missing";
    case FileStatus::Corrupt:
        // The tool has its own phrase for a damaged file without a single usable block, as with
        // tiny.txt, whose only block is changed.
        if (member.blocksIntact == 0) return "no data found";
        return "damaged " + std::to_string(member.blocksIntact) + " of " + std::to_string(member.blockCount());
    // Has no counterpart in the tool's words, so a comparison with it fails and shows the member's
    // status text.
    default: return member.statusText;
    }
}

TEST_P(Par2InteropTable, StatusesAndRepairAgreeWithTheTool) {
    const Scenario& scenario = GetParam();
    create(scenario.files, scenario.options);
    scenario.damage(directory_.path());
    // The tool has to look before the repair below rewrites the files it reports on.
    const ToolReport before = toolVerify();

    Par2Set set = load(scenario.loadFrom);
    ASSERT_FALSE(set.members.empty());
    Par2CheckOptions options;
    for (const std::string& name : scenario.extraFiles) options.extraFiles.push_back(pathOf(name).string());
    Par2Check check;
    check.run(set, options);

    for (const Par2Member& member : set.members) {
        SCOPED_TRACE(member.name);
        // The tool reports a renamed file on a line about the file it found, so the lookup goes by
        // foundAs. The member's own target line is not compared.
        if (member.status == FileStatus::Misnamed) {
            ASSERT_TRUE(before.matches.count(member.foundAs)) << "the tool did not find " << member.foundAs;
            EXPECT_EQ(before.matches.at(member.foundAs), member.name);
            continue;
        }
        ASSERT_TRUE(before.targets.count(member.name)) << toolLog();
        EXPECT_EQ(ourWords(member), before.targets.at(member.name)) << member.statusText;
    }
    EXPECT_EQ(check.repairNeeded, !before.notRequired);
    EXPECT_EQ(check.repairable, before.possible);
    // An intact set is not "repairable", as there is nothing to repair; the tool likewise does not
    // say that repair is possible.
    EXPECT_EQ(check.repairable, scenario.repairable && check.repairNeeded);
    // With 8000 bytes changed from offset 1000, blocks 0 to 8 of one.bin are lost; 3 recovery
    // blocks leave 6 more to ask for.
    EXPECT_EQ(check.need(), before.need);
    if (!check.repairNeeded) return;

    std::string error;
    if (!scenario.repairable) {
        EXPECT_FALSE(repairPar2Set(set, check, error));
        EXPECT_FALSE(error.empty());
        return;
    }
    // A small budget: the missing slices are computed in many stretches.
    ASSERT_TRUE(repairPar2Set(set, check, error, Par2RepairOptions{std::size_t{4096}})) << error;
    // Compared under the original names, so a renamed file must also be back in its place.
    for (const SetFile& file : scenario.files) {
        EXPECT_EQ(readFileBytes(pathOf(file.name)), file.content) << file.name;
    }
    // The repair updates the set and the check it was given, so the new states are read without a
    // second run.
    for (const Par2Member& member : set.members) EXPECT_EQ(member.status, FileStatus::Valid) << member.name;
    EXPECT_FALSE(check.repairNeeded);
    const ToolReport after = toolVerify();
    EXPECT_TRUE(after.notRequired) << toolLog();
    EXPECT_EQ(after.exitCode, 0);
}

// 50000 bytes make 13 blocks of 4096, so 13 recovery blocks are just enough when the whole file is
// missing.
const std::vector<SetFile> kOne = {{"one.bin", patternBytes(50000, 1)}};
// At 1024 bytes per block these take 40 and 1. The renamed case has only 2 recovery blocks, so it
// passes only if big.bin's data is found under its other name.
const std::vector<SetFile> kPair = {{"big.bin", patternBytes(40000, 2)}, {"small.txt", patternBytes(300, 3)}};

INSTANTIATE_TEST_SUITE_P(
    Sets, Par2InteropTable,
    ::testing::Values(
        Scenario{"intact", kPair, "-s1024 -c4", none()},
        Scenario{"one file, bytes changed", kOne, "-s4096 -c3", changeBytes("one.bin", 10000, 5000)},
        Scenario{"one file missing", kOne, "-s4096 -c13", removeFile("one.bin")},
        Scenario{"twenty files, two missing, one damaged", numberedFiles(20, 2000), "-s512 -c20",
                 both(both(removeFile("file3.dat"), removeFile("file17.dat")), changeBytes("file9.dat", 100, 10))},
        Scenario{"subdirectories", {{"top.bin", patternBytes(3000, 4)}, {"dir/a.bin", patternBytes(5000, 5)},
                                    {"dir/deeper/b.bin", patternBytes(700, 6)}},
                 "-s512 -c10 -R", both(removeFile("dir/deeper/b.bin"), changeBytes("dir/a.bin", 0, 600))},
        Scenario{"subdirectory missing entirely", {{"top.bin", patternBytes(3000, 4)}, {"gone/a.bin", patternBytes(2000, 5)}},
                 "-s512 -c10 -R", [](const std::filesystem::path& dir) { std::filesystem::remove_all(dir / "gone"); }},
        Scenario{"file smaller than a block", {{"tiny.txt", patternBytes(100, 7)}, {"other.bin", patternBytes(9000, 8)}},
                 "-s4096 -c2", changeBytes("tiny.txt", 50, 1)},
        Scenario{"unicode names", {{"caf\xc3\xa9 \xe2\x82\xac.bin", patternBytes(2500, 9)}, {"\xe6\x97\xa5\xe6\x9c\xac.txt", patternBytes(900, 10)}},
                 "-s256 -c12", removeFile("caf\xc3\xa9 \xe2\x82\xac.bin")},
        Scenario{"four-byte blocks", {{"a.bin", patternBytes(400, 11)}, {"b.bin", patternBytes(130, 12)}}, "-s4 -c40",
                 changeBytes("a.bin", 100, 30)},
        Scenario{"sixty-four KiB blocks", {{"a.bin", patternBytes(300000, 13)}}, "-s65536 -c2", changeBytes("a.bin", 70000, 1)},
        Scenario{"bytes inserted", kOne, "-s1024 -c4", editBytes("one.bin", 20000, 0, Bytes(333, 0xEE))},
        Scenario{"bytes cut", kOne, "-s1024 -c4", editBytes("one.bin", 20000, 100, {})},
        Scenario{"truncated", kPair, "-s1024 -c12", [](const std::filesystem::path& dir) {
                     // 30500 bytes keep 29 whole blocks of the original 40, so 11 must be rebuilt,
                     // one fewer than the 12 available.
                     std::filesystem::resize_file(dir / "big.bin", 30500);
                 }},
        Scenario{"renamed", kPair, "-s1024 -c2", renameFile("big.bin", "big.bin.1"), "set.par2", {"big.bin.1"}},
        Scenario{"index file damaged", kPair, "-s1024 -c6",
                 both(changeBytes("set.par2", 100, 40), changeBytes("big.bin", 0, 1)), "set.vol0+1.par2"},
        Scenario{"index file missing", kPair, "-s1024 -c6", both(removeFile("set.par2"), removeFile("small.txt")),
                 "set.vol1+2.par2"},
        Scenario{"too few recovery blocks", kOne, "-s1024 -c3", changeBytes("one.bin", 1000, 8000), "set.par2", {}, false},
        Scenario{"missing with too few", kPair, "-s4096 -c1", removeFile("big.bin"), "set.par2", {}, false}),
    [](const ::testing::TestParamInfo<Scenario>& param) {
        // GoogleTest accepts only letters, digits and underscores here and needs unique names, so
        // two labels must not differ in punctuation alone. "one file, bytes changed" becomes
        // "one_file__bytes_changed".
        std::string name = param.param.what;
        for (char& c : name) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

} // namespace
} // namespace vorlan
