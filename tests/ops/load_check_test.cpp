// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "controller_fixture.h"

namespace vorlan::testing {
namespace {

const char* const kCancelled = "Operation cancelled";

class LoadCheckTest : public ControllerTest {};

TEST_F(LoadCheckTest, LoadShowsTheFileAndChecksByDefault) {
    writeSet(threeFiles(), 2);
    load();
    EXPECT_EQ(view_.initialDirectories, std::vector<std::string>{""});
    EXPECT_EQ(readLastDirectory(), dir());
    EXPECT_EQ(view_.parFileText.rfind("set.par (created by ", 0), 0u) << view_.parFileText;
    EXPECT_TRUE(allDataValid());
    EXPECT_EQ(parityFile("set.p02").status, FileStatus::Valid);
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_FALSE(controller_.busy());
    EXPECT_EQ(view_.busyLayouts.back(), false);
    EXPECT_TRUE(view_.buttons.check);
    EXPECT_FALSE(view_.buttons.repair);
}

TEST_F(LoadCheckTest, CancelledDialogChangesNothing) {
    view_.parFileChoices.push_back(std::nullopt);
    controller_.loadCommand();
    EXPECT_TRUE(view_.busyLayouts.empty());
    EXPECT_EQ(view_.parFileText, "No file loaded");
}

TEST_F(LoadCheckTest, FailedLoadShowsOneMessageAndKeepsTheField) {
    writeBytes(setDir_ / "broken.par", Bytes(50, 7));
    load("broken.par");
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].text.rfind("An error has occurred while trying to read the PAR file:", 0),
              0u);
    EXPECT_EQ(view_.parFileText, "No file loaded");
    EXPECT_TRUE(paritySetOf(controller_).dataFiles.empty());
    EXPECT_FALSE(controller_.busy());
    // The directory is remembered even when the load fails.
    EXPECT_EQ(readLastDirectory(), dir());
}

TEST_F(LoadCheckTest, RemembersValidFilesAcrossLoadsOnlyWhileTheyAreUnchanged) {
    writeSet(threeFiles(), 1);
    ageFiles(setDir_.path());
    load();
    view_.clearRecords();
    // Second load: everything comes back Valid from memory, nothing is read.
    load();
    EXPECT_TRUE(allDataValid());
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    for (const std::string& text : view_.progressTexts) {
        EXPECT_EQ(text.find("Validating"), std::string::npos) << text;
    }
    // A remembered file that vanished is Missing after the next load; one
    // changed in place (same size) or cut short is read again.
    std::filesystem::remove(setDir_ / "beta.bin");
    flipByte(setDir_ / "alpha.bin", 10);
    truncateFile(setDir_ / "gamma.bin", 19000);
    view_.clearRecords();
    load();
    EXPECT_EQ(dataFile("beta.bin").status, FileStatus::Missing);
    EXPECT_EQ(dataFile("alpha.bin").status, FileStatus::Corrupt);
    EXPECT_EQ(dataFile("gamma.bin").status, FileStatus::Error);
    EXPECT_EQ(parityFile("set.p01").status, FileStatus::Valid);
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Warning});
}

TEST_F(LoadCheckTest, AVolumeStatusStaysWithTheFileItWasReadFrom) {
    writeSet(threeFiles(), 2);
    load();
    ASSERT_EQ(parityFile("set.p01").status, FileStatus::Valid);
    ASSERT_EQ(parityFile("set.p02").status, FileStatus::Valid);
    // set.p01 gives way to a damaged set.P01, a name of its own here; set.p02
    // is damaged in place.
    Bytes damaged = readBytes(setDir_ / "set.p01");
    damaged[200] ^= 0xFF;
    std::filesystem::remove(setDir_ / "set.p01");
    writeBytes(setDir_ / "set.P01", damaged);
    flipByte(setDir_ / "set.p02", 200);
    controller_.checkCommand();
    EXPECT_EQ(parityFile("set.P01").status, FileStatus::Corrupt);
    EXPECT_EQ(parityFile("set.p02").status, FileStatus::Corrupt);
    EXPECT_EQ(view_.sounds.back(), CompletionSound::Warning);
}

