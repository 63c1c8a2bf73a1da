#include <filesystem>
#include <string>

#include "controller_fixture.h"

namespace vorlan::testing {
namespace {

class FixNamesCommandTest : public ControllerTest {
protected:
    std::vector<std::string> directoryNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(setDir_.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FixNamesCommandTest, AllValidEndsWithTheSoundAndNoDialog) {
    writeSet(threeFiles(), 1);
    load();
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
    EXPECT_EQ(dataFile("first.bin").status, FileStatus::Misnamed);
    const auto namesBefore = directoryNames();
    view_.clearRecords();
    view_.renameAnswers.push_back(true);
    controller_.fixNamesCommand();
    ASSERT_EQ(view_.renameConfirmations.size(), 1u);
    const auto& shown = view_.renameConfirmations[0];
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

TEST_F(FixNamesCommandTest, VolumeUnderAnUnrelatedNameGetsItsVolumeName) {
    writeSet(threeFiles(), 2);
    std::filesystem::rename(setDir_ / "set.p02", setDir_ / "attachment.bin");
    // Something must be amiss for Fix names to search at all.
    std::filesystem::remove(setDir_ / "alpha.bin");
    load();
    view_.clearRecords();
    view_.renameAnswers.push_back(true);
    controller_.fixNamesCommand();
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
    const auto namesBefore = directoryNames();
    view_.clearRecords();
    view_.renameAnswers.push_back(false);
    controller_.fixNamesCommand();
    EXPECT_EQ(view_.renameConfirmations.size(), 1u);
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
    setOption(options::fixBeforeRepair, 1);
    view_.clearRecords();
    controller_.repairCommand();
    EXPECT_TRUE(view_.renameConfirmations.empty());
    EXPECT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
    // One sound only: the Check after a successful recovery.
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_TRUE(allDataValid());
}

} // namespace
} // namespace vorlan::testing
