// SPDX-License-Identifier: MIT
#include "io/publish.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/file_faults.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectory;
using Tree = std::map<std::string, std::string>;

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Everything under `root` by relative path, with each regular file's
// content: what a failed publish must leave as it found it.
Tree treeOf(const fs::path& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        tree[name] = entry.is_regular_file() ? contentOf(entry.path())
                     : entry.is_directory()  ? "<directory>"
                                             : "<other>";
    }
    return tree;
}

// Two rebuilt files in two directories: a.bin replaces a damaged file, and
// sub/b.bin takes the place of a missing one.
class PublishTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "sub");
        writeText(root_ / "a.bin", "damaged a");
    }

    void stage() {
        files_ = std::vector<StagedFile>(2);
        stageOne(files_[0], root_.path().string(), "a.bin", "rebuilt a");
        stageOne(files_[1], (root_ / "sub").string(), "b.bin", "rebuilt b");
    }

    static void stageOne(StagedFile& file, const std::string& directory, const std::string& name,
                         const std::string& content) {
        ASSERT_TRUE(file.create(directory, name));
        ASSERT_TRUE(file.append(content.data(), content.size()));
        ASSERT_TRUE(file.finish());
    }

    std::vector<PublishTarget> targets() {
        return {{&files_[0], "a.bin"}, {&files_[1], "sub/b.bin"}};
    }

    TempDirectory root_;
    std::vector<StagedFile> files_;
};

TEST_F(PublishTest, PutsEveryFileInPlaceAndKeepsTheDamagedOne) {
    stage();
    const PublishOutcome outcome = publishTogether(targets(), true);
    ASSERT_TRUE(outcome.ok()) << outcome.failedPath;
    EXPECT_EQ(outcome.published, (std::vector<bool>{true, true}));
    EXPECT_TRUE(outcome.refused.empty());
    EXPECT_EQ(outcome.kept, (std::vector<std::pair<std::string, std::string>>{{"a.bin", "a.bin.1"}}));
    files_.clear();
    EXPECT_EQ(treeOf(root_.path()), (Tree{{"a.bin", "rebuilt a"},
                                          {"a.bin.1", "damaged a"},
                                          {"sub", "<directory>"},
                                          {"sub/b.bin", "rebuilt b"}}));
}

// A failure after the first file went into place, at the commit of the
// second or at the sync of either directory, leaves every target and
// directory as it was: the first file reverted, no kept copy, no temporary.
TEST_F(PublishTest, AFailureLeavesEveryTargetAsItWas) {
    struct Case {
        const char* what;
        FileFault fault;
        PublishFailure failure;
        std::string failedPath;
    };
    const std::string root = root_.path().string();
    const std::vector<Case> cases = {
        {"commit of the second file", {FileCall::Rename, 2, EIO}, PublishFailure::Commit,
         (root_ / "sub" / "b.bin").string()},
        {"sync of the first directory", {FileCall::Sync, 1, EIO}, PublishFailure::SyncDirectory, root},
        {"sync of the second directory", {FileCall::Sync, 2, ENOSPC}, PublishFailure::SyncDirectory,
         (root_ / "sub").string()},
    };
    const Tree before = treeOf(root_.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage();
        PublishOutcome outcome;
        {
            const FileFaultSession session(root, c.fault);
            outcome = publishTogether(targets(), true);
            EXPECT_TRUE(session.fired());
        }
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.failedPath, c.failedPath);
        EXPECT_EQ(outcome.error, c.fault.error);
        EXPECT_EQ(outcome.published, (std::vector<bool>{false, false}));
        EXPECT_TRUE(outcome.kept.empty());
        files_.clear();
        EXPECT_EQ(treeOf(root_.path()), before);
    }
}

// A target whose place another kind of file took meanwhile is left out and
// named; the others still go into place. With none left, nothing does.
TEST_F(PublishTest, ATargetThatMayNotBeReplacedIsLeftOutAndNamed) {
    ASSERT_EQ(::mkfifo((root_ / "sub" / "b.bin").c_str(), 0600), 0);
    stage();
    const PublishOutcome outcome = publishTogether(targets(), false);
    ASSERT_TRUE(outcome.ok()) << outcome.failedPath;
    EXPECT_EQ(outcome.published, (std::vector<bool>{true, false}));
    ASSERT_EQ(outcome.refused.size(), 1u);
    EXPECT_EQ(outcome.refused[0].name, "sub/b.bin");
    EXPECT_EQ(outcome.refused[0].reason, "Not a regular file; it was left as it is.");
    files_.clear();
    const Tree settled = {{"a.bin", "rebuilt a"}, {"sub", "<directory>"}, {"sub/b.bin", "<other>"}};
    EXPECT_EQ(treeOf(root_.path()), settled);

    // The refused file's temporary goes at once.
    files_ = std::vector<StagedFile>(1);
    stageOne(files_[0], (root_ / "sub").string(), "b.bin", "rebuilt b");
    const PublishOutcome none = publishTogether({{&files_[0], "sub/b.bin"}}, true);
    EXPECT_EQ(none.failure, PublishFailure::NothingLeft);
    EXPECT_EQ(none.refused.size(), 1u);
    EXPECT_EQ(none.published, std::vector<bool>{false});
    EXPECT_EQ(treeOf(root_.path()), settled);
}

} // namespace
} // namespace vorlan
