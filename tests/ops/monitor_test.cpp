// SPDX-License-Identifier: MIT
#include <chrono>
#include <filesystem>
#include <string>

#include "controller_fixture.h"

namespace vorlan::testing {
namespace {

using std::chrono::milliseconds;

const char* const kRepairOffer =
    "The download monitor has determined that your download\n"
    "can be completed by using parity archives to recover\n"
    "the remaining files. Would you like to recover them now?";

class MonitorTest : public ControllerTest {
protected:
    // Files of 100 bytes each, as in the examples of the bar's arithmetic.
    void writeHundreds(int count, std::uint32_t volumes) {
        std::vector<SetFile> files;
        for (int i = 0; i < count; ++i) {
            files.push_back({"file" + std::to_string(i) + ".bin",
                             contentBytes(100, static_cast<std::uint32_t>(i + 1))});
        }
        writeSet(files, volumes);
        setOption(options::checkOnLoad, 0);
    }
    void halfDownload(const std::string& name) {
        Bytes content = readBytes(setDir_ / name);
        content.resize(50);
        writeBytes(setDir_ / name, content);
    }
    void start() {
        load();
        view_.clearRecords();
        controller_.startMonitorCommand();
        EXPECT_TRUE(controller_.busy());
        EXPECT_TRUE(controller_.monitorActive());
        EXPECT_TRUE(view_.monitorBarVisible);
        EXPECT_EQ(view_.monitorTimer, milliseconds(0));
    }
    // Fires the timer while it comes back at once; returns the ticks run.
    int runImmediateTicks() {
        int ticks = 0;
        while (view_.monitorTimer == milliseconds(0) && ticks < 50) {
            view_.takeMonitorTimer();
            controller_.monitorTick();
            ++ticks;
        }
        return ticks;
    }
    void expectStopped() {
        EXPECT_FALSE(controller_.monitorActive());
        EXPECT_FALSE(controller_.busy());
        EXPECT_FALSE(view_.monitorBarVisible);
        EXPECT_FALSE(view_.monitorTimer.has_value());
    }
    void expectLastBar(double usable, double received) {
        ASSERT_FALSE(view_.monitorProgress.empty());
        EXPECT_FLOAT_EQ(view_.monitorProgress.back().first, static_cast<float>(usable));
        EXPECT_FLOAT_EQ(view_.monitorProgress.back().second, static_cast<float>(received));
    }
};

TEST_F(MonitorTest, CompleteSetStopsAtTheFirstTickWithTheSound) {
    writeHundreds(2, 1);
    setOption(options::checkOnLoad, 1);
    start();
    view_.takeMonitorTimer();
    controller_.monitorTick();
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_TRUE(view_.questions.empty());
    expectStopped();
}

// Loaded without a check, an intact set is read one file per tick. Valid
// files and volumes reach the count before the last files are read; the
// watch still ends as complete, not with an offer to repair.
TEST_F(MonitorTest, IntactSetEndsCompleteOnceEveryFileIsRead) {
    writeHundreds(4, 2);
    start();
    runImmediateTicks();
    EXPECT_TRUE(view_.questions.empty()) << ::testing::PrintToString(view_.questions);
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_TRUE(allDataValid());
    expectStopped();
}

TEST_F(MonitorTest, SetWithoutRecoverableFilesIsCompleteAtOnce) {
    writeSet({{"notes.txt", contentBytes(100, 5), false}}, 0);
    std::filesystem::remove(setDir_ / "notes.txt");
    start();
    view_.takeMonitorTimer();
    controller_.monitorTick();
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    expectStopped();
}

// 100 bytes Valid, 100 bytes of which 50 arrived, no volumes: 0.5 and 0.75.
TEST_F(MonitorTest, HalfDownloadedFileCountsAsReceivedOnly) {
    writeHundreds(2, 0);
    halfDownload("file1.bin");
    start();
    EXPECT_EQ(runImmediateTicks(), 2);
    EXPECT_EQ(dataFile("file0.bin").status, FileStatus::Valid);
    EXPECT_EQ(dataFile("file1.bin").status, FileStatus::Error);
    expectLastBar(0.5, 0.75);
    EXPECT_EQ(view_.monitorTimer, milliseconds(10000));
    EXPECT_TRUE(controller_.monitorActive());
    EXPECT_TRUE(view_.sounds.empty());
    // While it waits the band says so, not the last file it read.
    ASSERT_FALSE(view_.progressTexts.empty());
    EXPECT_EQ(view_.progressTexts.back().rfind("Waiting for the download -- looking again at ", 0), 0u)
        << view_.progressTexts.back();
}

// The same with one valid volume: 1 + 1 >= 2, so the tick offers the repair.
TEST_F(MonitorTest, ArrivingFileDoesNotDelayTheOffer) {
    writeHundreds(2, 1);
    halfDownload("file1.bin");
    start();
    view_.yesNoAnswers.push_back(false);
    runImmediateTicks();
    EXPECT_EQ(view_.questions, std::vector<std::string>{kRepairOffer});
    expectStopped();
    // No: the monitor just stops, nothing is rebuilt.
    EXPECT_EQ(readBytes(setDir_ / "file1.bin").size(), 50u);
}

// Valid, 50 of 100 bytes (Error), Missing, and one valid volume: the volume
// covers the Missing file and adds nothing more.
TEST_F(MonitorTest, VolumeCoversTheMissingFile) {
    writeHundreds(3, 1);
    halfDownload("file1.bin");
    std::filesystem::remove(setDir_ / "file2.bin");
    start();
    runImmediateTicks();
    EXPECT_EQ(dataFile("file2.bin").status, FileStatus::Missing);
    expectLastBar(200.0 / 300.0, 250.0 / 300.0);
    EXPECT_TRUE(view_.questions.empty());
    EXPECT_TRUE(controller_.monitorActive());
}

// Two Corrupt files and one valid volume: the volume covers the first.
TEST_F(MonitorTest, VolumeCoversTheFirstCorruptFileOnly) {
    writeHundreds(3, 1);
    for (const char* name : {"file1.bin", "file2.bin"}) {
        Bytes content = readBytes(setDir_ / name);
        content[0] ^= 0xFF;
        writeBytes(setDir_ / name, content);
    }
    start();
    runImmediateTicks();
    EXPECT_EQ(dataFile("file1.bin").status, FileStatus::Corrupt);
    EXPECT_EQ(dataFile("file2.bin").status, FileStatus::Corrupt);
    expectLastBar(200.0 / 300.0, 300.0 / 300.0);
}

// A volume that is not Valid adds its length on disk to the light part only.
TEST_F(MonitorTest, DamagedVolumeAddsItsLengthToTheLightPartOnly) {
    writeHundreds(2, 1);
    std::filesystem::remove(setDir_ / "file1.bin");
    Bytes volume = readBytes(setDir_ / "set.p01");
    volume.back() ^= 0xFF;
    writeBytes(setDir_ / "set.p01", volume);
    start();
    runImmediateTicks();
    EXPECT_NE(parityFile("set.p01").status, FileStatus::Valid);
    expectLastBar(100.0 / 200.0, (100.0 + static_cast<double>(volume.size())) / 200.0);
}

TEST_F(MonitorTest, AcceptedOfferStopsAndRepairs) {
    writeHundreds(3, 2);
    const Bytes file1 = readBytes(setDir_ / "file1.bin");
    std::filesystem::remove(setDir_ / "file1.bin");
    std::filesystem::remove(setDir_ / "file2.bin");
    start();
    view_.yesNoAnswers.push_back(true);
    runImmediateTicks();
    EXPECT_EQ(view_.questions, std::vector<std::string>{kRepairOffer});
    expectStopped();
    EXPECT_EQ(readBytes(setDir_ / "file1.bin"), file1);
    EXPECT_TRUE(allDataValid());
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
}

TEST_F(MonitorTest, MisnamedFileStopsTheMonitor) {
    writeHundreds(3, 0);
    writeBytes(setDir_ / "file2.bin", readBytes(setDir_ / "file0.bin"));
    std::filesystem::remove(setDir_ / "file1.bin");
    start();
    runImmediateTicks();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].text.rfind(
                  "The download monitor has found at least one misnamed file\nin the dataset.", 0),
              0u);
    EXPECT_EQ(dataFile("file2.bin").status, FileStatus::Misnamed);
    expectStopped();
}

