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

// Runs the Repair and Create commands against real files in temporary directories and judges them
// by the bytes left on disk and by what a scripted view recorded. A repair test writes a set,
// damages it, loads it and then calls the command; where the view's records matter, they are
// cleared after the load so that only the repair's own output is compared. A create test queues
// its dialog answers in the view before calling the command, because the command takes them from
// there while it runs. Refused and failed commands are covered too, and these must leave the
// controller idle.
class RepairTest : public ControllerTest {};

TEST_F(RepairTest, RebuildsDamagedFilesAndChecksAgain) {
    // Two volumes against two bad files, one missing and one altered, is exactly enough to rebuild
    // both.
    writeSet(threeFiles(), 2);
    const Bytes alpha = readBytes(setDir_ / "alpha.bin");
    const Bytes gamma = readBytes(setDir_ / "gamma.bin");
    std::filesystem::remove(setDir_ / "alpha.bin");
    Bytes damaged = gamma;
    // Flipping one bit keeps the file's size, so only reading the contents can reveal the damage.
    // The index requires gamma.bin to hold at least 20000 bytes.
    damaged[19999] ^= 1;
    writeBytes(setDir_ / "gamma.bin", damaged);
    load();
    ASSERT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Warning});
    // Two files to recover and two volumes leave nothing still needed, so Repair is offered and
    // the monitor for further downloads is not.
    EXPECT_TRUE(view_.buttons.repair);
    EXPECT_FALSE(view_.buttons.downloadMonitor);
    // Without this the load's Warning would still be in the list, and the comparison with a single
    // Information sound below would fail.
    view_.clearRecords();

    controller_.repairCommand();
    EXPECT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
    EXPECT_EQ(readBytes(setDir_ / "alpha.bin"), alpha);
    EXPECT_EQ(readBytes(setDir_ / "gamma.bin"), gamma);
    EXPECT_TRUE(allDataValid());
    // One sound for the whole command: the check that follows the rebuild confirms in words but
    // adds no sound of its own.
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_TRUE(view_.renameConfirmations.empty());
    EXPECT_FALSE(controller_.busy());
    // The check after the rebuild says its words first; the repair's stay.
    EXPECT_EQ(view_.confirmations,
              (std::vector<std::string>{"Check finished: every data file is valid.",
                                        "Repair finished: every data file is valid."}));
}

TEST_F(RepairTest, RebuiltFileKeepsItsOwnerGroupAndMode) {
    // Only a privileged process may give a file away with chown, so the test is skipped for other
    // users rather than failed.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    writeSet(threeFiles(), 1);
    const Bytes beta = readBytes(setDir_ / "beta.bin");
    flipByte(setDir_ / "beta.bin", 10);
    // The ids need no matching accounts, since the file system stores plain numbers. They differ
    // from each other so that an exchanged owner and group would be noticed.
    ASSERT_EQ(::chown(pathOf("beta.bin").c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(pathOf("beta.bin").c_str(), 0640), 0);
    load();
    controller_.repairCommand();
    EXPECT_EQ(readBytes(setDir_ / "beta.bin"), beta);
    struct stat rebuilt {};
    // Looked up by path after the repair, so this describes whichever file now bears the name,
    // even if the rebuild put a new one in place of the old.
    ASSERT_EQ(::stat(pathOf("beta.bin").c_str(), &rebuilt), 0);
    EXPECT_EQ(rebuilt.st_uid, 4321u);
    EXPECT_EQ(rebuilt.st_gid, 4322u);
    // st_mode also holds the file type. The mask drops it and keeps the permission, set-id and
    // sticky bits: 0100640 becomes 0640.
    EXPECT_EQ(rebuilt.st_mode & 07777, 0640u);
}

// A damaged file that some process holds open for writing (a download that
// has not finished) is left as it is; the others are rebuilt, and the
// person is told which file stayed and why.
TEST_F(RepairTest, AFileHeldOpenForWritingIsNeverReplaced) {
    // Two volumes cover both damaged files, so a shortage of parity cannot be the reason that
    // beta.bin stays damaged.
    writeSet(threeFiles(), 2);
    const Bytes alpha = readBytes(setDir_ / "alpha.bin");
    const Bytes beta = readBytes(setDir_ / "beta.bin");
    flipByte(setDir_ / "alpha.bin", 10);
    flipByte(setDir_ / "beta.bin", 10);
    // Kept so that the test can show the file was not touched at all, which is more than showing
    // it was not repaired.
    const Bytes damagedBeta = readBytes(setDir_ / "beta.bin");
    load();
    view_.clearRecords();
    {
        // Opened without O_TRUNC and never written to, so the bytes stay as they are and only the
        // open descriptor counts. O_CLOEXEC keeps a program started meanwhile from inheriting it
        // and holding the file open after the close below.
        const int writer = ::open(pathOf("beta.bin").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        controller_.repairCommand();
        ::close(writer);
    }
    EXPECT_EQ(readBytes(setDir_ / "alpha.bin"), alpha);
    EXPECT_EQ(readBytes(setDir_ / "beta.bin"), damagedBeta);
    ASSERT_EQ(view_.messages.size(), 1u) << ::testing::PrintToString(view_.messageTexts());
    EXPECT_EQ(view_.messages[0].text,
              "Not every damaged file was rebuilt:\n\nbeta.bin\nAnother program has the file "
              "open for writing; it was left as it is.\n\n");
    EXPECT_NE(dataFile("beta.bin").status, FileStatus::Valid);
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Warning});

    // Once the writer is gone, the file is rebuilt.
    view_.clearRecords();
    // Runs on the same loaded set without a reload. alpha.bin is whole by now, so beta.bin is the
    // one file left to rebuild.
    controller_.repairCommand();
    EXPECT_EQ(readBytes(setDir_ / "beta.bin"), beta);
    EXPECT_TRUE(allDataValid());
}

