// SPDX-License-Identifier: MIT
#include "par1/recovery_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/file_faults.h"
#include "app/options.h"
#include "par1/creation_engine.h"
#include "par1/volume_search.h"
#include "support/engine_fixture.h"

namespace vorlan {
namespace {

using testing::Bytes;
using testing::FixtureFile;
using testing::patternBytes;
using testing::ProgressLog;
using testing::readFileBytes;
using testing::writeFileBytes;

// Runs restoreDataFiles on real files: a test writes data files and PAR volumes, damages some,
// restores and compares the bytes on disk with the originals. The statuses in the records tell the
// engine what is damaged, so disk and records have to be changed together, which damage does. A
// rebuilt file's record turns Unknown, and an Unknown record blocks the next run, so repeated runs
// need fresh records. Refusals, faults and cancelling must leave the damaged files as they were
// and no temporaries behind. Messages collect in ui_, and refusals start with the heading below,
// except for a singular choice of volumes.
constexpr const char* kHeading = "Unable to restore data files: \n\n";

class RecoveryEngineTest : public testing::EngineTest {
protected:
    // Data records of `files` with every recoverable one Valid.
    std::vector<DataFile> checkedRecords(const std::vector<FixtureFile>& files) const {
        std::vector<DataFile> records = dataRecords(files);
        // The status is set without looking at the recoverable flag, so a file outside the parity
        // calculation counts as checked too.
        for (DataFile& record : records) record.status = FileStatus::Valid;
        return records;
    }

    // Replaces file `index` on disk by `content` and marks it `status`;
    // an absent content removes the file.
    void damage(std::vector<DataFile>& records, std::size_t index, FileStatus status,
                const std::optional<Bytes>& content) const {
        // An empty Bytes is not the same as nullopt: it leaves a file of size 0. Removing a file
        // that is already gone is no error, so the same damage can be applied twice.
        if (content) {
            writeFileBytes(pathOf(records[index].name), *content);
        } else {
            std::filesystem::remove(pathOf(records[index].name));
        }
        records[index].status = status;
    }

    // A single index of -1 rebuilds every damaged file, and a value from 0 up picks one record.
    // Without a log the callback is null as well, so the two are passed or left out together.
    bool restore(const std::vector<ParityFile>& parity, std::vector<DataFile>& records,
                 int singleIndex = -1, ProgressLog* log = nullptr) {
        return restoreDataFiles(parity, records, 8, log ? &ProgressLog::callback : nullptr, log,
                                singleIndex, ui_);
    }

