// SPDX-License-Identifier: MIT
// The window's commands on PAR 2.0 sets, through the scripted view: load,
// check, repair (whole set and one file), fix names, the monitor, delete and
// copy, on sets made by our creator and by Debian's par2.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "controller_fixture.h"
#include "ops/set_formats.h"
#include "par2/par2_creator.h"

namespace vorlan::testing {
namespace {

constexpr std::uint64_t kSliceSize = 4096;

class Par2CommandsTest : public ControllerTest {
protected:
    // Writes the files and movie.par2 with `recoverySlices` recovery slices
    // in two recovery files, through our creator.
    void writePar2Set(const std::vector<SetFile>& files, std::uint32_t recoverySlices) {
        Par2CreateJob job;
        for (const SetFile& file : files) {
            std::filesystem::create_directories((setDir_ / file.name).parent_path());
            writeBytes(setDir_ / file.name, file.content);
            job.files.push_back({pathOf(file.name), file.name, file.recoverable});
        }
        job.sliceSize = kSliceSize;
        job.recoveryFileSizes = {recoverySlices / 2, recoverySlices - recoverySlices / 2};
        job.outputDirectory = dir();
        job.baseName = "movie";
        job.creator = "Vorlan test";
        Par2CreateResult result;
        std::string error;
        ASSERT_TRUE(createPar2Set(job, result, error)) << error;
    }

    static std::vector<SetFile> fourFiles() {
        return {{"one.rar", contentBytes(40000, 11)},
                {"two.rar", contentBytes(30000, 12)},
                {"three.rar", contentBytes(9000, 13)},
                {"sub/deep.rar", contentBytes(20000, 14)}};
    }

    const MemberRecord& member(const std::string& name) {
        members_ = controller_.memberRecords();
        for (const MemberRecord& record : members_) {
            if (record.name == name) return record;
        }
        throw std::runtime_error("no member " + name);
    }

    void expectFilesEqual(const std::vector<SetFile>& files) {
        for (const SetFile& file : files) {
            EXPECT_EQ(readBytes(setDir_ / file.name), file.content) << file.name;
        }
    }

    std::vector<MemberRecord> members_;
};

TEST_F(Par2CommandsTest, LoadChecksAndShowsBlocks) {
    const auto files = fourFiles();
    writePar2Set(files, 10);
    flipByte(setDir_ / "one.rar", 5000);
    std::filesystem::remove(setDir_ / "three.rar");
    load("movie.vol00+5.par2");

    EXPECT_TRUE(controller_.needCountsBlocks());
    EXPECT_EQ(view_.parFileText, "movie.vol00+5.par2 (created by Vorlan test)");
    EXPECT_EQ(controller_.memberRecords().size(), 4u);
    const std::vector<RecoveryFileRecord> recovery = controller_.recoveryFileRecords();
    ASSERT_EQ(recovery.size(), 3u);
    std::uint32_t recoveryBlocks = 0;
    for (const RecoveryFileRecord& file : recovery) {
        EXPECT_EQ(file.status, FileStatus::Valid) << file.name;
        recoveryBlocks += file.recoveryBlocks.value_or(0);
    }
    EXPECT_EQ(recoveryBlocks, 10u);
    EXPECT_EQ(member("one.rar").status, FileStatus::Corrupt);
    EXPECT_EQ(member("one.rar").statusText, "1 of 10 blocks damaged");
    EXPECT_EQ(member("three.rar").status, FileStatus::Missing);
    EXPECT_EQ(member("sub/deep.rar").status, FileStatus::Valid);
    const StatusCounts counts = controller_.countStatuses();
    EXPECT_EQ(counts.corrupt, 1u);
    EXPECT_EQ(counts.missing, 1u);
    EXPECT_EQ(counts.need, 0u);
    EXPECT_TRUE(controller_.needCountsBlocks());
    EXPECT_TRUE(view_.buttons.repair);
    EXPECT_FALSE(view_.buttons.downloadMonitor);
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Warning});

    // Too much gone: the need is counted in blocks and the monitor is offered.
    std::filesystem::remove(setDir_ / "one.rar");
    view_.clearRecords();
    controller_.checkCommand();
    EXPECT_EQ(controller_.countStatuses().need, 3u);  // 10 + 3 blocks lost, 10 recovery blocks
    EXPECT_TRUE(view_.buttons.downloadMonitor);
    EXPECT_FALSE(view_.buttons.repair);
}