// The engine refuses (too few volumes): exactly its one message, no Check,
// no sound, and the window is idle again.
TEST_F(RepairTest, RefusedByTheEngine) {
    // One volume against two missing files leaves the set one short.
    writeSet(threeFiles(), 1);
    std::filesystem::remove(setDir_ / "alpha.bin");
    std::filesystem::remove(setDir_ / "beta.bin");
    load();
    view_.clearRecords();
    // The counter is compared with its value from just before the command, so refreshes caused by
    // the load do not matter.
    const int refreshesBefore = view_.mapRefreshes;
    controller_.repairCommand();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_NE(view_.messages[0].text.find("You do not have enough parity files to recover the set"),
              std::string::npos)
        << view_.messages[0].text;
    EXPECT_TRUE(view_.sounds.empty());
    // A check announces itself with a text about scanning the directory, so the absence of that
    // word shows that none was started.
    for (const std::string& text : view_.progressTexts) {
        EXPECT_EQ(text.find("Scanning"), std::string::npos) << "a check ran: " << text;
    }
    EXPECT_EQ(view_.mapRefreshes, refreshesBefore);
    EXPECT_FALSE(controller_.busy());
    // The busy layout goes on once and off once, so a refusal takes the same way back to idle as a
    // finished repair.
    EXPECT_EQ(view_.busyLayouts, (std::vector<bool>{true, false}));
    EXPECT_TRUE(view_.confirmations.empty());
}

// Right after a load without a check every file is Unknown: Repair reads
// them first instead of letting the engine refuse an unchecked set.
TEST_F(RepairTest, ChecksTheUnknownFilesBeforeRebuilding) {
    writeSet(threeFiles(), 2);
    const Bytes alpha = readBytes(setDir_ / "alpha.bin");
    std::filesystem::remove(setDir_ / "alpha.bin");
    // Must come before the load, which would otherwise check the files itself and leave none
    // Unknown.
    setOption(options::checkOnLoad, 0);
    load();
    // Guards the premise: if the files were already checked, the rest would pass without testing
    // anything new.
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
    // Both alpha.bin and beta.bin will be absent under their own names, and two volumes can
    // replace both. The repair therefore does not depend on the rename being accepted.
    writeSet(threeFiles(), 2);
    const Bytes beta = readBytes(setDir_ / "beta.bin");
    std::filesystem::rename(setDir_ / "alpha.bin", setDir_ / "renamed.dat");
    std::filesystem::remove(setDir_ / "beta.bin");
    load();
    // Switched on only after the load, so the repair has to go by the setting as it stands when
    // the command runs.
    setOption(options::fixBeforeRepair, 1);
    view_.clearRecords();
    // Declines the one rename that will be proposed, renamed.dat back to alpha.bin. The answer
    // must be queued before the command asks.
    view_.renameAnswers.push_back(false);
    controller_.repairCommand();
    ASSERT_EQ(view_.renameConfirmations.size(), 1u);
    EXPECT_EQ(view_.messageTexts(), std::vector<std::string>{"Operation cancelled"});
    // Recovery ran anyway and rebuilt both missing files.
    EXPECT_EQ(readBytes(setDir_ / "beta.bin"), beta);
    // The rename was declined, so a file of this name can only have come from the recovery.
    EXPECT_TRUE(std::filesystem::exists(setDir_ / "alpha.bin"));
    EXPECT_TRUE(allDataValid());
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
}

