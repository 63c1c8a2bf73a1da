// SPDX-License-Identifier: MIT
#include "par1/fix_names_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "support/par_fixture.h"
#include "support/scoped_environment.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using testing::Bytes;
using testing::FixtureFile;
using testing::patternBytes;
using testing::ScopedEnvironment;
using testing::TempDirectory;
namespace fs = std::filesystem;

constexpr const char* kBase = "set";

// Records what the search asks of the command and plays a scripted Stop.
class ScriptedHost : public FixNamesHost {
public:
    void setStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void pumpMessages() override {
        ++pumps;
        if (pumps == stopAtPump) stop = true;
    }
    bool stopRequested() const override { return stop; }
    bool confirmCancel(const std::string& question) override {
        questions.push_back(question);
        return answerYes;
    }
    void resumeAfterDeclinedStop() override {
        stop = false;
        ++resumes;
    }

    std::vector<std::string> statusTexts;
    std::vector<std::string> questions;
    int pumps = 0;
    int stopAtPump = -1;
    bool stop = false;
    bool answerYes = true;
    int resumes = 0;
};

struct ProgressLog {
    std::vector<std::pair<std::string, float>> calls;
    // The call (counting from 0) whose answer is a confirmed cancel.
    int cancelAtCall = -1;

    static bool callback(void* self, const std::string& text, float percent) {
        auto* log = static_cast<ProgressLog*>(self);
        log->calls.emplace_back(text, percent);
        return static_cast<int>(log->calls.size()) - 1 != log->cancelAtCall;
    }
    std::vector<float> percentsOf(const std::string& text) const {
        std::vector<float> percents;
        for (const auto& [t, p] : calls) {
            if (t == text) percents.push_back(p);
        }
        return percents;
    }
};

// The set of `files` with an index file and `volumes` recovery volumes in a
// temporary directory; the data files are not written. Statuses as a first
// check pass would leave them are set by the tests.
class FixNamesScanTest : public ::testing::Test {
protected:
    void makeSet(const std::vector<FixtureFile>& files, std::uint32_t volumes) {
        files_ = files;
        const auto onDisk = testing::writeParSet(directory.path(), kBase, files, volumes, false);
        set.directory = directory.path().string();
        set.baseName = kBase;
        set.setHash = onDisk.setHash;
        for (std::size_t i = 0; i < files.size(); ++i) {
            DataFile& file = set.dataFiles.emplace_back();
            file.name = files[i].name;
            file.directory = set.directory;
            file.fileSize = static_cast<std::uint32_t>(onDisk.entries[i].fileSize);
            file.fileMd5 = onDisk.entries[i].md5;
            file.md5First16k = onDisk.entries[i].md5First16k;
            file.recoverable = files[i].recoverable;
            setStatus(file, FileStatus::Missing);
        }
        for (std::uint32_t volume = 0; volume <= volumes; ++volume) {
            ParityFile& parity = set.parityFiles.emplace_back();
            parity.name = testing::volumeName(kBase, volume);
            parity.directory = set.directory;
            parity.volumeNumber = volume;
            setStatus(parity, FileStatus::Valid);
        }
    }

    template <typename Record>
    static void setStatus(Record& record, FileStatus status) {
        record.status = status;
        record.statusText = statusLabel(status);
    }

    const Bytes& content(std::size_t index) const { return files_.at(index).content; }
    void write(const std::string& name, const Bytes& bytes) {
        testing::writeFileBytes(directory / name, bytes);
    }
    // Volume `volume` of the set, written under `name`.
    void writeVolume(const std::string& name, std::uint64_t volume) {
        write(name, testing::parImageFor(files_, volume).bytes());
    }

    FixNamesScanResult scan() {
        return scanForMisnamedFiles(set, &ProgressLog::callback, &progress, host);
    }

    static std::vector<std::pair<std::string, std::string>> pairsOf(const RenamePlan& plan) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            pairs.emplace_back(plan.currentNames[i], plan.properNames[i]);
        }
        return pairs;
    }
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    TempDirectory home;
    ScopedEnvironment config{"XDG_CONFIG_HOME", home.path().string()};
    TempDirectory directory;
    ParitySet set;
    ScriptedHost host;
    ProgressLog progress;
    std::vector<FixtureFile> files_;
};