TEST_F(LoadCheckTest, RepairRefusesAVolumeChangedSinceItsCheck) {
    writeSet(threeFiles(), 1);
    flipByte(setDir_ / "beta.bin", 10);
    const Bytes damagedBeta = readBytes(setDir_ / "beta.bin");
    load();
    ASSERT_EQ(dataFile("beta.bin").status, FileStatus::Corrupt);
    ASSERT_EQ(parityFile("set.p01").status, FileStatus::Valid);
    flipByte(setDir_ / "set.p01", 300);
    view_.clearRecords();
    controller_.repairCommand();
    ASSERT_FALSE(view_.messages.empty());
    EXPECT_NE(view_.messages.front().text.find("A file has changed since it was checked: set.p01"),
              std::string::npos)
        << view_.messages.front().text;
    EXPECT_EQ(readBytes(setDir_ / "beta.bin"), damagedBeta);
    EXPECT_FALSE(controller_.busy());
}

// FIFOs in a volume's or a data file's place never make a command wait for
// a writer: they are passed over or shown as Error, and never replaced.
TEST_F(LoadCheckTest, FifosInTheSetDirectoryNeverHang) {
    writeSet(threeFiles(), 2);
    std::filesystem::remove(setDir_ / "beta.bin");
    ASSERT_EQ(::mkfifo(pathOf("beta.bin").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(pathOf("set.p07").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(pathOf("stray").c_str(), 0600), 0);
    ::alarm(60);  // a hang fails the test instead of stalling the run
    load();
    EXPECT_EQ(dataFile("beta.bin").status, FileStatus::Error);
    EXPECT_EQ(dataFile("beta.bin").statusText, "Not a regular file");
    EXPECT_EQ(paritySetOf(controller_).parityFiles.size(), 3u);
    view_.clearRecords();
    controller_.fixNamesCommand();
    EXPECT_TRUE(view_.renameConfirmations.empty());
    view_.clearRecords();
    controller_.repairCommand();
    ::alarm(0);
    ASSERT_FALSE(view_.messages.empty());
    EXPECT_NE(view_.messages[0].text.find("beta.bin\nNot a regular file"), std::string::npos)
        << view_.messages[0].text;
    EXPECT_TRUE(std::filesystem::is_fifo(setDir_ / "beta.bin"));
}

// The follow-ups of Load, by setting.
struct FollowUpCase {
    const char* name;
    std::uint32_t checkOnLoad, repairAfterLoad, fixBeforeRepair;
    bool corruptBeta;
    std::vector<CompletionSound> sounds;
    std::vector<std::string> messagePrefixes;
    FileStatus betaAfter;
};

class LoadFollowUpTest : public LoadCheckTest,
                         public ::testing::WithParamInterface<FollowUpCase> {};

TEST_P(LoadFollowUpTest, RunsWhatTheSettingsAsk) {
    const FollowUpCase& c = GetParam();
    writeSet(threeFiles(), 2);
    const Bytes beta = readBytes(setDir_ / "beta.bin");
    if (c.corruptBeta) {
        Bytes damaged = beta;
        damaged[10] ^= 0xFF;
        writeBytes(setDir_ / "beta.bin", damaged);
    }
    setOption(options::checkOnLoad, c.checkOnLoad);
    setOption(options::repairAfterLoad, c.repairAfterLoad);
    setOption(options::fixBeforeRepair, c.fixBeforeRepair);
    load();
    EXPECT_EQ(view_.sounds, c.sounds);
    ASSERT_EQ(view_.messages.size(), c.messagePrefixes.size()) << ::testing::PrintToString(view_.messageTexts());
    for (std::size_t i = 0; i < c.messagePrefixes.size(); ++i) {
        EXPECT_NE(view_.messages[i].text.find(c.messagePrefixes[i]), std::string::npos)
            << view_.messages[i].text;
    }
    EXPECT_EQ(dataFile("beta.bin").status, c.betaAfter);
    if (c.betaAfter == FileStatus::Valid) {
        EXPECT_EQ(readBytes(setDir_ / "beta.bin"), beta);
    }
    EXPECT_TRUE(view_.renameConfirmations.empty());
    EXPECT_FALSE(controller_.busy());
    EXPECT_FALSE(controller_.quietMode());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LoadFollowUpTest,
    ::testing::Values(
        FollowUpCase{"NoCheck", 0, 0, 0, false, {}, {}, FileStatus::Unknown},
        FollowUpCase{"CheckFindsCorrupt", 1, 0, 0, true, {CompletionSound::Warning}, {},
                     FileStatus::Corrupt},
        // Check runs silently and Repair is not started when all is well.
        FollowUpCase{"RepairNotNeeded", 1, 1, 0, false, {}, {}, FileStatus::Valid},
        FollowUpCase{"RepairAfterSilentCheck", 0, 1, 0, true, {CompletionSound::Information},
                     {}, FileStatus::Valid},
        // Fix names checks first (quietly); the engine then has nothing to do
        // and says so: Repair runs because every file was Unknown right after
        // loading.
        FollowUpCase{"FixBeforeRepairAllValid", 1, 1, 1, false, {},
                     {"There are no files to recover"}, FileStatus::Valid},
        FollowUpCase{"FixBeforeRepairRepairs", 1, 1, 1, true, {CompletionSound::Information},
                     {}, FileStatus::Valid}),
    [](const ::testing::TestParamInfo<FollowUpCase>& param) { return param.param.name; });

TEST_F(LoadCheckTest, FixAfterCheckRunsFixNamesInPlaceOfCheck) {
    writeSet(threeFiles(), 1);
    std::filesystem::rename(setDir_ / "alpha.bin", setDir_ / "download.tmp");
    setOption(options::fixAfterCheck, 1);
    view_.renameAnswers.push_back(false);
    load();
    ASSERT_EQ(view_.renameConfirmations.size(), 1u);
    EXPECT_EQ(view_.renameConfirmations[0].currentNames, std::vector<std::string>{"download.tmp"});
    EXPECT_EQ(view_.renameConfirmations[0].newNames, std::vector<std::string>{"alpha.bin"});
    EXPECT_EQ(view_.messageTexts(), std::vector<std::string>{kCancelled});
    EXPECT_TRUE(std::filesystem::exists(setDir_ / "download.tmp"));
}

TEST_F(LoadCheckTest, CheckWithoutDataFilesSaysSo) {
    controller_.checkCommand();
    EXPECT_EQ(view_.messageTexts(), std::vector<std::string>{"No files to check"});
    EXPECT_TRUE(view_.busyLayouts.empty());
}

// Stop once the files are being validated: each file ends either with its
// result (done before the Stop), or Unknown with the cancel text (cut off
// while read), or as it was; Check says it was cancelled.
TEST_F(LoadCheckTest, StopDuringTheCheckPass) {
    writeSet(threeFiles(), 1);
    setOption(options::checkOnLoad, 0);
    load();
    bool pressed = false;
    view_.onProgressText = [&](const std::string& text) {
        if (!pressed && text.find("Validating") != std::string::npos) {
            pressed = true;
            controller_.stopCommand();
        }
    };
    view_.yesNoAnswers.push_back(true);
    controller_.checkCommand();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(view_.questions, std::vector<std::string>{"Are you sure you wish to cancel?"});
    EXPECT_EQ(view_.messageTexts(), std::vector<std::string>{kCancelled});
    EXPECT_TRUE(view_.sounds.empty());
    for (const DataFile& file : paritySetOf(controller_).dataFiles) {
        EXPECT_TRUE(file.status == FileStatus::Valid || file.statusText == "Unknown" ||
                    file.statusText == "Unknown - user cancelled during validation")
            << file.name << ": " << file.statusText;
    }
    EXPECT_FALSE(controller_.busy());
    EXPECT_FALSE(controller_.progress().stopRequested());
}

TEST_F(LoadCheckTest, DeclinedStopLetsTheCheckFinish) {
    writeSet(threeFiles(), 1);
    setOption(options::checkOnLoad, 0);
    load();
    bool pressed = false;
    view_.onProgressText = [&](const std::string& text) {
        if (!pressed && text.find("Validating") != std::string::npos) {
            pressed = true;
            controller_.stopCommand();
        }
    };
    view_.yesNoAnswers.push_back(false);
    controller_.checkCommand();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(view_.questions, std::vector<std::string>{"Are you sure you wish to cancel?"});
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_TRUE(allDataValid());
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
}

TEST_F(LoadCheckTest, CheckAllValidatesTheLoadedParFileAgain) {
    writeSet(threeFiles(), 1);
    load();
    // Held open for writing elsewhere, the unchanged index file cannot be
    // read: Check trusts its Valid state without reading it, Check all reads
    // it again and finds it busy.
    {
        const int writer = ::open((setDir_ / "set.par").c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        view_.clearRecords();
        controller_.checkCommand();
        EXPECT_EQ(parityFile("set.par").status, FileStatus::Valid);
        view_.clearRecords();
        controller_.checkAllCommand();
        EXPECT_EQ(parityFile("set.par").status, FileStatus::Error);
        EXPECT_EQ(parityFile("set.par").statusText,
                  "Unable to read the file: another process has the file open for writing");
        ::close(writer);
    }
    view_.clearRecords();
    controller_.checkAllCommand();
    EXPECT_EQ(parityFile("set.par").status, FileStatus::Valid);
    // Damaged after its check, it is read again by Check too.
    Bytes index = readBytes(setDir_ / "set.par");
    index[0x10] ^= 0xFF;  // its control hash
    writeBytes(setDir_ / "set.par", index);
    view_.clearRecords();
    controller_.checkCommand();
    EXPECT_NE(parityFile("set.par").status, FileStatus::Valid);
    EXPECT_TRUE(allDataValid());
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Warning});
}

TEST_F(LoadCheckTest, DropLoadsTheFirstFileAndIsRefusedWhileBusy) {
    writeSet(threeFiles(), 1);
    controller_.dropFiles({pathOf("set.par"), pathOf("alpha.bin"), pathOf("beta.bin")});
    EXPECT_TRUE(allDataValid());
    EXPECT_EQ(view_.parFileText.rfind("set.par", 0), 0u);

    // A drop arriving while Check all runs is refused and changes nothing.
    bool dropped = false;
    view_.onProgressText = [&](const std::string&) {
        if (dropped || !controller_.busy()) return;
        dropped = true;
        controller_.dropFiles({pathOf("other.par")});
    };
    view_.clearRecords();
    controller_.checkAllCommand();
    EXPECT_EQ(view_.messageTexts(),
              std::vector<std::string>{
                  "Please stop the current process before trying to load a new file"});
    EXPECT_TRUE(controller_.commandLineFile().empty());
    EXPECT_TRUE(allDataValid());
}

// Data files dropped start a new set in the Create dialog; the loaded set
// stays loaded when the person cancels there. Files that are neither PAR
// files nor data to protect are named with the reason and change nothing.
TEST_F(LoadCheckTest, DroppedDataFilesOpenCreateAndKeepTheSet) {
    writeSet(threeFiles(), 1);
    controller_.dropFiles({pathOf("set.par")});
    const std::string shown = view_.parFileText;
    writeBytes(setDir_ / "new.bin", contentBytes(700, 7));
    writeBytes(setDir_ / "empty.bin", {});
    ASSERT_EQ(::mkfifo(pathOf("pipe").c_str(), 0600), 0);

    view_.clearRecords();
    view_.createRequests.push_back(std::nullopt);
    controller_.dropFiles({pathOf("new.bin"), pathOf("empty.bin"), pathOf("pipe"), pathOf("set.p01")});
    EXPECT_EQ(view_.createDialogs, 1);
    EXPECT_EQ(view_.createDialogPaths, std::vector<std::string>{pathOf("new.bin")});
    EXPECT_EQ(view_.messageTexts(),
              std::vector<std::string>{
                  "Some files dropped were left out of the new set.\n\n"
                  "empty.bin: it is empty\n"
                  "pipe: it is not a regular file\n"
                  "set.p01: it is a PAR file: drop it on its own to load its set"});
    EXPECT_EQ(view_.parFileText, shown);
    EXPECT_TRUE(controller_.setLoaded());
    EXPECT_TRUE(allDataValid());

    view_.clearRecords();
    controller_.dropFiles({pathOf("empty.bin")});
    EXPECT_EQ(view_.createDialogs, 1);
    EXPECT_EQ(view_.messageTexts(),
              std::vector<std::string>{"Nothing was loaded or added from the files dropped; the "
                                       "loaded set is unchanged.\n\nempty.bin: it is empty"});
    EXPECT_EQ(view_.parFileText, shown);
    EXPECT_TRUE(allDataValid());
}

// A folder dropped stands for the set in it: one set loads, several open
// the chooser there, none says so.
TEST_F(LoadCheckTest, AFolderDroppedLoadsItsSet) {
    const std::filesystem::path empty = setDir_ / "empty";
    std::filesystem::create_directory(empty);
    controller_.dropFiles({empty.string()});
    EXPECT_EQ(view_.messageTexts(), std::vector<std::string>{"No PAR file in " + empty.string()});
    EXPECT_EQ(view_.parFileText, "No file loaded");

    writeSet(threeFiles(), 1);
    view_.clearRecords();
    controller_.dropFiles({dir()});
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(view_.parFileText.rfind("set.par (created by ", 0), 0u) << view_.parFileText;
    EXPECT_TRUE(allDataValid());

    std::filesystem::copy_file(setDir_ / "set.par", setDir_ / "other.par");
    Bytes other = readBytes(setDir_ / "other.par");
    other[0x20] ^= 1;  // another set hash: another set
    writeBytes(setDir_ / "other.par", other);
    view_.parFileChoices.push_back(std::nullopt);
    controller_.dropFiles({dir()});
    EXPECT_EQ(view_.initialDirectories.back(), dir());
}

// A PAR file whose list names a path outside its directory is refused as a
// whole: no command can then write, rename or delete through that name.
TEST_F(LoadCheckTest, SetNamingAPathOutsideItsDirectoryIsRefused) {
    std::filesystem::create_directory(setDir_ / "inner");
    const Bytes victim = contentBytes(700, 11);
    writeBytes(setDir_ / "outside.bin", victim);
    {
        std::vector<DataFile> dataFiles(1);
        dataFiles[0].name = "abcoutside.bin";
        dataFiles[0].directory = dir() + "/inner";
        dataFiles[0].fileSize = 700;
        writeBytes(setDir_ / "inner" / "abcoutside.bin", contentBytes(700, 12));
        std::vector<ParityFile> parityFiles(2);
        for (std::uint32_t volume = 0; volume < 2; ++volume) {
            parityFiles[volume].volumeNumber = volume;
            parityFiles[volume].directory = dir() + "/inner";
            parityFiles[volume].name = volumeFileName("set", volume);
        }
        Md5Digest setHash{};
        ASSERT_TRUE(createParity(setHash, parityFiles, dataFiles, nullptr, nullptr, view_));
    }
    std::filesystem::remove(setDir_ / "inner" / "abcoutside.bin");
    // Rename the entry to "../outside.bin" (same length in UTF-16) and make
    // the file's control hash match again, as a hostile poster would.
    for (const char* name : {"set.par", "set.p01"}) {
        const auto path = setDir_ / "inner" / name;
        Bytes bytes = readBytes(path);
        const Bytes from{'a', 0, 'b', 0, 'c', 0};
        const Bytes to{'.', 0, '.', 0, '/', 0};
        auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
        ASSERT_NE(at, bytes.end());
        std::copy(to.begin(), to.end(), at);
        Md5Hasher hasher;
        hasher.updateBytes(bytes.data() + 0x20, bytes.size() - 0x20);
        std::copy_n(hasher.digest(), 16, bytes.begin() + 0x10);
        writeBytes(path, bytes);
    }
    view_.clearRecords();
    view_.parFileChoices.push_back(dir() + "/inner/set.p01");
    controller_.loadCommand();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_TRUE(paritySetOf(controller_).dataFiles.empty());
    EXPECT_FALSE(view_.buttons.repair);
    EXPECT_EQ(readBytes(setDir_ / "outside.bin"), victim);
}

TEST_F(LoadCheckTest, RelativeCommandLinePathLeavesLastDirectoryEmpty) {
    writeSet(threeFiles(), 1);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(setDir_.path());
    ScriptedView view;
    SetController controller(view, "set.par");
    controller.loadCommand();
    std::filesystem::current_path(previous);
    EXPECT_EQ(readLastDirectory(), "");
    EXPECT_TRUE(controller.commandLineFile().empty());
    EXPECT_EQ(paritySetOf(controller).directory, std::filesystem::canonical(setDir_.path()).string());
    EXPECT_EQ(view.sounds, std::vector<CompletionSound>{CompletionSound::Information});
}

} // namespace
} // namespace vorlan::testing