// Adds to the common fixture a way to put input files on disk and describe them as the Create
// dialog would.
class CreateTest : public ControllerTest {
protected:
    // Writes each file to disk as well as listing it, so the request can be carried out as soon as
    // it is returned. The file whose name equals `elsewhere` goes to the second directory, the
    // others to the set directory. The path joins one of two lists according to the file's
    // recoverable flag.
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
        // Names the output: with a volume count of 2 the set is made.par, made.p01 and made.p02.
        // It goes to the set directory even when an input lies elsewhere.
        request.baseFileName = "made";
        request.outputDirectory = dir();
        request.volumeCount = volumes;
        return request;
    }

    // Files placed here are outside the output directory, so a set loaded from there does not find
    // them.
    TempDirectory otherDir_;
};

// Compared as a whole with the recorded message, so line breaks and punctuation count.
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
    // Put between recoverable files so that its place at the front of the loaded set is a visible
    // change of order.
    files.insert(files.begin() + 1, SetFile{"readme.txt", contentBytes(300, 9), false});
    view_.createRequests.push_back(requestFor(files, 2));
    // Has to follow requestFor, which writes the files, and precede the create. Left as new as the
    // PAR files, the data files would also be too recent to vouch for and would be read again.
    ageFiles(setDir_.path());
    controller_.createCommand();
    EXPECT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
    for (const char* name : {"made.par", "made.p01", "made.p02"}) {
        EXPECT_TRUE(std::filesystem::exists(setDir_ / name)) << name;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test; the creator's
    // name after it is left open.
    EXPECT_EQ(view_.parFileText.rfind("made.par (created by ", 0), 0u);
    const auto& loaded = paritySetOf(controller_).dataFiles;
    ASSERT_EQ(loaded.size(), 4u);
    // Non-recoverable files come first, whatever the dialog's order.
    EXPECT_EQ(loaded[0].name, "readme.txt");
    EXPECT_FALSE(loaded[0].recoverable);
    EXPECT_TRUE(allDataValid());
    for (const DataFile& file : loaded) EXPECT_EQ(file.statusText, "Valid");
    // The data files are remembered as read by the engine: Load's check
    // reads none of them. The PAR files were written moments ago, too soon
    // to vouch for, and are read.
    const auto loading =
        std::find(view_.progressTexts.begin(), view_.progressTexts.end(), "Loading...");
    // If the text were absent the loop below would have nothing to look at and would pass.
    // Starting here also leaves out the texts from the creation itself.
    ASSERT_NE(loading, view_.progressTexts.end());
    for (auto text = loading; text != view_.progressTexts.end(); ++text) {
        if (text->find("Validating") == std::string::npos) continue;
        // Matches made.p01 and made.p02 but neither made.par nor a data file, so a validation of
        // any of those would fail here.
        EXPECT_NE(text->find("made.p0"), std::string::npos) << *text;
    }
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_FALSE(controller_.busy());
    EXPECT_EQ(view_.confirmations,
              (std::vector<std::string>{"Check finished: every data file is valid.",
                                        "Created 3 PAR files in " + dir() + "."}));
}

// Refused before anything is written: two inputs of one name would be one
// file to every later check and repair, and a name that is not UTF-8 would
// be stored as another name.
TEST_F(CreateTest, RefusesNamesASetCannotHold) {
    struct Case {
        const char* what;
        std::vector<std::string> names;  // written into the set directory
        bool sameNameElsewhere;
        std::string message;
    };
    const std::string other = (otherDir_ / "alpha.bin").string();
    // The second message spells the bytes out as visible escapes, so the raw control character
    // does not reach the message box. The byte 0xff occurs nowhere in valid UTF-8.
    const Case cases[] = {
        {"one name twice", {"alpha.bin", "beta.bin"}, true,
         "Two data files have the same name:\n" + pathOf("alpha.bin") + "\n" + other +
             "\nA set holds one file of each name."},
        {"not UTF-8", {"alpha.bin", "bad\xff\x1b.bin"}, false,
         "The file name bad\\xff\\x1b.bin cannot be stored in a PAR file: it is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SetFile> files;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            files.push_back({c.names[i], contentBytes(500, static_cast<std::uint32_t>(i))});
        }
        CreateRequest request = requestFor(files, 1);
        if (c.sameNameElsewhere) {
            writeBytes(other, contentBytes(700, 9));
            // Added by hand because requestFor writes a given name to one directory only. The two
            // files differ in size and content, so the refusal must rest on the name alone.
            request.recoverableFiles.push_back(other);
        }
        view_.clearRecords();
        view_.createRequests.push_back(request);
        controller_.createCommand();
        ASSERT_EQ(view_.messages.size(), 1u) << ::testing::PrintToString(view_.messageTexts());
        EXPECT_NE(view_.messages[0].text.find(c.message), std::string::npos)
            << view_.messages[0].text;
        // No case may create output, so a file found here cannot be a leftover that an earlier
        // case was entitled to write.
        EXPECT_FALSE(std::filesystem::exists(setDir_ / "made.par"));
        EXPECT_FALSE(std::filesystem::exists(setDir_ / "made.p01"));
        EXPECT_FALSE(controller_.busy());
    }
}

