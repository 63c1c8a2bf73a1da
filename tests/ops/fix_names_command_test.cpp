// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "controller_fixture.h"

namespace vorlan::testing {
namespace {

// Runs Fix names on sets whose files were swapped, renamed, held open or removed, and checks which
// renames it offers and what the directory holds afterwards. A typical test writes a set, disturbs
// the files, loads it, clears what the load recorded, queues the answer to the confirmation and
// then runs the command. The queue must be filled first, since the dialog is answered while the
// command runs. Results are read back from the disk as well as from the controller's statuses.
class FixNamesCommandTest : public ControllerTest {
protected:
    std::vector<std::string> directoryNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(setDir_.path())) {
            names.push_back(entry.path().filename().string());
        }
        // The directory iterator gives names in no set order; sorting lets a listing from before a
        // command be compared with one from after.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FixNamesCommandTest, AllValidEndsWithTheSoundAndNoDialog) {
    writeSet(threeFiles(), 1);
    load();
    // Loading checks the set and plays a sound of its own, which would otherwise be counted with
    // the one expected here.
    view_.clearRecords();
    controller_.fixNamesCommand();
    EXPECT_TRUE(view_.renameConfirmations.empty());
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_FALSE(controller_.busy());
}

TEST_F(FixNamesCommandTest, SwappedFilesAreRenamedBack) {
    // Two files of the same size, so the swap keeps every size in place.
    writeSet({{"first.bin", contentBytes(4000, 1)},
              {"second.bin", contentBytes(4000, 2)},
              {"third.bin", contentBytes(100, 3)}},
             1);
    const Bytes first = readBytes(setDir_ / "first.bin");
    const Bytes second = readBytes(setDir_ / "second.bin");
    writeBytes(setDir_ / "first.bin", second);
    writeBytes(setDir_ / "second.bin", first);
    load();
    // The content is intact but belongs to another entry of the set, hence Misnamed and not
    // Corrupt.
    EXPECT_EQ(dataFile("first.bin").status, FileStatus::Misnamed);
    const auto namesBefore = directoryNames();
    view_.clearRecords();
    view_.renameAnswers.push_back(true);
    controller_.fixNamesCommand();
    ASSERT_EQ(view_.renameConfirmations.size(), 1u);
    const auto& shown = view_.renameConfirmations[0];
    // The two renames form a ring: each needs the name the other file still holds, so one file has
    // to step aside under a temporary name.
    ASSERT_EQ(shown.currentNames.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(shown.currentNames[i], shown.newNames[i]);
    }
    EXPECT_EQ(readBytes(setDir_ / "first.bin"), first);
    EXPECT_EQ(readBytes(setDir_ / "second.bin"), second);
    EXPECT_EQ(directoryNames(), namesBefore) << "no temporary name may remain";
    EXPECT_TRUE(allDataValid());
    EXPECT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
}

TEST_F(FixNamesCommandTest, ANameDifferingOnlyInCaseIsAnotherName) {
    writeSet(threeFiles(), 1);
    const Bytes alpha = readBytes(setDir_ / "alpha.bin");
    std::filesystem::rename(setDir_ / "alpha.bin", setDir_ / "ALPHA.BIN");
    load();
    // On a file system that ignores case, alpha.bin would still be found and the test would stop
    // here.
    ASSERT_EQ(dataFile("alpha.bin").status, FileStatus::Missing);
    view_.clearRecords();
    view_.renameAnswers.push_back(true);
    controller_.fixNamesCommand();
    ASSERT_EQ(view_.renameConfirmations.size(), 1u);
    EXPECT_EQ(view_.renameConfirmations[0].currentNames, std::vector<std::string>{"ALPHA.BIN"});
    EXPECT_EQ(view_.renameConfirmations[0].newNames, std::vector<std::string>{"alpha.bin"});
    EXPECT_EQ(readBytes(setDir_ / "alpha.bin"), alpha);
    EXPECT_FALSE(std::filesystem::exists(setDir_ / "ALPHA.BIN"));
    EXPECT_TRUE(allDataValid());
}

TEST_F(FixNamesCommandTest, SwapsNamesAsLongAsAFileNameCanBe) {
    // 251 letters and ".bin" make 255, the longest name common Linux file systems take. A
    // temporary name built by adding to such a name would be refused.
    const std::string first(251, 'a'), second(251, 'b');
    writeSet({{first + ".bin", contentBytes(4000, 1)}, {second + ".bin", contentBytes(4000, 2)}},
             1);
    const Bytes one = readBytes(setDir_ / (first + ".bin"));
    const Bytes two = readBytes(setDir_ / (second + ".bin"));
    writeBytes(setDir_ / (first + ".bin"), two);
    writeBytes(setDir_ / (second + ".bin"), one);
    load();
    view_.clearRecords();
    view_.renameAnswers.push_back(true);
    controller_.fixNamesCommand();
    EXPECT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
    EXPECT_EQ(readBytes(setDir_ / (first + ".bin")), one);
    EXPECT_EQ(readBytes(setDir_ / (second + ".bin")), two);
    EXPECT_TRUE(allDataValid());
}

// A file another process holds open for writing is never renamed, nor moved
// aside, nor is any rename that needs its name; the others go ahead.
TEST_F(FixNamesCommandTest, AFileHeldOpenForWritingIsNotRenamed) {
    writeSet({{"first.bin", contentBytes(4000, 1)},
              {"second.bin", contentBytes(4000, 2)},
              {"third.bin", contentBytes(100, 3)}},
             1);
    const Bytes first = readBytes(setDir_ / "first.bin");
    const Bytes second = readBytes(setDir_ / "second.bin");
    const Bytes third = readBytes(setDir_ / "third.bin");
    writeBytes(setDir_ / "first.bin", second);
    writeBytes(setDir_ / "second.bin", first);
    // This file needs neither of the swapped names, so its rename can succeed while the ring is
    // blocked.
    std::filesystem::rename(setDir_ / "third.bin", setDir_ / "download.part");
    load();
    view_.clearRecords();
    view_.renameAnswers.push_back(true);
    // Someone starts writing first.bin while the renames are being confirmed.
    int writer = -1;
    // The hook opens the file after the renames were worked out and before the first is made, so
    // the command has to notice a writer that appears this late.
    view_.onConfirmRenames = [&] { writer = ::open(pathOf("first.bin").c_str(), O_WRONLY | O_CLOEXEC); };
    controller_.fixNamesCommand();
    // The descriptor starts at -1, so this also proves that the hook ran.
    ASSERT_GE(writer, 0);
    ::close(writer);
    EXPECT_EQ(readBytes(setDir_ / "first.bin"), second);
    EXPECT_EQ(readBytes(setDir_ / "second.bin"), first);
    EXPECT_EQ(readBytes(setDir_ / "third.bin"), third);
    EXPECT_EQ(dataFile("third.bin").status, FileStatus::Valid);
    ASSERT_EQ(view_.messages.size(), 1u) << ::testing::PrintToString(view_.messageTexts());
    // One message gathers both refusals. first.bin is held open; the file now called second.bin
    // holds the content of first.bin and wants that name, so it has to stay too. third.bin is not
    // listed, having been renamed.
    EXPECT_EQ(view_.messages[0].text,
              "Not every file was renamed:\n\n"
              "first.bin\nAnother program has the file open for writing; it was left as it is.\n\n"
              "second.bin\nIts proper name first.bin is taken by a file that is left as it is.\n\n");
}

TEST_F(FixNamesCommandTest, VolumeUnderAnUnrelatedNameGetsItsVolumeName) {
    writeSet(threeFiles(), 2);
    std::filesystem::rename(setDir_ / "set.p02", setDir_ / "attachment.bin");
    // Something must be amiss for Fix names to search at all.
    std::filesystem::remove(setDir_ / "alpha.bin");
    load();
    view_.clearRecords();
    view_.renameAnswers.push_back(true);
    controller_.fixNamesCommand();
    // There is only one pair, since no file in the directory holds the content of alpha.bin and a
    // missing file offers nothing to rename.
    ASSERT_EQ(view_.renameConfirmations.size(), 1u);
    EXPECT_EQ(view_.renameConfirmations[0].currentNames,
              std::vector<std::string>{"attachment.bin"});
    EXPECT_EQ(view_.renameConfirmations[0].newNames, std::vector<std::string>{"set.p02"});
    // The second check pass finds the volume under its name and validates it.
    EXPECT_EQ(parityFile("set.p02").status, FileStatus::Valid);
    EXPECT_TRUE(std::filesystem::exists(setDir_ / "set.p02"));
    EXPECT_FALSE(std::filesystem::exists(setDir_ / "attachment.bin"));
    // alpha.bin is still missing.
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Warning});
}