// Members found Valid are not read again while their files stay the very
// files that were read: not by the next check, not after the next load.
// A ".par2" file without the PAR 2.0 magic at its start is read as PAR
// 2.0 all the same: its packets load past a damaged start, and a file that
// holds none says so rather than that a PAR version 1 header was short.
TEST_F(Par2CommandsTest, AnyPar2NamedFileIsReadForPackets) {
    writePar2Set(fourFiles(), 4);
    const Bytes main = readBytes(setDir_ / "movie.par2");
    struct Case {
        const char* name;
        Bytes content;
        std::string error;  // empty: it loads
    };
    Bytes junkFirst = {'J', 'U', 'N', 'K'};
    junkFirst.insert(junkFirst.end(), main.begin(), main.end());
    const std::vector<Case> cases = {
        {"text.par2", {'h', 'e', 'l', 'l', 'o', '\n'}, "no whole PAR 2.0 packet in the file"},
        {"empty.par2", {}, "the file is empty"},
        {"junk first.par2", junkFirst, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(setDir_ / c.name, c.content);
        std::string error;
        const std::unique_ptr<RecoverySet> set = openRecoverySet(pathOf(c.name), error);
        if (c.error.empty()) {
            ASSERT_NE(set, nullptr) << error;
            EXPECT_EQ(set->memberCount(), 4u);
        } else {
            EXPECT_EQ(set, nullptr);
            EXPECT_TRUE(error.ends_with(c.error)) << error;
        }
    }
}

TEST_F(Par2CommandsTest, ValidMembersAreReadAgainOnlyWhenChanged) {
    writePar2Set(fourFiles(), 4);
    // A file written moments before it is read is not remembered.
    ageFiles(setDir_.path());
    ageFiles(setDir_ / "sub");
    load("movie.par2");
    EXPECT_EQ(controller_.countStatuses().valid, 4u);
    const auto validated = [this] {
        std::vector<std::string> names;
        constexpr std::string_view kReading = "Validating  --  ";
        for (const std::string& text : view_.progressTexts) {
            const std::size_t at = text.find(kReading);
            if (at != std::string::npos) names.push_back(text.substr(at + kReading.size()));
        }
        return names;
    };
    view_.clearRecords();
    controller_.checkCommand();
    EXPECT_TRUE(validated().empty());

    // A new load remembers them; a file rewritten with the same bytes is
    // another file and is read.
    const Bytes two = readBytes(setDir_ / "two.rar");
    std::filesystem::remove(setDir_ / "two.rar");
    writeBytes(setDir_ / "two.rar", two);
    view_.clearRecords();
    load("movie.par2");
    EXPECT_EQ(validated(), std::vector<std::string>{"two.rar"});
    EXPECT_EQ(controller_.countStatuses().valid, 4u);

    // Check all reads everything.
    view_.clearRecords();
    controller_.checkAllCommand();
    EXPECT_EQ(validated().size(), 4u);
}

// A check reads the set again from its PAR files only when one of them was
// added, removed or changed since they were read.
TEST_F(Par2CommandsTest, ThePar2FilesAreReadAgainOnlyWhenOneChanged) {
    writePar2Set(fourFiles(), 10);
    const auto aside = setDir_ / "aside";
    std::filesystem::create_directory(aside);
    std::filesystem::rename(setDir_ / "movie.vol05+5.par2", aside / "movie.vol05+5.par2");
    ageFiles(setDir_.path());
    ageFiles(aside);
    load("movie.par2");
    const auto rescanned = [this] {
        const auto& texts = view_.progressTexts;
        return std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
            return text.find("Scanning the directory for parity files") != std::string::npos;
        });
    };
    const auto recoveryBlocks = [this] { return controller_.summary().recoveryPresent; };
    EXPECT_EQ(recoveryBlocks(), 5u);

    view_.clearRecords();
    controller_.checkCommand();
    EXPECT_FALSE(rescanned());

    // The second recovery file arrives: the next check reads it.
    std::filesystem::rename(aside / "movie.vol05+5.par2", setDir_ / "movie.vol05+5.par2");
    view_.clearRecords();
    controller_.checkCommand();
    EXPECT_TRUE(rescanned());
    EXPECT_EQ(recoveryBlocks(), 10u);
}