TEST_F(MonitorTest, StopWhileWaitingAsksAtOnceAndNoGoesOn) {
    writeHundreds(2, 0);
    halfDownload("file1.bin");
    setOption(options::downloadMonitorInterval, 3);
    start();
    runImmediateTicks();
    ASSERT_EQ(view_.monitorTimer, milliseconds(3000));

    controller_.stopCommand();
    EXPECT_FALSE(view_.stopEnabled);
    EXPECT_EQ(view_.monitorTimer, milliseconds(0)) << "the stop is handled at once";
    view_.yesNoAnswers.push_back(false);
    runImmediateTicks();
    EXPECT_EQ(view_.questions, std::vector<std::string>{"Are you sure you wish to cancel?"});
    EXPECT_TRUE(view_.stopEnabled);
    EXPECT_TRUE(controller_.monitorActive());
    EXPECT_EQ(view_.monitorTimer, milliseconds(3000));

    controller_.stopCommand();
    view_.yesNoAnswers.push_back(true);
    runImmediateTicks();
    expectStopped();
    EXPECT_TRUE(view_.sounds.empty());
}

TEST_F(MonitorTest, StatesAreSavedAfterEachNormalTick) {
    writeHundreds(2, 0);
    halfDownload("file1.bin");
    ageFiles(setDir_.path());
    start();
    runImmediateTicks();
    controller_.stopCommand();
    view_.yesNoAnswers.push_back(true);
    runImmediateTicks();
    // A fresh controller loading the set gets the monitor's findings back.
    ScriptedView view;
    SetController controller(view, pathOf("set.par"));
    controller.loadCommand();
    EXPECT_EQ(paritySetOf(controller).dataFiles.at(0).status, FileStatus::Valid);
    EXPECT_EQ(paritySetOf(controller).dataFiles.at(1).status, FileStatus::Error);
}

TEST_F(MonitorTest, CloseIsRefusedWhileMonitoring) {
    writeHundreds(2, 0);
    halfDownload("file1.bin");
    start();
    EXPECT_FALSE(controller_.closeCommand());
    EXPECT_EQ(view_.messageTexts(),
              std::vector<std::string>{
                  "Please cancel your current operation before attempting to close"});
    EXPECT_TRUE(controller_.monitorActive());
}

} // namespace
} // namespace vorlan::testing