TEST_F(FixNamesScanTest, SwappedDataFilesAreProposedBothWaysAndRenamedBack) {
    makeSet(testing::sampleFiles(), 1);  // alpha 1000 bytes, beta 3000, gamma 17000
    // alpha and gamma swapped; beta is fine.
    write("alpha.bin", content(2));
    write("gamma.bin", content(0));
    write("beta.bin", content(1));
    setStatus(set.dataFiles[0], FileStatus::Corrupt);
    setStatus(set.dataFiles[1], FileStatus::Valid);
    setStatus(set.dataFiles[2], FileStatus::Corrupt);

    FixNamesScanResult result = scan();
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(pairsOf(result.plan),
              (Pairs{{"alpha.bin", "gamma.bin"}, {"gamma.bin", "alpha.bin"}}));
    EXPECT_EQ(host.statusTexts, std::vector<std::string>{"Scanning files..."});
    // Listing: alpha, beta, gamma, set.p01, set.par; beta is settled.
    EXPECT_THAT(progress.percentsOf("Scanning files..."),
                ::testing::Pointwise(::testing::FloatEq(),
                                     std::vector<float>{20.0f, 40.0f, 60.0f, 80.0f, 100.0f}));
    EXPECT_THAT(progress.percentsOf("Finding relevant data files..."),
                ::testing::Pointwise(::testing::FloatEq(),
                                     std::vector<float>{0.0f, 25.0f, 50.0f, 75.0f}));

    applyRenamePlan(set.directory, result.plan, set.dataFiles, {}, nullptr, nullptr);
    EXPECT_EQ(testing::readFileBytes(directory / "alpha.bin"), content(0));
    EXPECT_EQ(testing::readFileBytes(directory / "gamma.bin"), content(2));
    EXPECT_EQ(set.dataFiles[0].status, FileStatus::Valid);
    EXPECT_EQ(set.dataFiles[2].status, FileStatus::Valid);
}

TEST_F(FixNamesScanTest, VolumesAreProposedOnlyWhereTheSetLacksAValidOne) {
    makeSet(testing::sampleFiles(), 3);
    for (std::size_t i = 0; i < 3; ++i) write(files_[i].name, content(i));
    for (DataFile& file : set.dataFiles) setStatus(file, FileStatus::Valid);
    setStatus(set.parityFiles[0], FileStatus::Missing);  // set.par
    setStatus(set.parityFiles[2], FileStatus::Missing);  // set.p02
    setStatus(set.parityFiles[3], FileStatus::Corrupt);  // set.p03
    fs::remove(directory / "set.par");
    fs::remove(directory / "set.p02");
    write("set.p03", patternBytes(500, 9));

    writeVolume("download-index", 0);     // the missing index file
    writeVolume("download.002", 2);       // a missing volume
    writeVolume("x.p03", 3);              // replaces the corrupt one
    writeVolume("set.p07", 1);            // volume 1 is Valid already
    writeVolume("SET.P02.copy", 2);       // another copy of volume 2, first in byte order
    writeVolume("weird.bin", 19100);      // a number no safe name expresses
    // Names differing only in case are other names: see
    // CaseOnlyDifferencesAreOtherNames.

    const FixNamesScanResult result = scan();
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(pairsOf(result.plan), (Pairs{{"SET.P02.copy", "set.p02"},
                                           {"download-index", "set.par"},
                                           {"x.p03", "set.p03"}}));
}

TEST_F(FixNamesScanTest, CaseOnlyDifferencesAreOtherNames) {
    makeSet(testing::sampleFiles(), 2);
    setStatus(set.parityFiles[2], FileStatus::Missing);
    fs::remove(directory / "set.p02");
    writeVolume("SET.P02", 2);
    write("ALPHA.BIN", content(0));
    const FixNamesScanResult result = scan();
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(pairsOf(result.plan), (Pairs{{"ALPHA.BIN", "alpha.bin"}, {"SET.P02", "set.p02"}}));
}

