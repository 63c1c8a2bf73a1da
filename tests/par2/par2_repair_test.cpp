// SPDX-License-Identifier: MIT
// Repairs of sets our own creator writes, for what a set from the installed
// tool cannot stage: a target that changes while the rebuild runs.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "io/file_descriptor.h"
#include "par2/par2_check.h"
#include "par2/par2_creator.h"
#include "par2/par2_repair.h"
#include "par2/par2_set.h"
#include "support/par_fixture.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using namespace testing;
namespace fs = std::filesystem;

struct SetFile {
    std::string name;
    Bytes content;
};

// Runs `action` at the repair's first progress report, once: after the
// check chose the targets, before anything is published.
bool actOnce(void* context, const std::string&, float) {
    auto& action = *static_cast<std::function<void()>*>(context);
    if (action) std::exchange(action, nullptr)();
    return true;
}

class Par2RepairTest : public ::testing::Test {
protected:
    // a.bin and b.bin in 1024-byte slices, with recovery slices enough for
    // both.
    void SetUp() override { createSet(8); }

    void createSet(std::uint32_t recoverySlices) {
        Par2CreateJob job;
        for (const SetFile& file : files_) {
            writeFileBytes(pathOf(file.name), file.content);
            job.files.push_back({pathOf(file.name).string(), file.name});
        }
        job.sliceSize = 1024;
        job.recoveryFileSizes = {recoverySlices};
        job.outputDirectory = directory_.path().string();
        job.baseName = "set";
        job.creator = "test";
        Par2CreateResult created;
        std::string error;
        ASSERT_TRUE(createPar2Set(job, created, error)) << error;
    }

    fs::path pathOf(const std::string& name) const { return directory_ / name; }

    std::vector<std::string> temporaries() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(directory_.path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".vorlan-tmp-") != std::string::npos) found.push_back(name);
        }
        return found;
    }

    TempDirectory directory_;
    const std::vector<SetFile> files_ = {{"a.bin", patternBytes(3000, 1)}, {"b.bin", patternBytes(2500, 2)}};
};

// Both files are missing, and b.bin's place is taken while the rebuild runs
// (a download starting, say): b.bin is left as it is and named, and a.bin is
// rebuilt all the same.
TEST_F(Par2RepairTest, ATargetThatMayNotBeReplacedIsNamedAndTheOthersAreRebuilt) {
    FileDescriptor writer;
    struct Case {
        const char* what;
        std::function<void()> change;  // to b.bin, during the repair
        std::string reason;
        std::function<void()> expectB;
    };
    const fs::path b = pathOf("b.bin");
    const std::vector<Case> cases = {
        {"a FIFO put in its place", [&] { ASSERT_EQ(::mkfifo(b.c_str(), 0600), 0); },
         "Not a regular file; it was left as it is.",
         [&] { EXPECT_TRUE(fs::is_fifo(b)); }},
        {"a file created and held open for writing",
         [&] {
             writer.reset(::open(b.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
             ASSERT_TRUE(writer.valid());
         },
         "Another program has the file open for writing; it was left as it is.",
         [&] {
             writer.reset();
             EXPECT_EQ(fs::file_size(b), 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(pathOf("a.bin"));
        fs::remove(b);
        Par2Set set;
        std::string error;
        ASSERT_TRUE(set.load(pathOf("set.par2").string(), error)) << error;
        Par2Check check;
        check.run(set);
        ASSERT_TRUE(check.repairable);

        std::function<void()> change = c.change;
        Par2RepairOptions options;
        options.progress = &actOnce;
        options.progressContext = &change;
        Par2RepairResult result;
        EXPECT_TRUE(repairPar2Set(set, check, error, options, &result)) << error;
        EXPECT_FALSE(change);  // it ran
        ASSERT_EQ(result.refused.size(), 1u);
        EXPECT_EQ(result.refused[0].name, "b.bin");
        EXPECT_EQ(result.refused[0].reason, c.reason);
        EXPECT_EQ(readFileBytes(pathOf("a.bin")), files_[0].content);
        const auto statusOf = [&set](const std::string& name) {
            for (const Par2Member& member : set.members) {
                if (member.name == name) return member.status;
            }
            return FileStatus::Unknown;
        };
        EXPECT_EQ(statusOf("a.bin"), FileStatus::Valid);
        EXPECT_NE(statusOf("b.bin"), FileStatus::Valid);
        EXPECT_TRUE(temporaries().empty());
        c.expectB();
    }
}

// A member another program holds open for writing is not replaced, but the
// slices it holds still serve another file's rebuild: with recovery slices
// for a.bin's alone, a.bin comes back. Should the held file change after the
// check, the rebuilt file does not hash right and nothing is published.
TEST_F(Par2RepairTest, AHeldFileStillServesAnotherFilesRebuild) {
    fs::remove(pathOf("set.par2"));
    for (const auto& entry : fs::directory_iterator(directory_.path())) {
        if (entry.path().extension() == ".par2") fs::remove(entry.path());
    }
    createSet(3);  // a.bin's three slices and no more
    for (const bool changedAfterCheck : {true, false}) {
        SCOPED_TRACE(changedAfterCheck ? "the held file changes after the check" : "the held file stays");
        fs::remove(pathOf("a.bin"));
        writeFileBytes(pathOf("b.bin"), files_[1].content);
        const FileDescriptor writer(::open(pathOf("b.bin").c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_TRUE(writer.valid());
        Par2Set set;
        std::string error;
        ASSERT_TRUE(set.load(pathOf("set.par2").string(), error)) << error;
        Par2Check check;
        check.run(set);
        const auto held = std::find_if(set.members.begin(), set.members.end(),
                                       [](const Par2Member& member) { return member.name == "b.bin"; });
        ASSERT_NE(held, set.members.end());
        ASSERT_TRUE(held->held) << held->statusText;
        EXPECT_EQ(held->blocksIntact, 3u);
        EXPECT_EQ(check.missingBlocks, 3u);
        EXPECT_TRUE(check.repairable);

        std::function<void()> change;
        if (changedAfterCheck) {
            change = [&] {
                const std::uint8_t byte = 0x5A;
                ASSERT_EQ(::pwrite(writer.get(), &byte, 1, 100), 1);
            };
        }
        Par2RepairOptions options;
        options.progress = &actOnce;
        options.progressContext = &change;
        Par2RepairResult result;
        const bool repaired = repairPar2Set(set, check, error, options, &result);
        EXPECT_TRUE(temporaries().empty());
        if (changedAfterCheck) {
            EXPECT_FALSE(repaired);
            EXPECT_EQ(error, "The rebuilt a.bin does not match its checksum");
            EXPECT_FALSE(fs::exists(pathOf("a.bin")));
            continue;
        }
        ASSERT_TRUE(repaired) << error;
        EXPECT_EQ(readFileBytes(pathOf("a.bin")), files_[0].content);
        EXPECT_EQ(readFileBytes(pathOf("b.bin")), files_[1].content);
        ASSERT_EQ(result.refused.size(), 1u);
        EXPECT_EQ(result.refused[0].name, "b.bin");
    }
}

} // namespace
} // namespace vorlan
