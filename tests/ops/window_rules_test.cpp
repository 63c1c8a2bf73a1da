// SPDX-License-Identifier: MIT
#include <filesystem>
#include <string>

#include "controller_fixture.h"

namespace vorlan::testing {
namespace {

// Tests what the window shows and permits: enabled buttons, the count of volumes still needed,
// pausing, closing, preferences and the actions at start-up. Simple tests use the fixture's
// controller and view, while the table-driven ones build a fresh pair for each case so that
// nothing recorded in one case reaches the next. Options, queued answers and start requests must
// be in place before the command that uses them. The options are kept in storage outside the
// controllers, so a case that depends on one sets it itself.
class WindowRulesTest : public ControllerTest {};

TEST_F(WindowRulesTest, EmptySetEnablesOnlyTheSetFreeButtons) {
    controller_.setBusy(false);
    // Starts with every button off, so the test names just those that work without a set. The same
    // default value stands for the busy state further down.
    CommandButtonStates expected;
    expected.load = expected.create = expected.prefs = expected.close = true;
    EXPECT_EQ(view_.buttons, expected);
    EXPECT_FALSE(view_.stopEnabled);
    EXPECT_FALSE(view_.pauseEnabled);
    controller_.setBusy(true);
    EXPECT_EQ(view_.buttons, CommandButtonStates{});
    EXPECT_TRUE(view_.stopEnabled);
    EXPECT_TRUE(view_.pauseEnabled);
    // One entry for each setBusy call, in the order of the calls.
    EXPECT_EQ(view_.busyLayouts, (std::vector<bool>{false, true}));
}

// Need: missing recoverable files less valid volumes, never negative, and 0
// when every recoverable file is Valid whatever the volumes.
TEST_F(WindowRulesTest, NeedAndTheButtonsThatFollowIt) {
    // volumesKept counts the numbered volumes only; set.par stays in every case because it is the
    // file that gets loaded.
    struct Case {
        std::vector<const char*> removed;
        std::uint32_t volumesKept;
        std::uint32_t need;
        bool repair, monitor;
    };
    // With two files removed and one volume kept, need is 2 - 1 = 1, so set.par is not counted as
    // a volume. With one removed and two kept, 1 - 2 is held at 0. In the last case nothing
    // recoverable is missing, so neither button is offered although no volumes are left.
    const Case cases[] = {
        {{"beta.bin", "gamma.bin"}, 1, 1, false, true},
        {{"beta.bin", "gamma.bin"}, 2, 0, true, false},
        {{"gamma.bin"}, 2, 0, true, false},
        {{}, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        TempDirectory fresh;
        // Each case in a directory of its own, with its own set.
        std::vector<SetFile> files = threeFiles();
        files.push_back({"notes.txt", contentBytes(10, 4), false});
        ScriptedView view;
        // Declared after the view it works on, so it is destroyed first.
        SetController controller(view);
        {
            std::vector<DataFile> dataFiles;
            for (const SetFile& file : files) {
                writeBytes(fresh / file.name, file.content);
                DataFile record;
                record.name = file.name;
                record.directory = fresh.path().string();
                record.fileSize = static_cast<std::uint32_t>(file.content.size());
                record.recoverable = file.recoverable;
                dataFiles.push_back(record);
            }
            std::vector<ParityFile> parityFiles;
            // Volume 0 is set.par; volumes 1 and 2 are the ones that can replace missing files.
            for (std::uint32_t volume = 0; volume <= 2; ++volume) {
                ParityFile record;
                record.volumeNumber = volume;
                record.directory = fresh.path().string();
                record.name = volumeFileName("set", volume);
                parityFiles.push_back(record);
            }
            Md5Digest setHash{};
            // The engine is called directly, so making the set involves neither the Create dialog
            // nor a load, and the load below is the first this controller sees. A failure ends the
            // whole test, not just this case.
            ASSERT_TRUE(createParity(setHash, parityFiles, dataFiles, nullptr, nullptr, view));
        }
        for (const char* name : c.removed) std::filesystem::remove(fresh / name);
        // Removes from the top down to what is kept: keeping 1 deletes volume 2, keeping 0 deletes
        // both, and keeping 2 skips the loop.
        for (std::uint32_t volume = c.volumesKept + 1; volume <= 2; ++volume) {
            std::filesystem::remove(fresh / volumeFileName("set", volume));
        }
        std::filesystem::remove(fresh / "notes.txt");  // never counts
        view.parFileChoices.push_back((fresh / "set.par").string());
        controller.loadCommand();
        const StatusCounts counts = controller.countStatuses();
        EXPECT_EQ(counts.need, c.need) << c.removed.size() << " " << c.volumesKept;
        EXPECT_EQ(counts.recoverable, 3u);
        // The extra one is notes.txt. It is counted as missing but does not raise need: the first
        // case has three missing files and a need of 1.
        EXPECT_EQ(counts.missing, c.removed.size() + 1);
        EXPECT_EQ(view.buttons.repair, c.repair) << c.removed.size() << " " << c.volumesKept;
        EXPECT_EQ(view.buttons.downloadMonitor, c.monitor);
        EXPECT_TRUE(view.buttons.check);
    }
}

TEST_F(WindowRulesTest, FreshlyLoadedUncheckedSetNeedsEveryRecoverableFile) {
    writeSet(threeFiles(), 1);
    setOption(options::checkOnLoad, 0);
    load();
    // The volume loaded from is Valid; the three data files are Unknown.
    EXPECT_EQ(controller_.countStatuses().need, 3u);
    EXPECT_EQ(controller_.countStatuses().unknown, 3u);
}

TEST_F(WindowRulesTest, CloseStoresThePlacementWhenAsked) {
    view_.placement = {40, 50, 700};
    EXPECT_TRUE(controller_.closeCommand());
    EXPECT_EQ(readOption(options::windowX), 40u);
    EXPECT_EQ(readOption(options::windowY), 50u);
    EXPECT_EQ(readOption(options::windowW), 700u);
    // With the option off, the second close must leave the stored values alone, so windowX is
    // still 40 and not 1.
    setOption(options::saveWindowPos, 0);
    view_.placement = {1, 2, 3};
    EXPECT_TRUE(controller_.closeCommand());
    EXPECT_EQ(readOption(options::windowX), 40u);
}

TEST_F(WindowRulesTest, PauseHoldsTheOperationUntilReleased) {
    writeSet(threeFiles(), 1);
    setOption(options::checkOnLoad, 0);
    load();
    // Makes the press happen once. Should the same text appear again, a second pause would add to
    // the count of waits.
    bool pausedOnce = false;
    int waits = 0;
    // Pause goes down while the check looks for volumes, just before it reads:
    // the workers read three small files faster than the check reports, so a
    // press during reading could come after the last report and never be held.
    view_.onProgressText = [&](const std::string& text) {
        if (!pausedOnce && text == "Scanning the directory for parity files...") {
            pausedOnce = true;
            controller_.pauseCommand(true);
        }
    };
    // The held operation keeps dispatching, and this hook is the only place that releases it.
    // Dispatches count only while paused, because the && skips the increment otherwise, so the
    // third one lets go and the count stays at exactly 3.
    view_.onDispatch = [&] {
        if (controller_.progress().paused() && ++waits == 3) controller_.pauseCommand(false);
    };
    controller_.checkCommand();
    EXPECT_TRUE(pausedOnce);
    EXPECT_EQ(waits, 3);
    EXPECT_NE(std::find(view_.progressTexts.begin(), view_.progressTexts.end(), "Paused..."),
              view_.progressTexts.end());
    EXPECT_TRUE(allDataValid());
    // Releasing the pause must also bring the button back up.
    EXPECT_FALSE(view_.pauseChecked);
}

TEST_F(WindowRulesTest, PrefsRegistersTheAssociationWhenAsked) {
    view_.associated = false;
    controller_.prefsCommand();
    EXPECT_EQ(view_.preferenceVisits, 1);
    EXPECT_EQ(view_.associations, 1);
    // With the option off, another visit to the preferences must not register anything, so the
    // count stays at 1.
    setOption(options::associatePAR, 0);
    controller_.prefsCommand();
    EXPECT_EQ(view_.associations, 1);
}

// Compared whole with the first message of a start, so any change of wording has to be made here
// too.
const char* const kFirstRun =
    "Since you haven't set your preferences yet, you will\n"
    "be taken to the preferences dialog. This will only\n"
    "happen the first time you execute the software.\n"
    "\n"
    "You may also visit the preferences dialog by clicking\n"
    "the [Prefs] button.";

// The line break at the end is part of the comparison.
const char* const kAssociationOffer =
    "Your preferences have been set to associate PAR files with Vorlan,\n"
    "yet this is currently not the case.\n"
    "\n"
    "Would you like to associate PAR files with Vorlan now?\n";

// The start-up actions: first run, association offer, and the load of the
// command-line file, which happens whatever the answer to the offer.
TEST_F(WindowRulesTest, StartupActions) {
    // One set serves every case, since the start-up actions load it but do not change its files.
    writeSet(threeFiles(), 1);
    struct Case {
        const char* name;
        std::uint32_t optionsSet, associatePAR;
        bool associated;
        std::deque<bool> answers;
        bool firstRunShown, asked, loaded;
        int associations;
    };
    // The first case is already associated, so its visit to the preferences is not followed by an
    // offer. Declining in the second and accepting in the third differ only in the number of
    // associations; the file is loaded both times.
    const Case cases[] = {
        {"FirstRun", 0, 1, true, {}, true, false, true, 0},
        {"DeclinedAssociation", 1, 1, false, {false}, false, true, true, 0},
        {"AcceptedAssociation", 1, 1, false, {true}, false, true, true, 1},
        {"AssociationOff", 1, 0, false, {}, false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written for every case because the start-up itself changes it: after the first run it
        // reads 1.
        setOption(options::optionsSet, c.optionsSet);
        setOption(options::associatePAR, c.associatePAR);
        ScriptedView view;
        view.associated = c.associated;
        view.yesNoAnswers = c.answers;
        SetController controller(view, pathOf("set.par"));
        controller.runStartupActions();
        // The test for emptiness comes first because front() on an empty vector is undefined.
        const bool firstRunShown =
            !view.messages.empty() && view.messages.front().text == kFirstRun;
        EXPECT_EQ(firstRunShown, c.firstRunShown);
        EXPECT_EQ(view.preferenceVisits, c.firstRunShown ? 1 : 0);
        EXPECT_EQ(readOption(options::optionsSet), 1u);
        EXPECT_EQ(view.questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(view.questions.front(), kAssociationOffer);
        }
        EXPECT_EQ(view.associations, c.associations);
        EXPECT_EQ(!paritySetOf(controller).dataFiles.empty(), c.loaded);
    }
}

TEST_F(WindowRulesTest, StartupWithoutCommandLineFileLoadsNothing) {
    // Marks the preferences as already set; otherwise the first-run message would appear and the
    // list of messages would not be empty.
    setOption(options::optionsSet, 1);
    controller_.runStartupActions();
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_TRUE(view_.initialDirectories.empty());
    EXPECT_TRUE(paritySetOf(controller_).dataFiles.empty());
}

// The window's --create, --check and --repair: after the start-up actions,
// the Create dialog starts with the paths; Check and Repair load the set and
// run their command, unless the load ran it already.
TEST_F(WindowRulesTest, StartCommandsRunAfterTheLoad) {
    setOption(options::optionsSet, 1);
    setOption(options::associatePAR, 0);
    writeSet(threeFiles(), 2);
    // Serves twice: as the expected result of a repair and to restore the file after each case.
    const Bytes gamma = readBytes(pathOf("gamma.bin"));
    struct Case {
        const char* name;
        StartCommand command;
        std::uint32_t checkOnLoad;
        bool removeGamma;
        bool allValidAfter;
    };
    // The last case expects false although no file is damaged: a load without a check leaves the
    // files Unknown, which is not Valid. The two cases with checkOnLoad at 1 cover a load that has
    // already done the checking.
    const Case cases[] = {
        {"CheckAfterAPlainLoad", StartCommand::Check, 0, false, true},
        {"CheckFindsTheMissingFile", StartCommand::Check, 0, true, false},
        {"CheckAlreadyDoneByTheLoad", StartCommand::Check, 1, false, true},
        {"RepairRebuilds", StartCommand::Repair, 0, true, true},
        {"RepairAfterTheLoadsCheck", StartCommand::Repair, 1, true, true},
        {"LoadOnlyLoads", StartCommand::Load, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setOption(options::checkOnLoad, c.checkOnLoad);
        if (c.removeGamma) std::filesystem::remove(pathOf("gamma.bin"));
        ScriptedView view;
        SetController controller(view);
        controller.setStartRequest({c.command, {pathOf("set.par")}});
        controller.runStartupActions();
        // all_of is true for an empty range, so without this a set that failed to load could pass
        // as entirely valid.
        ASSERT_TRUE(controller.setLoaded());
        const auto& files = paritySetOf(controller).dataFiles;
        const bool allValid = std::all_of(files.begin(), files.end(), [](const DataFile& f) {
            return f.status == FileStatus::Valid;
        });
        EXPECT_EQ(allValid, c.allValidAfter);
        EXPECT_EQ(view.createDialogs, 0);
        if (c.command == StartCommand::Repair) {
            EXPECT_EQ(readBytes(pathOf("gamma.bin")), gamma);
        }
        // Needed after CheckFindsTheMissingFile, which leaves gamma.bin deleted while the next
        // case expects a complete set.
        writeBytes(pathOf("gamma.bin"), gamma);
    }
}

TEST_F(WindowRulesTest, StartWithCreateOpensTheDialogWithThePaths) {
    setOption(options::optionsSet, 1);
    setOption(options::associatePAR, 0);
    // Neither path is created on disk; the test is only about the list reaching the dialog
    // unchanged and in order.
    const std::vector<std::string> paths{pathOf("a.bin"), pathOf("folder")};
    controller_.setStartRequest({StartCommand::Create, paths});
    view_.createRequests.push_back(std::nullopt);  // Cancel
    controller_.runStartupActions();
    EXPECT_EQ(view_.createDialogs, 1);
    EXPECT_EQ(view_.createDialogPaths, paths);
    EXPECT_FALSE(controller_.setLoaded());
}

// From a menu, with no file: Check asks for the set as Load does.
TEST_F(WindowRulesTest, StartWithCheckAndNoFileAsksForTheSet) {
    setOption(options::optionsSet, 1);
    setOption(options::associatePAR, 0);
    // Keeps the load from checking, so the valid files at the end are the work of the Check
    // command.
    setOption(options::checkOnLoad, 0);
    writeSet(threeFiles(), 1);
    view_.parFileChoices.push_back(pathOf("set.par"));
    // The empty list of paths is what makes the command ask; the answer is the choice queued
    // above.
    controller_.setStartRequest({StartCommand::Check, {}});
    controller_.runStartupActions();
    ASSERT_TRUE(controller_.setLoaded());
    EXPECT_TRUE(allDataValid());
}

TEST_F(WindowRulesTest, StartWithCheckOnAFileThatIsNoSetOnlyReports) {
    setOption(options::optionsSet, 1);
    setOption(options::associatePAR, 0);
    writeBytes(pathOf("notes.txt"), contentBytes(100, 9));
    controller_.setStartRequest({StartCommand::Check, {pathOf("notes.txt")}});
    controller_.runStartupActions();
    EXPECT_FALSE(controller_.setLoaded());
    // One box, naming the file and why it is no set.
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_NE(view_.messages.back().text.find("notes.txt"), std::string::npos) << view_.messages.back().text;
}

} // namespace
} // namespace vorlan::testing