TEST_F(FixNamesCommandTest, CancelledConfirmationRenamesNothing) {
    writeSet(threeFiles(), 1);
    std::filesystem::rename(setDir_ / "gamma.bin", setDir_ / "part.001");
    load();
    // Taken after part.001 got its name, so the comparison below expects the wrong name to remain.
    const auto namesBefore = directoryNames();
    view_.clearRecords();
    view_.renameAnswers.push_back(false);
    controller_.fixNamesCommand();
    EXPECT_EQ(view_.renameConfirmations.size(), 1u);
    // A refusal ends with a message and no sound, the reverse of a run that finds nothing to
    // rename.
    EXPECT_EQ(view_.messageTexts(), std::vector<std::string>{"Operation cancelled"});
    EXPECT_TRUE(view_.sounds.empty());
    EXPECT_EQ(directoryNames(), namesBefore);
    EXPECT_FALSE(controller_.busy());
}

TEST_F(FixNamesCommandTest, QuietModeSilencesOnlyTheSounds) {
    // Through Repair with fixBeforeRepair: nothing to rename ends silently,
    // and the engine runs right after.
    writeSet(threeFiles(), 1);
    std::filesystem::remove(setDir_ / "beta.bin");
    load();
    // The option is set after the load, so only the Repair below runs under it.
    setOption(options::fixBeforeRepair, 1);
    view_.clearRecords();
    controller_.repairCommand();
    // beta.bin is missing, but no other file holds its content, so there is no rename to confirm
    // before the engine rebuilds it.
    EXPECT_TRUE(view_.renameConfirmations.empty());
    EXPECT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
    // One sound only: the Check after a successful recovery.
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_TRUE(allDataValid());
}

} // namespace
} // namespace vorlan::testing