TEST_F(Par2CommandsTest, RepairRebuildsTheSetAndOneFileAlone) {
    const auto files = fourFiles();
    writePar2Set(files, 10);
    std::filesystem::remove(setDir_ / "sub/deep.rar");
    flipByte(setDir_ / "two.rar", 100);
    setOption(options::checkOnLoad, 0);
    load("movie.par2");
    EXPECT_EQ(member("sub/deep.rar").status, FileStatus::Missing);

    // The context menu's repair rebuilds that file only; the set is checked
    // first because nothing was read yet.
    controller_.openFileMenu(FileMap::Data, 3);
    controller_.runFileMenuCommand(FileMenuCommand::RepairDataFile);
    EXPECT_EQ(readBytes(setDir_ / "sub/deep.rar"), files[3].content);
    EXPECT_EQ(member("sub/deep.rar").status, FileStatus::Valid);
    EXPECT_EQ(member("two.rar").status, FileStatus::Corrupt);

    view_.clearRecords();
    controller_.repairCommand();
    expectFilesEqual(files);
    for (const MemberRecord& record : controller_.memberRecords()) {
        EXPECT_EQ(record.status, FileStatus::Valid) << record.name;
    }
    EXPECT_TRUE(view_.messages.empty()) << view_.messageTexts().front();
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
    EXPECT_FALSE(view_.buttons.repair);
}

// Statuses remembered from an earlier check and a look at what is missing
// leave nothing unknown, yet no block has been placed since the load: the
// repair reads the set first.
TEST_F(Par2CommandsTest, RepairAfterALoadThatOnlyRememberedStatusesChecksFirst) {
    const auto files = fourFiles();
    writePar2Set(files, 10);
    ageFiles(setDir_.path());
    ageFiles(setDir_ / "sub");
    load("movie.par2");
    ASSERT_EQ(member("three.rar").status, FileStatus::Valid);
    std::filesystem::remove(setDir_ / "three.rar");
    setOption(options::checkOnLoad, 0);
    load("movie.par2");
    ASSERT_EQ(member("three.rar").status, FileStatus::Missing);
    ASSERT_EQ(member("one.rar").status, FileStatus::Valid);

    controller_.repairCommand();
    expectFilesEqual(files);
    EXPECT_EQ(member("three.rar").status, FileStatus::Valid);
}

TEST_F(Par2CommandsTest, FixNamesGivesMisnamedMembersTheirNamesBack) {
    const auto files = fourFiles();
    writePar2Set(files, 4);
    std::filesystem::rename(setDir_ / "two.rar", setDir_ / "renamed.bin");
    std::filesystem::rename(setDir_ / "sub/deep.rar", setDir_ / "sub/other.x");
    load("movie.par2");
    EXPECT_EQ(member("two.rar").status, FileStatus::Misnamed);

    view_.renameAnswers.push_back(true);
    view_.clearRecords();
    controller_.fixNamesCommand();
    ASSERT_EQ(view_.renameConfirmations.size(), 1u);
    EXPECT_EQ(view_.renameConfirmations[0].currentNames,
              (std::vector<std::string>{"renamed.bin", "sub/other.x"}));
    EXPECT_EQ(view_.renameConfirmations[0].newNames,
              (std::vector<std::string>{"two.rar", "sub/deep.rar"}));
    expectFilesEqual(files);
    EXPECT_EQ(controller_.countStatuses().valid, 4u);
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Information});
}

TEST_F(Par2CommandsTest, MonitorWaitsThenOffersTheRepair) {
    const auto files = fourFiles();
    writePar2Set(files, 10);
    const auto aside = setDir_ / "aside";
    std::filesystem::create_directory(aside);
    std::filesystem::rename(setDir_ / "one.rar", aside / "one.rar");
    std::filesystem::rename(setDir_ / "movie.vol05+5.par2", aside / "movie.vol05+5.par2");
    load("movie.par2");
    ASSERT_TRUE(view_.buttons.downloadMonitor);

    controller_.startMonitorCommand();
    ASSERT_TRUE(view_.takeMonitorTimer());
    controller_.monitorTick();
    EXPECT_TRUE(controller_.monitorActive());
    ASSERT_FALSE(view_.monitorProgress.empty());
    // 21 of 26 input blocks are usable: 16 intact, 5 recovery blocks for
    // 10 lost.
    const auto [usable, received] = view_.monitorProgress.back();
    EXPECT_NEAR(usable, 21.0f / 26.0f, 1e-6f);
    EXPECT_GE(received, usable);

    // The second recovery file arrives: the monitor offers the repair.
    std::filesystem::rename(aside / "movie.vol05+5.par2", setDir_ / "movie.vol05+5.par2");
    ASSERT_TRUE(view_.takeMonitorTimer());
    view_.yesNoAnswers.push_back(true);
    controller_.monitorTick();
    EXPECT_FALSE(controller_.monitorActive());
    ASSERT_FALSE(view_.questions.empty());
    expectFilesEqual(files);
}