    void expectContent(const FixtureFile& file) const {
        EXPECT_EQ(readFileBytes(pathOf(file.name)), file.content) << file.name;
    }
};

std::vector<FixtureFile> threeFiles() {
    return {{"alpha.bin", patternBytes(70000, 1)},
            {"beta.bin", patternBytes(150000, 2)},
            {"gamma.bin", patternBytes(1000, 3)}};
}

TEST_F(RecoveryEngineTest, CorruptFileIsXorOfTheOthersAndVolumeOne) {
    const auto files = threeFiles();
    writeReferenceSet("set", files, 1);
    auto records = checkedRecords(files);
    Bytes corrupt = files[0].content;
    corrupt[5] ^= 0x40;
    damage(records, 0, FileStatus::Corrupt, corrupt);
    ProgressLog log;

    ASSERT_TRUE(restore(parityRecords("set", 1), records, -1, &log)) << ::testing::PrintToString(messageTexts());

    // Volume 1 is the plain exclusive or, so the file is that of the others.
    Bytes expected = testing::referenceParity(files, 1);
    for (std::size_t i = 1; i < files.size(); ++i) {
        for (std::size_t b = 0; b < files[i].content.size(); ++b) expected[b] ^= files[i].content[b];
    }
    expected.resize(files[0].content.size());
    EXPECT_EQ(readFileBytes(pathOf("alpha.bin")), expected);
    // A rebuilt file is not declared Valid; it has to be checked first. Records of files that were
    // not rebuilt keep their status.
    EXPECT_EQ(records[0].status, FileStatus::Unknown);
    EXPECT_EQ(records[0].statusText, "Unknown");
    EXPECT_EQ(records[1].status, FileStatus::Valid);
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_TRUE(testing::leftoverTemporaries(setDir()).empty());
    // One report before each of the three stripes; the percentage climbs.
    ASSERT_EQ(log.reports.size(), 3u);
    EXPECT_EQ(log.reports.front().text, "Recovering data files...");
    EXPECT_EQ(log.reports.back().text, "Recovering data files...");
    for (std::size_t i = 1; i < log.reports.size(); ++i) {
        EXPECT_GE(log.reports[i].percent, log.reports[i - 1].percent);
    }
    EXPECT_LE(log.reports.back().percent, 100.0f);
}

// Files of every size relation to the largest file S, each rebuilt alone
// and in a group, come back with exactly their recorded size.
TEST_F(RecoveryEngineTest, RebuiltFilesHaveExactlyTheirRecordedSize) {
    // odd.bin reaches one byte into its second stripe, and empty.bin has nothing to rebuild but
    // must still end up with size 0. plain.txt is not recoverable and therefore appears in no
    // damaged group.
    const std::vector<FixtureFile> files = {{"small.bin", patternBytes(10, 1)},
                                            {"empty.bin", {}},
                                            {"large.bin", patternBytes(200001, 3)},
                                            {"odd.bin", patternBytes(65537, 4)},
                                            {"plain.txt", patternBytes(400, 5), false}};
    writeReferenceSet("set", files, 3);
    // {0, 1, 3} needs all three volumes. {2, 3} includes the largest file, whose content on disk
    // is then wrong and longer than recorded, so the length to rebuild has to come from the
    // records.
    const std::vector<std::vector<std::size_t>> damagedGroups = {{0}, {1}, {0, 1}, {0, 1, 3}, {2, 3}};
    for (const auto& group : damagedGroups) {
        // Puts the original content back, so that each group starts from intact files and not from
        // the result of the previous one.
        writeDataFiles(files);
        auto records = checkedRecords(files);
        for (std::size_t index : group) {
            // A longer, wrong file: the rebuilt one must be cut to size.
            damage(records, index, FileStatus::Corrupt, patternBytes(files[index].content.size() + 999, 77));
        }
        ASSERT_TRUE(restore(parityRecords("set", 3), records)) << ::testing::PrintToString(messageTexts());
        for (const FixtureFile& file : files) expectContent(file);
    }
}

// Files across several 64 KiB stripes, ending on and off a stripe, with a
// missing file, a missing size-0 file and volumes read at offsets past
// their header.
TEST_F(RecoveryEngineTest, FilesOfEveryStripeShapeComeBackExactly) {
    // 131072 bytes end exactly on the second stripe, 65535 one byte before the end of the first,
    // and 300000 inside the fifth.
    const std::vector<FixtureFile> files = {{"a.bin", patternBytes(300000, 11)},
                                            {"b.bin", patternBytes(131072, 12)},
                                            {"c.bin", patternBytes(65535, 13)},
                                            {"d.bin", {}},
                                            {"e.bin", patternBytes(250000, 15)}};
    writeReferenceSet("set", files, 4);
    writeDataFiles(files);
    auto records = checkedRecords(files);
    // Four damaged files against four volumes leave no volume to spare. Missing, Corrupt and Error
    // all count as damaged, whatever is left of the file on disk.
    damage(records, 0, FileStatus::Missing, std::nullopt);
    damage(records, 2, FileStatus::Corrupt, Bytes{1, 2, 3});
    damage(records, 3, FileStatus::Missing, std::nullopt);
    damage(records, 4, FileStatus::Error, patternBytes(1000, 5));
    ASSERT_TRUE(restore(parityRecords("set", 4), records)) << ::testing::PrintToString(messageTexts());
    for (const FixtureFile& file : files) expectContent(file);
}

// With no memory to spare the stripes are 4 KiB; the files come back the
// same.
TEST_F(RecoveryEngineTest, NarrowStripesRebuildTheSameFiles) {
    ASSERT_TRUE(writeOption(options::memoryPercent, 0));
    // With 4096-byte stripes 30000 bytes take eight, 8192 end exactly on the second, and 4097
    // reach one byte into it.
    const std::vector<FixtureFile> files = {{"a.bin", patternBytes(30000, 21)},
                                            {"b.bin", patternBytes(8192, 22)},
                                            {"c.bin", patternBytes(4097, 23)}};
    writeReferenceSet("set", files, 2);
    auto records = checkedRecords(files);
    damage(records, 0, FileStatus::Missing, std::nullopt);
    damage(records, 2, FileStatus::Corrupt, Bytes{9});
    ASSERT_TRUE(restore(parityRecords("set", 2), records)) << ::testing::PrintToString(messageTexts());
    for (const FixtureFile& file : files) expectContent(file);
}

TEST_F(RecoveryEngineTest, SingleFileModeRebuildsOnlyTheNamedFile) {
    const std::vector<FixtureFile> files = {{"a.bin", patternBytes(5000, 1)},
                                            {"b.bin", patternBytes(9000, 2)},
                                            {"c.bin", patternBytes(7000, 3)},
                                            {"d.bin", patternBytes(8000, 4)}};
    writeReferenceSet("set", files, 3);
    auto records = checkedRecords(files);
    damage(records, 0, FileStatus::Corrupt, Bytes{9, 9});
    damage(records, 1, FileStatus::Missing, std::nullopt);
    // Misnamed counts as damaged like the other states, so three files are unknown to the
    // calculation and all three volumes are needed, although only d.bin is to be written.
    damage(records, 3, FileStatus::Misnamed, Bytes{7});

    ASSERT_TRUE(restore(parityRecords("set", 3), records, 3)) << ::testing::PrintToString(messageTexts());

    expectContent(files[3]);
    EXPECT_EQ(records[3].status, FileStatus::Unknown);
    EXPECT_EQ(readFileBytes(pathOf("a.bin")), (Bytes{9, 9}));
    EXPECT_FALSE(std::filesystem::exists(pathOf("b.bin")));
    EXPECT_EQ(records[0].status, FileStatus::Corrupt);
    EXPECT_EQ(records[1].status, FileStatus::Missing);
    EXPECT_TRUE(testing::leftoverTemporaries(setDir()).empty());

    // Three volumes are still needed for three damaged files.
    auto twoVolumes = parityRecords("set", 3);
    // Index 0 holds the index file, so index 3 is volume 3. Without it two volumes face three
    // damaged files.
    twoVolumes[3].status = FileStatus::Corrupt;
    // The first run left this record Unknown, which would be refused as unchecked before the
    // volumes are even counted.
    records[3].status = FileStatus::Corrupt;
    EXPECT_FALSE(restore(twoVolumes, records, 3));
    EXPECT_EQ(messageTexts().back(),
              std::string(kHeading) + "You do not have enough parity files to recover the set");
}

TEST_F(RecoveryEngineTest, RefusalsComeInOrderAndTouchNothing) {
    const auto files = threeFiles();
    // One refused call: the statuses of the three data files, those of the volumes from 1 up, the
    // single index and the message without its heading. A case may break several rules at once,
    // and the message then shows which one is tested first.
    struct Case {
        const char* name;
        std::vector<FileStatus> statuses;
        std::vector<FileStatus> volumeStatuses;  // volumes 1..n
        int singleIndex;
        std::string message;
    };
    // The first case also lacks volumes for its missing file, yet the unchecked file decides. The
    // last one needs just one volume but lists four for three recoverable files, and the surplus
    // alone makes it fail.
    const std::vector<Case> cases = {
        {"unchecked file, even with nothing else in order",
         {FileStatus::Missing, FileStatus::Unknown, FileStatus::Valid},
         {},
         -1,
         "All files need to be checked before recovery"},
        {"nothing damaged",
         {FileStatus::Valid, FileStatus::Valid, FileStatus::Valid},
         {FileStatus::Valid},
         -1,
         "There are no files to recover"},
        {"single index names a valid file",
         {FileStatus::Corrupt, FileStatus::Valid, FileStatus::Valid},
         {FileStatus::Valid},
         1,
         "There are no files to recover"},
        {"too few volumes",
         {FileStatus::Corrupt, FileStatus::Missing, FileStatus::Valid},
         {FileStatus::Valid, FileStatus::Corrupt},
         -1,
         "You do not have enough parity files to recover the set"},
        {"more volumes than recoverable files",
         {FileStatus::Corrupt, FileStatus::Valid, FileStatus::Valid},
         {FileStatus::Valid, FileStatus::Valid, FileStatus::Valid, FileStatus::Valid},
         -1,
         "Cannot have more parity files than recoverable data files"},
    };
    // Written once for all cases: a refusal must not change any file, so the next case finds them
    // intact.
    writeDataFiles(files);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_.clearRecord();
        auto records = dataRecords(files);
        // Only the records claim damage here; the files on disk keep their content, which is
        // compared after the refusal.
        for (std::size_t i = 0; i < records.size(); ++i) records[i].status = c.statuses[i];
        // No PAR file exists on disk: any read would fail differently.
        auto parity = parityRecords("set", static_cast<std::uint32_t>(c.volumeStatuses.size()));
        // The list starts with the index file, so volume n stands at index n and the statuses of
        // the case go one place further on.
        for (std::size_t v = 0; v < c.volumeStatuses.size(); ++v) parity[v + 1].status = c.volumeStatuses[v];
        EXPECT_FALSE(restore(parity, records, c.singleIndex));
        ASSERT_EQ(messageTexts(), std::vector<std::string>{kHeading + c.message});
        EXPECT_EQ(ui_.messages.front().icon, MessageIcon::Error);
        for (const FixtureFile& file : files) expectContent(file);
        EXPECT_TRUE(testing::leftoverTemporaries(setDir()).empty());
    }
}

// In PAR 1 volume v weighs file i by i to the power v - 1, and addition is exclusive or. Volumes
// 1, 2 and 4 use the exponents 0, 1 and 3, whose determinant for the files 1, 2 and 3 contains the
// factor 1 xor 2 xor 3 = 0. The equations then have no single solution, although three volumes
// face three missing files.
TEST_F(RecoveryEngineTest, SingularChoiceShowsOnlyTheSearchExplanation) {
    const std::vector<FixtureFile> files = {{"a", patternBytes(100, 1)},
                                            {"b", patternBytes(100, 2)},
                                            {"c", patternBytes(100, 3)},
                                            {"d", patternBytes(100, 4)}};
    writeReferenceSet("set", files, 4);
    auto records = checkedRecords(files);
    for (std::size_t i = 0; i < 3; ++i) damage(records, i, FileStatus::Missing, std::nullopt);
    auto parity = parityRecords("set", 4);
    parity[3].status = FileStatus::Corrupt;  // volumes 1, 2, 4 are singular for files 1..3

    // The outlook tells the same from the records alone.
    EXPECT_EQ(assessRecovery(parity, records, 8), RecoveryOutlook::Singular);
    EXPECT_FALSE(restore(parity, records));
    // One message in total: the earlier assessRecovery call adds none, and the explanation comes
    // without the usual heading.
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kNoSolvableCombinationMessage});
    EXPECT_FALSE(std::filesystem::exists(pathOf("a")));

    // With volume 3 back, 1, 2 and 3 form a solvable choice, so one unusable combination among
    // four volumes does not prevent the recovery.
    parity[3].status = FileStatus::Valid;
    EXPECT_EQ(assessRecovery(parity, records, 8), RecoveryOutlook::Ready);
    parity[2].status = FileStatus::Missing;
    // Volumes 1 and 4 are left for three missing files.
    parity[3].status = FileStatus::Missing;
    EXPECT_EQ(assessRecovery(parity, records, 8), RecoveryOutlook::TooFewVolumes);
    // Two volumes are still too few for the files, but an unchecked file is reported first.
    records[0].status = FileStatus::Unknown;
    EXPECT_EQ(assessRecovery(parity, records, 8), RecoveryOutlook::Unchecked);
    // With nothing damaged the shortage of volumes no longer matters.
    records = checkedRecords(files);
    EXPECT_EQ(assessRecovery(parity, records, 8), RecoveryOutlook::NothingToRecover);
    // The records were just reset to Valid while the three files are still absent, so this brings
    // both into step again before the real restore.
    for (std::size_t i = 0; i < 3; ++i) damage(records, i, FileStatus::Missing, std::nullopt);
    parity = parityRecords("set", 4);
    ui_.clearRecord();
    ASSERT_TRUE(restore(parity, records));
    for (const FixtureFile& file : files) expectContent(file);
}

