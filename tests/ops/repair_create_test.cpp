#include <algorithm>
#include <filesystem>
#include <string>

#include "controller_fixture.h"

namespace vorlan::testing {
namespace {

class RepairTest : public ControllerTest {};

TEST_F(RepairTest, RebuildsDamagedFilesAndChecksAgain) {
    writeSet(threeFiles(), 2);
    const Bytes alpha = readBytes(setDir_ / "alpha.bin");
    const Bytes gamma = readBytes(setDir_ / "gamma.bin");
    std::filesystem::remove(setDir_ / "alpha.bin");
    Bytes damaged = gamma;
    damaged[19999] ^= 1;
    writeBytes(setDir_ / "gamma.bin", damaged);
    load();
    ASSERT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Warning});
    EXPECT_TRUE(view_.buttons.repair);
    EXPECT_FALSE(view_.buttons.downloadMonitor);
    view_.clearRecords();

    controller_.repairCommand();
    EXPECT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
    EXPECT_EQ(readBytes(setDir_ / "alpha.bin"), alpha);
    EXPECT_EQ(readBytes(setDir_ / "gamma.bin"), gamma);
    EXPECT_TRUE(allDataValid());
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_TRUE(view_.renameConfirmations.empty());
    EXPECT_FALSE(controller_.busy());
}

// The engine refuses (too few volumes): exactly its one message, no Check,
// no sound, and the window is idle again.
TEST_F(RepairTest, RefusedByTheEngine) {
    writeSet(threeFiles(), 1);
    std::filesystem::remove(setDir_ / "alpha.bin");
    std::filesystem::remove(setDir_ / "beta.bin");
    load();
    view_.clearRecords();
    const int refreshesBefore = view_.mapRefreshes;
    controller_.repairCommand();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_NE(view_.messages[0].text.find("You do not have enough parity files to recover the set"),
              std::string::npos)
        << view_.messages[0].text;
    EXPECT_TRUE(view_.sounds.empty());
    for (const std::string& text : view_.progressTexts) {
        EXPECT_EQ(text.find("Scanning"), std::string::npos) << "a check ran: " << text;
    }
    EXPECT_EQ(view_.mapRefreshes, refreshesBefore);
    EXPECT_FALSE(controller_.busy());
    EXPECT_EQ(view_.busyLayouts, (std::vector<bool>{true, false}));
}

// Right after a load without a check every file is Unknown: Repair reads
// them first instead of letting the engine refuse an unchecked set.
TEST_F(RepairTest, ChecksTheUnknownFilesBeforeRebuilding) {
    writeSet(threeFiles(), 2);
    const Bytes alpha = readBytes(setDir_ / "alpha.bin");
    std::filesystem::remove(setDir_ / "alpha.bin");
    setOption(options::checkOnLoad, 0);
    load();
    ASSERT_TRUE(controller_.hasUncheckedFiles());
    view_.clearRecords();

    controller_.repairCommand();
    EXPECT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
    EXPECT_EQ(readBytes(setDir_ / "alpha.bin"), alpha);
    EXPECT_TRUE(allDataValid());
    EXPECT_FALSE(controller_.hasUncheckedFiles());
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
}

TEST_F(RepairTest, FixBeforeRepairWithCancelledRenamesStillRepairs) {
    writeSet(threeFiles(), 2);
    const Bytes beta = readBytes(setDir_ / "beta.bin");
    std::filesystem::rename(setDir_ / "alpha.bin", setDir_ / "renamed.dat");
    std::filesystem::remove(setDir_ / "beta.bin");
    load();
    setOption(options::fixBeforeRepair, 1);
    view_.clearRecords();
    view_.renameAnswers.push_back(false);
    controller_.repairCommand();
    ASSERT_EQ(view_.renameConfirmations.size(), 1u);
    EXPECT_EQ(view_.messageTexts(), std::vector<std::string>{"Operation cancelled"});
    // Recovery ran anyway and rebuilt both missing files.
    EXPECT_EQ(readBytes(setDir_ / "beta.bin"), beta);
    EXPECT_TRUE(std::filesystem::exists(setDir_ / "alpha.bin"));
    EXPECT_TRUE(allDataValid());
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
}

class CreateTest : public ControllerTest {
protected:
    CreateRequest requestFor(const std::vector<SetFile>& files, std::uint32_t volumes,
                             const std::string& elsewhere = {}) {
        CreateRequest request;
        for (const SetFile& file : files) {
            const std::string path =
                file.name == elsewhere ? (otherDir_ / file.name).string() : pathOf(file.name);
            writeBytes(path, file.content);
            (file.recoverable ? request.recoverableFiles : request.nonRecoverableFiles)
                .push_back(path);
        }
        request.baseFileName = "made";
        request.outputDirectory = dir();
        request.volumeCount = volumes;
        return request;
    }