TEST_F(Par2CommandsTest, DeleteAndCopyNameWorkOnMembersInSubdirectories) {
    writePar2Set(fourFiles(), 2);
    load("movie.par2");
    controller_.openFileMenu(FileMap::Data, 3);
    controller_.runFileMenuCommand(FileMenuCommand::CopyDataFileName);
    EXPECT_EQ(view_.clipboard, "sub/deep.rar");
    view_.yesNoAnswers.push_back(true);
    controller_.openFileMenu(FileMap::Data, 3);
    controller_.runFileMenuCommand(FileMenuCommand::DeleteDataFile);
    EXPECT_FALSE(std::filesystem::exists(setDir_ / "sub/deep.rar"));
    EXPECT_EQ(member("sub/deep.rar").statusText, "Deleted");

    // A member reached through a symbolic link out of the set is not deleted.
    const TempDirectory outside;
    writeBytes(outside / "deep.rar", Bytes(10, 1));
    std::filesystem::remove(setDir_ / "sub");
    std::filesystem::create_directory_symlink(outside.path(), setDir_ / "sub");
    view_.yesNoAnswers.push_back(true);
    view_.clearRecords();
    controller_.openFileMenu(FileMap::Data, 3);
    controller_.runFileMenuCommand(FileMenuCommand::DeleteDataFile);
    EXPECT_TRUE(std::filesystem::exists(outside / "deep.rar"));
    ASSERT_EQ(view_.messages.size(), 1u);
}

// Create with the PAR 2.0 format: files keep their paths below the output
// directory, [N] files are described but not protected, and the new set is
// loaded. A file outside the output directory is refused before anything
// is written.
TEST_F(Par2CommandsTest, CreateWritesAndLoadsAPar2Set) {
    const auto files = fourFiles();
    for (const SetFile& file : files) {
        std::filesystem::create_directories((setDir_ / file.name).parent_path());
        writeBytes(setDir_ / file.name, file.content);
    }
    CreateRequest request;
    request.format = SetFormat::Par2;
    request.baseFileName = "made";
    request.outputDirectory = dir();
    request.recoverableFiles = {pathOf("one.rar"), pathOf("two.rar"), pathOf("sub/deep.rar")};
    request.nonRecoverableFiles = {pathOf("three.rar")};
    request.par2.recoveryPercent = 50;
    request.par2.blockSize = 4096;
    request.par2.recoveryFileCount = 2;
    request.par2.uniformSizes = true;
    view_.createRequests.push_back(request);
    controller_.createCommand();
    ASSERT_TRUE(view_.messages.empty()) << view_.messageTexts().front();
    EXPECT_TRUE(std::filesystem::exists(setDir_ / "made.par2"));
    EXPECT_TRUE(controller_.needCountsBlocks());
    EXPECT_FALSE(member("three.rar").recoverable);
    EXPECT_TRUE(member("sub/deep.rar").recoverable);
    EXPECT_EQ(controller_.countStatuses().valid, 4u);
    std::uint32_t recoveryBlocks = 0;
    for (const RecoveryFileRecord& file : controller_.recoveryFileRecords()) {
        recoveryBlocks += file.recoveryBlocks.value_or(0);
    }
    EXPECT_EQ(recoveryBlocks, 12u);  // half of 10 + 8 + 5 blocks, rounded

    const TempDirectory elsewhere;
    writeBytes(elsewhere / "far.rar", Bytes(100, 1));
    request.baseFileName = "refused";
    request.recoverableFiles.push_back((elsewhere / "far.rar").string());
    view_.createRequests.push_back(request);
    view_.clearRecords();
    controller_.createCommand();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_NE(view_.messages[0].text.find("inside its output directory"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(setDir_ / "refused.par2"));
}

// A set made by Debian's par2, loaded and repaired as the window would.
TEST_F(Par2CommandsTest, SetsMadeByPar2AreRepaired) {
    if (::access("/usr/bin/par2", X_OK) != 0) GTEST_SKIP() << "par2 is not installed";
    const auto files = fourFiles();
    for (const SetFile& file : files) {
        std::filesystem::create_directories((setDir_ / file.name).parent_path());
        writeBytes(setDir_ / file.name, file.content);
    }
    const std::string command = "cd '" + dir() +
                                "' && /usr/bin/par2 c -q -q -s4096 -r60 movie.par2 one.rar two.rar "
                                "three.rar sub/deep.rar >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove(setDir_ / "one.rar");
    flipByte(setDir_ / "sub/deep.rar", 7);
    load("movie.par2");
    EXPECT_EQ(view_.parFileText.rfind("movie.par2 (created by ", 0), 0u) << view_.parFileText;
    controller_.repairCommand();
    expectFilesEqual(files);
    EXPECT_EQ(controller_.countStatuses().valid, 4u);
    EXPECT_TRUE(view_.messages.empty()) << view_.messageTexts().front();
}

} // namespace
} // namespace vorlan::testing