// With more valid volumes than needed only the chosen ones are read: the
// others do not even exist on disk here.
TEST_F(RecoveryEngineTest, ReadsOnlyAsManyVolumesAsFilesToRebuild) {
    const std::vector<FixtureFile> files = {{"a", patternBytes(200000, 1)}, {"b", patternBytes(131072, 2)},
                                            {"c", patternBytes(70000, 3)}, {"d", patternBytes(262144, 4)},
                                            {"e", patternBytes(50000, 5)}};
    writeReferenceSet("set", files, 4);
    // Their records stay Valid, so an attempt to read either volume would fail on the absent file.
    // Two damaged files need two volumes, and 1 and 2 are enough.
    std::filesystem::remove(pathOf("set.p03"));
    std::filesystem::remove(pathOf("set.p04"));
    auto records = checkedRecords(files);
    damage(records, 1, FileStatus::Missing, std::nullopt);
    damage(records, 3, FileStatus::Corrupt, Bytes{0});
    // The last report also shows that writing trails reading: it comes when three stripes have
    // been read but one has been written.
    ProgressLog log;

    ASSERT_TRUE(restore(parityRecords("set", 4), records, -1, &log)) << ::testing::PrintToString(messageTexts());
    for (const FixtureFile& file : files) expectContent(file);
    // Four stripes, one report before each. By the fourth, three stripes
    // were read (196,608 bytes of a, all of c and e, and of two volumes
    // 393,216) and the first one written (65,536 bytes each of b and d),
    // out of 320,000 bytes of valid files, two volumes of 262,144 and
    // 393,216 to write: 67.95 %. Counting all four volumes would give 47.7 %.
    ASSERT_EQ(log.reports.size(), 4u);
    EXPECT_NEAR(log.reports[3].percent, 100.0 * (709824 + 131072) / 1237504, 0.01);
}

