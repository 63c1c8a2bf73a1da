// SPDX-License-Identifier: MIT
// The Create dialog's computations and checks as create applies them.

#include <gtest/gtest.h>

#include <fstream>

#include "cli/create_request.h"
#include "support/recording_ui.h"
#include "support/temp_directory.h"

namespace vorlan::cli {
namespace {

// Checks how a create request is built from the user's choices: the volume count a ratio gives,
// the base name a file gives, and what prepareCreateRequest accepts, drops or refuses. The first
// two are tested as plain functions. The rest runs on real files in a temporary directory, with a
// recording UI that supplies answers and keeps the questions and messages. Answers are queued
// before the call that asks for them, and the record is cleared between calls whose questions are
// checked separately.
TEST(CreateRequestTest, VolumesAreTheRatioOfRecoverableFilesRoundedUp) {
    struct Case {
        std::uint32_t ratio;
        std::size_t files;
        std::uint32_t volumes;
    };
    // 10% of 25 files is 2.5 and 50% of 3 is 1.5, so both round up, to 3 and 2. Even 1% of a
    // single file gives one volume; only a zero ratio or zero files gives none.
    for (const Case& c : std::vector<Case>{{10, 25, 3}, {10, 10, 1}, {0, 10, 0}, {100, 10, 10},
                                           {50, 3, 2}, {1, 1, 1}, {10, 0, 0}, {100, 255, 255}}) {
        EXPECT_EQ(volumeCountForRatio(c.ratio, c.files), c.volumes)
            << c.ratio << "% of " << c.files;
    }
}

TEST(CreateRequestTest, BaseNameDropsOnlyTheLastExtension) {
    EXPECT_EQ(baseNameOf("movie.part01.rar"), "movie.part01");
    EXPECT_EQ(baseNameOf("noextension"), "noextension");
    // A dot at the very start does not begin an extension, so the name never becomes empty here.
    EXPECT_EQ(baseNameOf(".hidden"), ".hidden");
    EXPECT_EQ(baseNameOf("trailing."), "trailing");
}

class CreateRequestFilesTest : public ::testing::Test {
protected:
    // With No as the default, a question that a test did not expect leaves it without a request
    // instead of passing unnoticed.
    CreateRequestFilesTest() { ui_.setDefaultAnswer(false); }

    std::string file(const std::string& name, std::size_t size) {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any size is read. Size 0 still creates the file, and reusing a name replaces the
        // old contents.
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }

    testing::TempDirectory dir_;
    testing::RecordingUi ui_;
};

TEST_F(CreateRequestFilesTest, DefaultsComeFromTheFirstFileAndTheRatioFromKeptFiles) {
    CreateChoices choices;
    // The first file sorts after the second by name, so the base name checked below shows that
    // position decides, not alphabetical order.
    choices.recoverableFiles = {file("b.part1.rar", 20000), file("a.rar", 20000),
                                file("empty.rar", 0), file("c.rar", 20000)};
    choices.recoveryRatio = 50;
    // The dialog's question for the empty file: No creates nothing, Yes
    // skips the file.
    EXPECT_FALSE(prepareCreateRequest(choices, ui_));
    ASSERT_EQ(ui_.questions.size(), 1u);
    ui_.clearRecord();
    ui_.answer(true);
    const std::optional<CreateRequest> request = prepareCreateRequest(choices, ui_);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->outputDirectory, dir_.path().string());
    EXPECT_EQ(request->baseFileName, "b.part1");
    // Command-line order is kept; the empty file is left out and does not
    // count towards the ratio (50 % of 3, not of 4).
    EXPECT_EQ(request->recoverableFiles,
              (std::vector<std::string>{choices.recoverableFiles[0], choices.recoverableFiles[1],
                                        choices.recoverableFiles[3]}));
    EXPECT_EQ(request->volumeCount, 2u);
    ASSERT_EQ(ui_.questions.size(), 1u);
    EXPECT_EQ(ui_.questions[0].text,
              "An error has occurred with the following file\n\n     \"" +
                  choices.recoverableFiles[2] +
                  "\"\n\nThis file has a reported length of zero-bytes, which\n"
                  "may be caused by an error while trying to access the file\n"
                  "or that the file may actually have no length.\n\n"
                  "Either way, this file cannot be added to the PAR set and\nmust be skipped.\n\n"
                  "Would you like to continue anyway?\n");
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(CreateRequestFilesTest, ExplicitChoicesWinAndEachPathIsTakenOnce) {
    CreateChoices choices;
    const std::string a = file("a.rar", 20000);
    const std::string nfo = file("info.nfo", 20000);
    // The first path is repeated, and the second is also listed as not recoverable. The repeat
    // collapses to one entry, and the path in both lists ends up only in the non-recoverable one.
    choices.recoverableFiles = {a, nfo, a};
    choices.nonRecoverableFiles = {nfo, nfo};
    // One recoverable file remains, so 7 also shows that an explicit count is not cut down to the
    // number of files.
    choices.volumeCount = 7;
    choices.outputDirectory = "/somewhere/else///";
    choices.baseName = "named";
    const std::optional<CreateRequest> request = prepareCreateRequest(choices, ui_);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->recoverableFiles, std::vector<std::string>{a});
    EXPECT_EQ(request->nonRecoverableFiles, std::vector<std::string>{nfo});
    EXPECT_EQ(request->volumeCount, 7u);
    EXPECT_EQ(request->outputDirectory, "/somewhere/else");
    EXPECT_EQ(request->baseFileName, "named");
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(CreateRequestFilesTest, NoUsableFileIsRefusedWithTheDialogsMessage) {
    CreateChoices choices;
    choices.recoverableFiles = {file("empty.rar", 0)};
    choices.nonRecoverableFiles = {(dir_ / "gone.nfo").string()};
    // Each unusable file asks its own question, one for the empty file and one for the path that
    // was never created. Both are answered Yes, so the refusal comes from having nothing left.
    ui_.answer(true);
    ui_.answer(true);
    EXPECT_FALSE(prepareCreateRequest(choices, ui_));
    EXPECT_EQ(ui_.questions.size(), 2u);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text,
              "No files have been selected. Please select at least one file, or cancel the "
              "operation.");
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Error);
}

TEST_F(CreateRequestFilesTest, SmallFileWarningWhenTheSmallestIsTooSmallForTheLargest) {
    struct Case {
        std::size_t small;
        std::size_t large;
        bool warned;
    };
    // 112629 is exactly 11 times 10239 and warns, while 54999 is one byte short of 11 times 5000
    // and does not. A smallest file of 10240 bytes brings no warning even beside one over 97 times
    // its size.
    for (const Case& c : std::vector<Case>{
             {5000, 60000, true}, {5000, 54999, false}, {10240, 1000000, false}, {10239, 112629, true}}) {
        // The UI outlives each round, so questions from the previous case would otherwise be read
        // as this one's.
        ui_.clearRecord();
        CreateChoices choices;
        choices.recoverableFiles = {file("small.rar", c.small), file("large.rar", c.large)};
        // Not recoverable files take no part in the test.
        choices.nonRecoverableFiles = {file("tiny.nfo", 10)};
        // The warning is the dialog's question: answered No, nothing is made.
        EXPECT_EQ(prepareCreateRequest(choices, ui_).has_value(), !c.warned);
        const bool warned = !ui_.questions.empty() &&
                            ui_.questions[0].text.starts_with(
                                "***    IMPORTANT    ***    READ ALL OF THIS    ***\n\nThe "
                                "smallest recoverable file is smaller than 10% of the\n");
        EXPECT_EQ(warned, c.warned) << c.small << " and " << c.large;
        EXPECT_TRUE(ui_.messages.empty());
        if (c.warned) {
            ui_.answer(true);
            EXPECT_TRUE(prepareCreateRequest(choices, ui_));
        }
    }
}

} // namespace
} // namespace vorlan::cli