    TempDirectory otherDir_;
};

const char* const kElsewhereWarning =
    "In the preferences, you've requested that parity archives should be loaded\n"
    "after creation.\n"
    "\n"
    "However, not all of the data files are in the same directory as your new\n"
    "parity archive. Because of this, your archive may appear incomplete.\n"
    "\n"
    "The archive should be properly tested (by moving all data and parity files\n"
    "into the same directory) before it is considered trustworthy.";

TEST_F(CreateTest, LoadsTheNewSetWithEveryFileValid) {
    std::vector<SetFile> files = threeFiles();
    files.insert(files.begin() + 1, SetFile{"readme.txt", contentBytes(300, 9), false});
    view_.createRequests.push_back(requestFor(files, 2));
    controller_.createCommand();
    EXPECT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
    for (const char* name : {"made.par", "made.p01", "made.p02"}) {
        EXPECT_TRUE(std::filesystem::exists(setDir_ / name)) << name;
    }
    EXPECT_EQ(view_.parFileText.rfind("made.par (created by ", 0), 0u);
    const auto& loaded = controller_.paritySet().dataFiles;
    ASSERT_EQ(loaded.size(), 4u);
    // Non-recoverable files come first, whatever the dialog's order.
    EXPECT_EQ(loaded[0].name, "readme.txt");
    EXPECT_FALSE(loaded[0].recoverable);
    EXPECT_TRUE(allDataValid());
    for (const DataFile& file : loaded) EXPECT_EQ(file.statusText, "Valid");
    // Remembered as Valid: Load's check finds nothing to read.
    const auto loading =
        std::find(view_.progressTexts.begin(), view_.progressTexts.end(), "Loading...");
    ASSERT_NE(loading, view_.progressTexts.end());
    for (auto text = loading; text != view_.progressTexts.end(); ++text) {
        EXPECT_EQ(text->find("Validating"), std::string::npos) << *text;
    }
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_FALSE(controller_.busy());
}

TEST_F(CreateTest, WithoutLoadAfterCreateTheOldSetStays) {
    writeSet(threeFiles(), 1);
    load();
    const std::string shown = view_.parFileText;
    setOption(options::loadAfterCreate, 0);
    view_.clearRecords();
    view_.createRequests.push_back(requestFor({{"one.bin", contentBytes(500, 4)}}, 0));
    controller_.createCommand();
    EXPECT_TRUE(std::filesystem::exists(setDir_ / "made.par"));
    EXPECT_FALSE(std::filesystem::exists(setDir_ / "made.p01"));
    EXPECT_EQ(view_.parFileText, shown);
    EXPECT_EQ(controller_.paritySet().baseName, "set");
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_TRUE(view_.messages.empty());
}

TEST_F(CreateTest, DataFileElsewhereWarnsOnceAndStillLoads) {
    view_.createRequests.push_back(requestFor(threeFiles(), 1, "beta.bin"));
    controller_.createCommand();
    EXPECT_EQ(view_.messageTexts(), std::vector<std::string>{kElsewhereWarning});
    EXPECT_EQ(controller_.paritySet().baseName, "made");
    // Loaded from the output directory, the data file elsewhere is Missing.
    EXPECT_EQ(dataFile("beta.bin").status, FileStatus::Missing);
    EXPECT_EQ(dataFile("alpha.bin").status, FileStatus::Valid);
}

TEST_F(CreateTest, CancelledDialogDoesNothing) {
    view_.createRequests.push_back(std::nullopt);
    controller_.createCommand();
    EXPECT_TRUE(view_.busyLayouts.empty());
    EXPECT_TRUE(view_.sounds.empty());
}

TEST_F(CreateTest, EngineFailureShowsOnlyItsMessage) {
    // More volumes than recoverable files.
    view_.createRequests.push_back(requestFor({{"one.bin", contentBytes(500, 4)}}, 3));
    controller_.createCommand();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_NE(view_.messages[0].text.find(
                  "Cannot create more parity files than recoverable data files"),
              std::string::npos);
    EXPECT_TRUE(view_.sounds.empty());
    EXPECT_FALSE(controller_.busy());
    EXPECT_FALSE(std::filesystem::exists(setDir_ / "made.par"));
}

TEST_F(CreateTest, BaseNameWithADirectoryIsRefused) {
    CreateRequest request = requestFor({{"one.bin", contentBytes(500, 4)}}, 0);
    request.baseFileName = "../escaped";
    view_.createRequests.push_back(request);
    controller_.createCommand();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(setDir_.path().parent_path() / "escaped.par"));
    EXPECT_FALSE(controller_.busy());
}

} // namespace
} // namespace vorlan::testing