TEST_F(RecoveryEngineTest, CancelAfterWritesBeganLeavesTheDamagedFilesAsTheyWere) {
    const std::vector<FixtureFile> files = {{"a.bin", patternBytes(400000, 1)},
                                            {"b.bin", patternBytes(300000, 2)},
                                            {"c.bin", patternBytes(200000, 3)}};
    writeReferenceSet("set", files, 2);
    auto records = checkedRecords(files);
    // As long as the original but with other content, so a single rebuilt stripe written over it
    // would show in the comparison below.
    const Bytes damagedA = patternBytes(400000, 99);
    damage(records, 0, FileStatus::Corrupt, damagedA);
    damage(records, 2, FileStatus::Corrupt, patternBytes(10, 98));
    ProgressLog log;
    log.cancelOnText = "Recovering data files...";
    // 400000 bytes make seven stripes, so the job is stopped in the middle, with rebuilt data on
    // disk that has to be cleared away.
    log.cancelAfter = 5;  // two stripes are already written

    EXPECT_FALSE(restore(parityRecords("set", 2), records, -1, &log));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{std::string(kHeading) + "Operation cancelled"});
    EXPECT_EQ(readFileBytes(pathOf("a.bin")), damagedA);
    EXPECT_EQ(readFileBytes(pathOf("c.bin")), patternBytes(10, 98));
    EXPECT_EQ(records[0].status, FileStatus::Corrupt);
    EXPECT_TRUE(testing::leftoverTemporaries(setDir()).empty());
}