TEST_F(FixNamesScanTest, OnlyTheFirstOfTwoCopiesInNameOrderIsProposed) {
    makeSet(testing::sampleFiles(), 1);
    write("beta.bin", content(1));
    write("gamma.bin", content(2));
    setStatus(set.dataFiles[1], FileStatus::Valid);
    setStatus(set.dataFiles[2], FileStatus::Valid);
    // Created in the opposite order; 'Z' sorts before 'a' in byte order.
    write("a-copy", content(0));
    write("Z-copy", content(0));

    const FixNamesScanResult result = scan();
    EXPECT_EQ(pairsOf(result.plan), (Pairs{{"Z-copy", "alpha.bin"}}));
}

TEST_F(FixNamesScanTest, SameSizeOtherContentIsJudgedByItsFirst16KiBOnly) {
    // gamma is 17000 bytes: its first 16 KiB fingerprint differs from its
    // whole-file one.
    makeSet(testing::sampleFiles(), 1);
    write("alpha.bin", content(0));
    write("beta.bin", content(1));
    setStatus(set.dataFiles[0], FileStatus::Valid);
    setStatus(set.dataFiles[1], FileStatus::Valid);
    const Bytes other = patternBytes(content(2).size(), 77);
    write("other", other);

    // The record claims the whole-file fingerprint of `other` but keeps
    // gamma's first-16 KiB fingerprint: only a whole-file hash of `other`
    // would match it, and that hash must not be computed.
    set.dataFiles[2].fileMd5 = md5Of(other.data(), other.size());
    EXPECT_TRUE(scan().plan.empty());

    // With the record's first-16 KiB fingerprint matching, it is proposed.
    set.dataFiles[2].md5First16k = md5Of(other.data(), 16384);
    EXPECT_EQ(pairsOf(scan().plan), (Pairs{{"other", "gamma.bin"}}));
}

TEST_F(FixNamesScanTest, ValidDataFilesAreNeverOpenedAndOtherEntriesFailQuietly) {
    makeSet(testing::sampleFiles(), 1);
    // beta is Valid (by an earlier check) though its bytes are alpha's now:
    // its name settles it without a look at the content.
    write("beta.bin", content(0));
    setStatus(set.dataFiles[1], FileStatus::Valid);
    fs::create_directory(directory / "a-directory");
    fs::create_symlink("nowhere", directory / "dangling");
    write("empty", {});
    const FixNamesScanResult result = scan();
    EXPECT_EQ(result.message, "");
    EXPECT_TRUE(result.plan.empty());
}

TEST_F(FixNamesScanTest, CancelsEndWithTheirMessages) {
    makeSet(testing::sampleFiles(), 1);
    write("copy", content(0));

    // During the listing.
    progress.cancelAtCall = 1;
    EXPECT_EQ(scan().message, "An error has occurred:\n\nOperation cancelled");

    // While finding the relevant files: listing has 3 entries, so call 3 is
    // the first "Finding relevant data files...".
    progress = {};
    progress.cancelAtCall = 3;
    FixNamesScanResult result = scan();
    EXPECT_EQ(result.message, "Operation cancelled");
    EXPECT_TRUE(result.plan.empty());
    EXPECT_EQ(progress.calls.back().first, "Finding relevant data files...");
}

TEST_F(FixNamesScanTest, StopBetweenFingerprintsAsksBeforeCancelling) {
    makeSet(testing::sampleFiles(), 1);
    write("copy", content(0));

    host.stopAtPump = 1;
    host.answerYes = true;
    FixNamesScanResult result = scan();
    EXPECT_EQ(result.message, "Operation cancelled");
    EXPECT_TRUE(result.plan.empty());
    EXPECT_EQ(host.questions, std::vector<std::string>{"Are you sure you wish to cancel?"});

    host = {};
    host.stopAtPump = 1;
    host.answerYes = false;
    result = scan();
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(pairsOf(result.plan), (Pairs{{"copy", "alpha.bin"}}));
    EXPECT_EQ(host.resumes, 1);
    EXPECT_FALSE(host.stop);
}

TEST_F(FixNamesScanTest, UnreadableDirectoryAndNothingToDo) {
    makeSet(testing::sampleFiles(), 1);
    EXPECT_EQ(scan().message, "");  // nothing under another name
    EXPECT_TRUE(scan().plan.empty());

    set.directory = (directory / "not-there").string();
    const FixNamesScanResult result = scan();
    EXPECT_EQ(result.message, "Unable to get directory listing");
    EXPECT_TRUE(result.plan.empty());
}

} // namespace
} // namespace vorlan