TEST_F(CreateTest, WithoutLoadAfterCreateTheOldSetStays) {
    writeSet(threeFiles(), 1);
    load();
    const std::string shown = view_.parFileText;
    setOption(options::loadAfterCreate, 0);
    view_.clearRecords();
    // Zero volumes is a valid request: it yields made.par alone, without any made.p01.
    view_.createRequests.push_back(requestFor({{"one.bin", contentBytes(500, 4)}}, 0));
    controller_.createCommand();
    EXPECT_TRUE(std::filesystem::exists(setDir_ / "made.par"));
    EXPECT_FALSE(std::filesystem::exists(setDir_ / "made.p01"));
    EXPECT_EQ(view_.parFileText, shown);
    EXPECT_EQ(paritySetOf(controller_).baseName, "set");
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_TRUE(view_.messages.empty());
}

TEST_F(CreateTest, DataFileElsewhereWarnsOnceAndStillLoads) {
    // Only beta.bin goes to the other directory, so the warning is due while the other two files
    // can still be found beside the new set.
    view_.createRequests.push_back(requestFor(threeFiles(), 1, "beta.bin"));
    controller_.createCommand();
    EXPECT_EQ(view_.messageTexts(), std::vector<std::string>{kElsewhereWarning});
    EXPECT_EQ(paritySetOf(controller_).baseName, "made");
    // Loaded from the output directory, the data file elsewhere is Missing.
    EXPECT_EQ(dataFile("beta.bin").status, FileStatus::Missing);
    EXPECT_EQ(dataFile("alpha.bin").status, FileStatus::Valid);
}

TEST_F(CreateTest, CancelledDialogDoesNothing) {
    // An empty optional is the view's way of saying the dialog was cancelled. The command must
    // return before it ever switches the window to busy.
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

// A create that writes nothing goes back to the dialog with what was asked,
// and the answer given there is made.
TEST_F(CreateTest, AFailedCreateReopensTheDialogWithItsRequest) {
    const CreateRequest tooMany = requestFor({{"one.bin", contentBytes(500, 4)}}, 3);
    // Shares the input files already written, so the two requests differ in nothing but the volume
    // count: 3 exceeds the one recoverable file, 1 does not.
    CreateRequest fixed = tooMany;
    fixed.volumeCount = 1;
    view_.createRequests.push_back(tooMany);
    view_.createRequests.push_back(fixed);
    controller_.createCommand();
    ASSERT_EQ(view_.reopenedCreates.size(), 1u);
    EXPECT_EQ(view_.reopenedCreates[0].recoverableFiles, tooMany.recoverableFiles);
    EXPECT_EQ(view_.reopenedCreates[0].baseFileName, tooMany.baseFileName);
    // Still 3 and not 1: the dialog is reopened with the request that failed, before the second
    // answer is taken.
    EXPECT_EQ(view_.reopenedCreates[0].volumeCount, 3u);
    EXPECT_EQ(view_.messages.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(setDir_ / "made.p01"));
    EXPECT_EQ(paritySetOf(controller_).baseName, "made");
}

TEST_F(CreateTest, BaseNameWithADirectoryIsRefused) {
    CreateRequest request = requestFor({{"one.bin", contentBytes(500, 4)}}, 0);
    // Joined to the output directory this would name a file in its parent, which is why the test
    // looks for escaped.par there.
    request.baseFileName = "../escaped";
    view_.createRequests.push_back(request);
    controller_.createCommand();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(setDir_.path().parent_path() / "escaped.par"));
    EXPECT_FALSE(controller_.busy());
}

} // namespace
} // namespace vorlan::testing