// Every open, read and write the engine makes fails in turn: the message
// keeps the engine's own words first and names the file and the system's
// reason on the line below ("PATH: Permission denied").
TEST_F(RecoveryEngineTest, SystemFailuresNameTheFileAndTheReason) {
    const std::vector<FixtureFile> files = {{"a.bin", patternBytes(100000, 1)},
                                            {"b.bin", patternBytes(90000, 2)},
                                            {"c.bin", patternBytes(70000, 3)}};
    writeReferenceSet("set", files, 2);
    // Called before every run: a successful restore brings b.bin back, and the calls can be
    // numbered alike from run to run only if each starts from the same damage.
    const auto damaged = [&] {
        auto records = checkedRecords(files);
        damage(records, 1, FileStatus::Missing, std::nullopt);
        return records;
    };
    // A first run without a fault counts the calls of each kind. These counts are the upper limits
    // of the loop that then makes the first, second and each further call fail.
    std::map<FileCall, std::uint64_t> counts;
    {
        const FileFaultSession session(setDir().string());
        auto records = damaged();
        ASSERT_TRUE(restore(parityRecords("set", 2), records));
        for (FileCall kind : {FileCall::Open, FileCall::Read, FileCall::Write}) {
            counts[kind] = session.count(kind);
        }
    }
    int faults = 0;
    for (const auto& entry : counts) faults += static_cast<int>(entry.second);
    // Goes into the test report, so that it shows how many faults were tried.
    RecordProperty("faults", faults);
    for (const auto& [kind, count] : counts) {
        // With a count of 0 the inner loop would not run and the kind would pass untested.
        ASSERT_GT(count, 0u);
        const int error = kind == FileCall::Write ? ENOSPC : kind == FileCall::Open ? EACCES : EIO;
        for (std::uint64_t ordinal = 1; ordinal <= count; ++ordinal) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " #" + std::to_string(ordinal));
            ui_.clearRecord();
            auto records = damaged();
            {
                // Lives just around the restore, so neither the preparation of the damage before
                // it nor the checks after it can meet the fault.
                const FileFaultSession session(setDir().string(), {kind, ordinal, error});
                EXPECT_FALSE(restore(parityRecords("set", 2), records));
            }
            const std::vector<std::string> texts = messageTexts();
            ASSERT_FALSE(texts.empty());
            const std::string& shown = texts.back();
            EXPECT_EQ(shown.rfind(kHeading, 0), 0u) << shown;
            // The heading contains line breaks itself, so the search starts behind it and finds
            // the one that separates the engine's words from the path.
            const std::size_t line = shown.find('\n', std::string(kHeading).size());
            ASSERT_NE(line, std::string::npos) << shown;
            // A file of the set, or the set's directory for its sync.
            EXPECT_EQ(shown.compare(line + 1, setDir().string().size(), setDir().string()), 0)
                << shown;
            EXPECT_TRUE(shown.ends_with(std::string(": ") + std::strerror(error))) << shown;
        }
    }
}

