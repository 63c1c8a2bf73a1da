// SPDX-License-Identifier: MIT
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "controller_fixture.h"

namespace vorlan::testing {
namespace {

// Exercises the menu that belongs to a single data file or volume: its layout, which items are
// usable, and what each command does to the file and its entry. Tests write a set, load it, open a
// menu by list and index, then run a command. The command names no file, so it acts on the one
// whose menu was opened last, and that choice outlasts a command. The view answers from queues
// filled beforehand and records what it was shown.
class FileActionsTest : public ControllerTest {
protected:
    // The enabled state of each command of a menu, by command.
    static std::map<FileMenuCommand, bool> enabledByCommand(const std::vector<FileMenuItem>& menu) {
        std::map<FileMenuCommand, bool> states;
        for (const FileMenuItem& item : menu) {
            // Items without a command, such as the title, are skipped. Looking up a command the
            // menu lacks gives false, the same as a disabled item.
            if (item.command) states[*item.command] = item.enabled;
        }
        return states;
    }
};

TEST_F(FileActionsTest, DataMenuLayout) {
    writeSet(threeFiles(), 1);
    load();
    const auto menu = controller_.openFileMenu(FileMap::Data, 1);
    // Seven items with text plus three separators make ten. The assertion ends the test on a
    // shorter menu, because the lines below index up to 9.
    ASSERT_EQ(menu.size(), 10u);
    EXPECT_EQ(menu[0], (FileMenuItem{std::nullopt, "beta.bin", false, false}));
    EXPECT_TRUE(menu[1].separator);
    EXPECT_EQ(menu[2].text, "Check this file");
    EXPECT_EQ(menu[3].text, "Repair this file");
    EXPECT_EQ(menu[4].text, "Copy filename to clipboard");
    EXPECT_EQ(menu[5].text, "Open containing folder");
    EXPECT_TRUE(menu[6].separator);
    EXPECT_EQ(menu[7].text, "Delete this file");
    EXPECT_TRUE(menu[8].separator);
    EXPECT_EQ(menu[9].text, "Cancel");
    // An index one past the end gives an empty menu: the data files are 0 to 2, and one volume
    // makes set.par 0 and set.p01 1.
    EXPECT_TRUE(controller_.openFileMenu(FileMap::Data, 3).empty());
    EXPECT_TRUE(controller_.openFileMenu(FileMap::Parity, 2).empty());
    const auto parity = controller_.openFileMenu(FileMap::Parity, 1);
    // One item fewer than for a data file; it is missing from before Copy, which therefore moves
    // up from position 4 to 3.
    ASSERT_EQ(parity.size(), 9u);
    EXPECT_EQ(parity[0].text, "set.p01");
    EXPECT_EQ(parity[3].command, FileMenuCommand::CopyParityFileName);
    EXPECT_EQ(parity[4].command, FileMenuCommand::OpenParityFileFolder);
}

// "Open containing folder" hands the file's folder to the desktop (even for
// a missing file); when the desktop cannot, the person is told.
TEST_F(FileActionsTest, OpenContainingFolder) {
    writeSet(threeFiles(), 1);
    std::filesystem::remove(setDir_ / "alpha.bin");
    load();
    view_.clearRecords();
    controller_.openFileMenu(FileMap::Data, 0);
    controller_.runFileMenuCommand(FileMenuCommand::OpenDataFileFolder);
    controller_.openFileMenu(FileMap::Parity, 1);
    controller_.runFileMenuCommand(FileMenuCommand::OpenParityFileFolder);
    EXPECT_EQ(view_.openedFolders, (std::vector<std::string>{dir(), dir()}));
    EXPECT_TRUE(view_.messages.empty());
    view_.folderOpens = false;
    controller_.runFileMenuCommand(FileMenuCommand::OpenParityFileFolder);
    EXPECT_EQ(view_.messageTexts(), std::vector<std::string>{"Unable to open the folder " + dir()});
}

// Item states: Repair only for a damaged recoverable file while no more
// volumes are needed; Delete not for a Missing file.
TEST_F(FileActionsTest, DataItemStates) {
    std::vector<SetFile> files = threeFiles();
    files.push_back({"notes.txt", contentBytes(50, 8), false});
    writeSet(files, 1);
    std::filesystem::remove(setDir_ / "alpha.bin");
    std::filesystem::remove(setDir_ / "notes.txt");
    // Only alpha.bin counts against the volume: one file to rebuild, one volume, nothing more
    // needed, so its Repair is on.
    load();
    struct Expected {
        std::size_t index;
        bool repair, remove;
    };
    for (const Expected& e : {Expected{0, true, false},    // Missing, recoverable
                              Expected{1, false, true},    // Valid
                              Expected{3, false, false}}) {  // Missing, not recoverable
        auto states = enabledByCommand(controller_.openFileMenu(FileMap::Data, e.index));
        EXPECT_TRUE(states[FileMenuCommand::CheckDataFile]) << e.index;
        EXPECT_EQ(states[FileMenuCommand::RepairDataFile], e.repair) << e.index;
        EXPECT_TRUE(states[FileMenuCommand::CopyDataFileName]) << e.index;
        EXPECT_EQ(states[FileMenuCommand::DeleteDataFile], e.remove) << e.index;
        EXPECT_TRUE(states[FileMenuCommand::Cancel]) << e.index;
    }
    // Two damaged files and one volume: Need is 1, Repair is off everywhere.
    std::filesystem::remove(setDir_ / "beta.bin");
    // The load saw beta.bin as Valid, so a new check has to find the loss before the count can
    // change. notes.txt adds nothing to it: alpha.bin and beta.bin less one volume leave 1.
    controller_.checkCommand();
    EXPECT_EQ(controller_.countStatuses().need, 1u);
    EXPECT_FALSE(enabledByCommand(controller_.openFileMenu(FileMap::Data, 0))
                     [FileMenuCommand::RepairDataFile]);
}

TEST_F(FileActionsTest, WhileBusyOnlyCopyAndCancelAreUsable) {
    writeSet(threeFiles(), 1);
    load();
    std::filesystem::remove(setDir_ / "alpha.bin");
    std::map<FileMenuCommand, bool> states;
    bool opened = false;
    // The hook runs from inside Check all, which is how the test reaches the controller in the
    // middle of a command. The flag keeps it to one pass, since progress texts may go on arriving.
    view_.onProgressText = [&](const std::string&) {
        if (opened || !controller_.busy()) return;
        opened = true;
        states = enabledByCommand(controller_.openFileMenu(FileMap::Data, 0));
        // A command arriving anyway does nothing while busy.
        controller_.runFileMenuCommand(FileMenuCommand::DeleteDataFile);
    };
    controller_.checkAllCommand();
    // Without this stop, an empty map would satisfy the three false checks below even if the hook
    // had done nothing.
    ASSERT_TRUE(opened);
    EXPECT_FALSE(states[FileMenuCommand::CheckDataFile]);
    EXPECT_FALSE(states[FileMenuCommand::RepairDataFile]);
    EXPECT_FALSE(states[FileMenuCommand::DeleteDataFile]);
    EXPECT_TRUE(states[FileMenuCommand::CopyDataFileName]);
    EXPECT_TRUE(states[FileMenuCommand::Cancel]);
    // Delete asks before it acts, so no recorded question means the command was turned away before
    // that point.
    EXPECT_TRUE(view_.questions.empty());
}

TEST_F(FileActionsTest, CheckThisFile) {
    writeSet(threeFiles(), 1);
    // With no check on load the files start Unknown, so a Valid below can only come from the
    // single check.
    setOption(options::checkOnLoad, 0);
    load();
    controller_.openFileMenu(FileMap::Data, 2);
    controller_.runFileMenuCommand(FileMenuCommand::CheckDataFile);
    EXPECT_EQ(dataFile("gamma.bin").status, FileStatus::Valid);
    EXPECT_EQ(dataFile("alpha.bin").status, FileStatus::Unknown);
    controller_.openFileMenu(FileMap::Parity, 1);
    controller_.runFileMenuCommand(FileMenuCommand::CheckParityFile);
    EXPECT_EQ(parityFile("set.p01").status, FileStatus::Valid);
    EXPECT_FALSE(controller_.busy());
    EXPECT_TRUE(view_.sounds.empty());
}

TEST_F(FileActionsTest, CancelledSingleCheckLeavesTheFileUnknown) {
    writeSet(threeFiles(), 1);
    setOption(options::checkOnLoad, 0);
    load();
    bool pressed = false;
    // Stop is pressed at the first text that names gamma.bin, and only once, since a single answer
    // is queued for it.
    view_.onProgressText = [&](const std::string& text) {
        if (!pressed && text.find("gamma.bin") != std::string::npos) {
            pressed = true;
            controller_.stopCommand();
        }
    };
    // Stop asks for confirmation from within the running check, so the answer has to be queued
    // before the command starts.
    view_.yesNoAnswers.push_back(true);
    controller_.openFileMenu(FileMap::Data, 2);
    controller_.runFileMenuCommand(FileMenuCommand::CheckDataFile);
    EXPECT_EQ(dataFile("gamma.bin").status, FileStatus::Unknown);
    EXPECT_EQ(dataFile("gamma.bin").statusText, "Unknown - user cancelled during validation");
}

TEST_F(FileActionsTest, RepairThisFileRebuildsOnlyThatFile) {
    // Two volumes match the two files removed below, so Repair is usable for either; with one
    // volume, one more would be needed and the item would be off.
    writeSet(threeFiles(), 2);
    const Bytes beta = readBytes(setDir_ / "beta.bin");
    std::filesystem::remove(setDir_ / "alpha.bin");
    std::filesystem::remove(setDir_ / "beta.bin");
    load();
    view_.clearRecords();
    controller_.openFileMenu(FileMap::Data, 1);
    controller_.runFileMenuCommand(FileMenuCommand::RepairDataFile);
    EXPECT_EQ(readBytes(setDir_ / "beta.bin"), beta);
    EXPECT_FALSE(std::filesystem::exists(setDir_ / "alpha.bin"));
    EXPECT_EQ(dataFile("beta.bin").status, FileStatus::Valid);
    EXPECT_EQ(dataFile("alpha.bin").status, FileStatus::Missing);
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_NE(std::find(view_.progressTexts.begin(), view_.progressTexts.end(),
                        "Repairing data file..."),
              view_.progressTexts.end());
    EXPECT_FALSE(controller_.busy());
}

TEST_F(FileActionsTest, DeleteAsksAndMarksTheFileDeleted) {
    writeSet(threeFiles(), 1);
    load();
    controller_.openFileMenu(FileMap::Parity, 0);
    view_.yesNoAnswers.push_back(false);
    controller_.runFileMenuCommand(FileMenuCommand::DeleteParityFile);
    EXPECT_TRUE(std::filesystem::exists(setDir_ / "set.par"));
    view_.yesNoAnswers.push_back(true);
    // The refusal left both the file and the menu's choice in place, so the second run needs no
    // new menu.
    controller_.runFileMenuCommand(FileMenuCommand::DeleteParityFile);
    EXPECT_EQ(view_.questions,
              std::vector<std::string>(2, "Are you sure you wish to delete this file?\n\nset.par"));
    EXPECT_FALSE(std::filesystem::exists(setDir_ / "set.par"));
    EXPECT_EQ(parityFile("set.par").status, FileStatus::Missing);
    // The status is the same as for a file that was not found; only the text tells a deletion
    // apart.
    EXPECT_EQ(parityFile("set.par").statusText, "Deleted");
    EXPECT_EQ(paritySetOf(controller_).dataFiles.size(), 3u) << "the set stays loaded";
}

TEST_F(FileActionsTest, FailedDeleteKeepsTheStatus) {
    writeSet(threeFiles(), 1);
    load();
    std::filesystem::remove(setDir_ / "beta.bin");  // gone behind our back
    controller_.openFileMenu(FileMap::Data, 1);
    view_.yesNoAnswers.push_back(true);
    controller_.runFileMenuCommand(FileMenuCommand::DeleteDataFile);
    EXPECT_EQ(view_.messageTexts(),
              std::vector<std::string>{
                  "An error occurred while trying to delete the file...\n" + pathOf("beta.bin") +
                  ": No such file or directory"});
    // A delete that fails leaves the entry alone: the file is gone from the disk, yet the list
    // keeps the status of its last check.
    EXPECT_EQ(dataFile("beta.bin").status, FileStatus::Valid);
}

TEST_F(FileActionsTest, CopyNamesToTheClipboard) {
    writeSet(threeFiles(), 1);
    load();
    controller_.openFileMenu(FileMap::Data, 2);
    controller_.runFileMenuCommand(FileMenuCommand::CopyDataFileName);
    EXPECT_EQ(view_.clipboard, "gamma.bin");
    controller_.openFileMenu(FileMap::Parity, 1);
    controller_.runFileMenuCommand(FileMenuCommand::CopyParityFileName);
    EXPECT_EQ(view_.clipboard, "set.p01");
    view_.clipboardWorks = false;
    controller_.runFileMenuCommand(FileMenuCommand::CopyParityFileName);
    EXPECT_EQ(view_.messageTexts(), std::vector<std::string>{"Cannot open the Clipboard"});
    controller_.runFileMenuCommand(FileMenuCommand::Cancel);
    EXPECT_EQ(view_.messages.size(), 1u);
}

} // namespace
} // namespace vorlan::testing
