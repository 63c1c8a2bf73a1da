// SPDX-License-Identifier: MIT
// Our engines against the PAR 1 tools installed on the machine, run as black
// boxes: sets they write are repaired by us, sets we write are verified and
// repaired by them, and our parity equals theirs byte for byte.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "par1/parity_set.h"
#include "par1/creation_engine.h"
#include "par1/recovery_engine.h"
#include "support/engine_fixture.h"

namespace vorlan {
namespace {

using testing::Bytes;
using testing::FixtureFile;
using testing::patternBytes;
using testing::readFileBytes;

// Runs the parity creation and recovery code in both directions against two command-line programs,
// inside the set directory supplied by the base fixture. A test writes patterned files there, lets
// one side create the parity and the other check, repair or match it. The programs are started
// through a shell and judged by exit status, with their last output shown on failure. File
// contents kept in memory are the reference that repaired files must equal.
const char* const kParchive = "/usr/bin/parchive";
const char* const kPar2 = "/usr/bin/par2";

class InteropTest : public testing::EngineTest {
protected:
    // Both programs are required, even by a test that starts just one of them. GTEST_SKIP in SetUp
    // also keeps the test body from running, so a machine without them reports skips rather than
    // failures.
    void SetUp() override {
        if (::access(kParchive, X_OK) != 0 || ::access(kPar2, X_OK) != 0) {
            GTEST_SKIP() << "par2 or parchive is not installed";
        }
    }

    // Runs `command` in the set directory, its output kept out of the test's.
    int run(const std::string& command) const {
        // The redirection binds to the command alone and truncates tool.log, so the log holds the
        // latest run and nothing earlier.
        const std::string line = "cd '" + setDir().string() + "' && " + command + " > tool.log 2>&1";
        const int status = std::system(line.c_str());
        // A tool killed by a signal has no exit status, and system() itself returns -1 when it
        // fails. Both come out as -1, which can't be mistaken for the 0 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string toolLog() const {
        const Bytes bytes = readFileBytes(pathOf("tool.log"));
        return std::string(bytes.begin(), bytes.end());
    }

    // Sizes run from one byte to 310000, with 65536 on a power of two and 131071 one below the
    // next. The longest file sets the length of a parity volume; shorter ones count as zero-padded
    // to it.
    static std::vector<FixtureFile> sampleSet() {
        return {{"one.rar", patternBytes(310000, 1)},  {"two.rar", patternBytes(65536, 2)},
                {"three.rar", patternBytes(1, 3)},     {"four.rar", patternBytes(200003, 4)},
                {"five.rar", patternBytes(131071, 5)}, {"six.rar", patternBytes(99999, 6)}};
    }

    // Each name brings its own leading space, so the result can be appended directly to a command.
    std::string names(const std::vector<FixtureFile>& files) const {
        std::string joined;
        for (const FixtureFile& file : files) joined += " '" + file.name + "'";
        return joined;
    }

    bool createOurs(const std::vector<FixtureFile>& files, std::uint32_t volumes) {
        auto records = dataRecords(files);
        auto parity = parityRecords("ours", volumes);
        Md5Digest setHash{};
        return createParity(setHash, parity, records, nullptr, nullptr, ui_);
    }