// A failure in a late pass (a volume cut short) also leaves everything as
// it was.
TEST_F(RecoveryEngineTest, ReadFailureLeavesTheDamagedFilesAsTheyWere) {
    const std::vector<FixtureFile> files = {{"a.bin", patternBytes(300000, 1)},
                                            {"b.bin", patternBytes(300000, 2)}};
    writeReferenceSet("set", files, 1);
    // The parity data is 300000 bytes long; without its last 70000 it ends at 230000, inside the
    // fourth stripe. Three stripes are thus readable before the failure.
    testing::truncateFile(pathOf("set.p01"), std::filesystem::file_size(pathOf("set.p01")) - 70000);
    auto records = checkedRecords(files);
    damage(records, 1, FileStatus::Corrupt, Bytes{1, 2, 3});

    EXPECT_FALSE(restore(parityRecords("set", 1), records));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{std::string(kHeading) + "Unable to read\n" +
                                                       pathOf("set.p01").string() +
                                                       ": the file ends before its recorded size"});
    EXPECT_EQ(readFileBytes(pathOf("b.bin")), (Bytes{1, 2, 3}));
    EXPECT_TRUE(testing::leftoverTemporaries(setDir()).empty());
}

// This overload takes the directory, the records and the PAR files from the set itself. The set is
// filled by hand and not loaded, with the damage recorded in its own dataFiles, whose status the
// engine then updates.
TEST_F(RecoveryEngineTest, LoadedSetOverloadRebuildsIntoTheSetDirectory) {
    const auto files = threeFiles();
    writeReferenceSet("set", files, 2);
    ParitySet set;
    set.directory = setDir().string();
    set.dataFiles = checkedRecords(files);
    set.parityFiles = parityRecords("set", 2);
    damage(set.dataFiles, 1, FileStatus::Missing, std::nullopt);
    ASSERT_TRUE(restoreDataFiles(set, nullptr, nullptr, -1, ui_));
    expectContent(files[1]);
    EXPECT_EQ(set.dataFiles[1].status, FileStatus::Unknown);
}

// Seeded random round trips through both engines: random files (some not
// recoverable, some empty), random volume counts, random damage up to the
// number of volumes.
TEST_F(RecoveryEngineTest, RandomCreateDamageRepairRoundTrips) {
    // Each run uses another seed. The trace prints it on failure, and putting that number here
    // replays the same rounds, because the shuffle draws from the same engine too.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 engine(seed);
    const auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Clears what the previous round left, so that files of a larger set do not remain beside
        // a smaller one.
        std::filesystem::remove_all(setDir());
        std::filesystem::create_directories(setDir());
        const std::size_t fileCount = 2 + random() % 9;
        std::vector<FixtureFile> files;
        std::vector<std::size_t> recoverable;
        for (std::size_t i = 0; i < fileCount; ++i) {
            // About one file in five gets 0 to 2 bytes, the others up to 199999.
            const std::size_t size = random() % 5 == 0 ? random() % 3 : random() % 200000;
            // File 0 is always recoverable, so the list is never empty and the modulo below never
            // divides by zero.
            const bool isRecoverable = i == 0 || random() % 6 != 0;
            files.push_back({"file" + std::to_string(i), patternBytes(size, random()), isRecoverable});
            if (isRecoverable) recoverable.push_back(i);
        }
        files[0].content = patternBytes(1 + random() % 150000, random());  // S is never 0
        // From 1 up to the number of recoverable files, since more volumes than that are refused.
        const auto volumes = static_cast<std::uint32_t>(1 + random() % recoverable.size());
        writeDataFiles(files);
        auto records = dataRecords(files);
        auto parity = parityRecords("set", volumes);
        Md5Digest setHash{};
        ASSERT_TRUE(createParity(setHash, parity, records, nullptr, nullptr, ui_))
            << ::testing::PrintToString(messageTexts());

        for (DataFile& record : records) record.status = FileStatus::Valid;
        // After the shuffle the first damagedCount entries are a random choice without repeats, so
        // no file is damaged twice. Their number stays within that of the volumes.
        std::shuffle(recoverable.begin(), recoverable.end(), engine);
        const std::size_t damagedCount = 1 + random() % volumes;
        for (std::size_t d = 0; d < damagedCount; ++d) {
            const std::size_t index = recoverable[d];
            switch (random() % 3) {
            case 0:
                damage(records, index, FileStatus::Missing, std::nullopt);
                break;
            case 1:
                damage(records, index, FileStatus::Corrupt, patternBytes(random() % 1000, 5));
                break;
            default: {
                // The original bytes with one more at the end: the content is right up to there,
                // so this shows whether the rebuilt file gets its recorded length.
                Bytes flipped = files[index].content;
                flipped.push_back(1);
                damage(records, index, FileStatus::Corrupt, flipped);
            }
            }
        }
        // Damage a volume too when one can be spared.
        if (volumes > damagedCount) {
            // Starts at 1, so the index file is not picked. As there are more volumes than damaged
            // files, enough remain after one is removed.
            const auto spare = 1 + random() % volumes;
            std::filesystem::remove(pathOf(parity[spare].name));
            parity[spare].status = FileStatus::Missing;
        }
        const bool restored = restore(parity, records);
        // Checked before the outcome is looked at, as neither success nor refusal may leave
        // temporaries.
        EXPECT_TRUE(testing::leftoverTemporaries(setDir()).empty());
        if (!restored && messageTexts() == std::vector<std::string>{kNoSolvableCombinationMessage}) {
            // The damaged files were not rebuilt, so the content checks are skipped. The message
            // has to go, or the next round would find two and no longer recognise such a refusal.
            ui_.clearRecord();  // a rare singular choice of volumes: a sound refusal
            continue;
        }
        ASSERT_TRUE(restored) << ::testing::PrintToString(messageTexts());
        for (const FixtureFile& file : files) expectContent(file);
    }
}

} // namespace
} // namespace vorlan