    // Loads the set of `parFile` and checks every file, as Repair expects.
    ParitySet loadChecked(const std::string& parFile) const {
        // The function returns a value, so gtest's ASSERT macros can't be used in it. A failed
        // load is recorded and the code runs on; callers must check the returned set themselves.
        ParitySet set;
        std::string error;
        EXPECT_TRUE(set.load(pathOf(parFile).string(), error)) << error;
        std::string indexError;
        for (std::size_t i = 0; i < set.dataFiles.size(); ++i) {
            set.validateDataFileAt(i, 1, 0, nullptr, nullptr, indexError);
        }
        for (std::size_t i = 0; i < set.parityFiles.size(); ++i) {
            set.validateParityFileAt(i, 1, 0, nullptr, nullptr, indexError);
        }
        return set;
    }
};

TEST_F(InteropTest, WeRepairSetsTheOtherToolWrites) {
    const auto files = sampleSet();
    writeDataFiles(files);
    ASSERT_EQ(run(std::string(kParchive) + " a -n4 theirs.par" + names(files)), 0) << toolLog();
    std::filesystem::remove(pathOf("two.rar"));
    testing::flipByte(pathOf("four.rar"), 200000);
    testing::truncateFile(pathOf("one.rar"), 1000);
    // Losing the fourth volume leaves three for three damaged data files: one missing, one
    // altered, one cut short. The repair therefore has no volume to spare.
    std::filesystem::remove(pathOf("theirs.p04"));

    ParitySet set = loadChecked("theirs.par");
    ASSERT_EQ(set.dataFiles.size(), files.size());
    ASSERT_TRUE(restoreDataFiles(set, nullptr, nullptr, -1, ui_))
        << ::testing::PrintToString(messageTexts());
    for (const FixtureFile& file : files) {
        EXPECT_EQ(readFileBytes(pathOf(file.name)), file.content) << file.name;
    }
}

TEST_F(InteropTest, OtherToolsVerifyAndRepairSetsWeWrite) {
    const auto files = sampleSet();
    writeDataFiles(files);
    ASSERT_TRUE(createOurs(files, 3)) << ::testing::PrintToString(messageTexts());

    EXPECT_EQ(run(std::string(kPar2) + " v ours.par"), 0) << toolLog();
    EXPECT_EQ(run(std::string(kParchive) + " c ours.par"), 0) << toolLog();

    // par2 repairs three damaged files.
    std::filesystem::remove(pathOf("one.rar"));
    // Offset 0 is the only byte of three.rar. With one.rar gone and six.rar cut, three files are
    // damaged against three volumes, so par2 needs each of them.
    testing::flipByte(pathOf("three.rar"), 0);
    testing::truncateFile(pathOf("six.rar"), 5);
    EXPECT_EQ(run(std::string(kPar2) + " r ours.par"), 0) << toolLog();
    for (const FixtureFile& file : files) {
        EXPECT_EQ(readFileBytes(pathOf(file.name)), file.content) << "par2 " << file.name;
    }

    // parchive repairs the missing ones (it does not rewrite corrupt files
    // in place, so they are taken away first).
    std::filesystem::remove(pathOf("two.rar"));
    std::filesystem::remove(pathOf("five.rar"));
    EXPECT_EQ(run(std::string(kParchive) + " r ours.par"), 0) << toolLog();
    for (const FixtureFile& file : files) {
        EXPECT_EQ(readFileBytes(pathOf(file.name)), file.content) << "parchive " << file.name;
    }
}

TEST_F(InteropTest, OurParityEqualsTheOtherToolsVolumeByVolume) {
    std::vector<FixtureFile> files = sampleSet();
    files.push_back({"seven.rar", patternBytes(400000, 7)});
    // The other tool lists the files sorted by name; so do we here.
    std::sort(files.begin(), files.end(),
              [](const FixtureFile& a, const FixtureFile& b) { return a.name < b.name; });
    writeDataFiles(files);
    ASSERT_EQ(run(std::string(kParchive) + " a -n5 theirs.par" + names(files)), 0) << toolLog();
    ASSERT_TRUE(createOurs(files, 5)) << ::testing::PrintToString(messageTexts());
    for (std::uint32_t volume = 1; volume <= 5; ++volume) {
        ParityFile ours;
        ParityFile theirs;
        std::string generator;
        std::vector<DataFile> entries;
        ASSERT_TRUE(ours.readHeader(setDir().string(), testing::volumeName("ours", volume), generator, entries));
        ASSERT_TRUE(theirs.readHeader(setDir().string(), testing::volumeName("theirs", volume), generator, entries));
        EXPECT_EQ(ours.setHash, theirs.setHash);
        const Bytes ourBytes = readFileBytes(pathOf(testing::volumeName("ours", volume)));
        const Bytes theirBytes = readFileBytes(pathOf(testing::volumeName("theirs", volume)));
        // Comparison starts at each file's own data offset, because the headers name different
        // generators and so can't match. The vectors' lengths are compared too, so a volume of the
        // wrong length fails.
        EXPECT_EQ(Bytes(ourBytes.begin() + ours.dataOffset, ourBytes.end()),
                  Bytes(theirBytes.begin() + theirs.dataOffset, theirBytes.end()))
            << "volume " << volume;
    }
}

} // namespace
} // namespace vorlan
