// SPDX-License-Identifier: MIT
// The pieces of what a run prints: the summary line, the exit code a set's
// statuses give, and the progress line.

#include <gtest/gtest.h>

#include "cli/progress_line.h"
#include "cli/set_report.h"
#include "cli/summary_line.h"
#include "cli/verdict.h"
#include "par1/par1_records.h"

namespace vorlan::cli {
namespace {

// Sets just the status and the recoverable flag and leaves the rest of the record, its name
// included, at the defaults. A test whose expected text holds a file name has to set that name
// itself.
DataFile dataFile(FileStatus status, bool recoverable = true) {
    DataFile file;
    file.status = status;
    file.recoverable = recoverable;
    return file;
}

// Number 0 stands for the index file, which adds nothing to what can be repaired. A valid
// volume(0) in a list must therefore not be counted as a usable volume.
ParityFile volume(std::uint32_t number, FileStatus status) {
    ParityFile file;
    file.volumeNumber = number;
    file.status = status;
    return file;
}

TEST(ReportFormatTest, SummaryLineCountsDataFilesAndNeed) {
    const std::vector<DataFile> data = {
        dataFile(FileStatus::Valid), dataFile(FileStatus::Corrupt), dataFile(FileStatus::Missing),
        dataFile(FileStatus::Misnamed), dataFile(FileStatus::Error),
        dataFile(static_cast<FileStatus>(9)), dataFile(FileStatus::Valid, false)};
    // One usable volume: number 0 is the index and number 2 is corrupt. Five of the seven data
    // files are not Valid, so the need is the shortfall 5 - 1 = 4, not the number of damaged
    // files.
    const std::vector<ParityFile> parity = {volume(0, FileStatus::Valid),
                                            volume(1, FileStatus::Valid),
                                            volume(2, FileStatus::Corrupt)};
    const StatusCounts counts = countStatuses(data, parity);
    EXPECT_EQ(summaryLine(data.size(), parity.size(), counts),
              "Total: 7 (1 NR)    Valid: 2    Corrupt: 1    Misnamed: 1    Missing: 1    ???: 1"
              "    Err: 1    Need: 4");
    // With either side of the set empty there is no summary at all, rather than a line of zeros.
    EXPECT_EQ(summaryLine(data.size(), 0, counts), "");
    EXPECT_EQ(summaryLine(0, parity.size(), StatusCounts{}), "");
}

TEST(ReportFormatTest, ExitCodeFollowsTheDataFiles) {
    struct Case {
        std::vector<DataFile> data;
        std::vector<ParityFile> parity;
        ExitCode expected;
    };
    // Damaged files are weighed against valid volumes other than number 0. Missing plus Corrupt
    // needs two, so volumes 1 and 2 both valid give Repairable, and losing volume 2 gives
    // Unrepairable. A missing file that is not recoverable makes the set Unrepairable even with a
    // volume left over, while an Unknown file counts as one still to be repaired. No data files at
    // all is Ok.
    const std::vector<Case> cases = {
        {{}, {volume(0, FileStatus::Valid)}, ExitCode::Ok},
        {{dataFile(FileStatus::Valid), dataFile(FileStatus::Valid, false)},
         {volume(0, FileStatus::Valid)}, ExitCode::Ok},
        // A broken volume alone leaves every data file Valid.
        {{dataFile(FileStatus::Valid)}, {volume(1, FileStatus::Corrupt)}, ExitCode::Ok},
        {{dataFile(FileStatus::Missing), dataFile(FileStatus::Corrupt)},
         {volume(0, FileStatus::Valid), volume(1, FileStatus::Valid), volume(2, FileStatus::Valid)},
         ExitCode::Repairable},
        {{dataFile(FileStatus::Missing), dataFile(FileStatus::Corrupt)},
         {volume(0, FileStatus::Valid), volume(1, FileStatus::Valid), volume(2, FileStatus::Missing)},
         ExitCode::Unrepairable},
        // The index file carries no parity.
        {{dataFile(FileStatus::Missing)}, {volume(0, FileStatus::Valid)}, ExitCode::Unrepairable},
        {{dataFile(FileStatus::Valid), dataFile(FileStatus::Missing, false)},
         {volume(1, FileStatus::Valid)}, ExitCode::Unrepairable},
        {{dataFile(FileStatus::Unknown)}, {volume(1, FileStatus::Valid)}, ExitCode::Repairable},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Whether the volumes suffice is worked out by the PAR1 rule on the full records first;
        // classifySet gets that answer along with the data files' records and never sees the
        // volumes.
        EXPECT_EQ(classifySet(recordsOf(c.data), par1Repairable(c.data, c.parity)), c.expected)
            << "case " << i;
    }
    // The names are C strings, so their text is compared, not their addresses. The three failure
    // codes share "failed": only the exit code tells them apart.
    EXPECT_STREQ(resultName(ExitCode::Ok), "ok");
    EXPECT_STREQ(resultName(ExitCode::Repairable), "repairable");
    EXPECT_STREQ(resultName(ExitCode::Unrepairable), "unrepairable");
    EXPECT_STREQ(resultName(ExitCode::LoadFailed), "failed");
    EXPECT_STREQ(resultName(ExitCode::RepairFailed), "failed");
    EXPECT_STREQ(resultName(ExitCode::CreateFailed), "failed");
    EXPECT_STREQ(resultName(ExitCode::Interrupted), "cancelled");
}

// The verdict names the state in words and the next command; the typed PAR
// file is quoted for the shell where it must be.
TEST(ReportFormatTest, VerdictSaysHowTheSetStandsAndWhatToRunNext) {
    // The exit code is given here rather than computed, so a case checks the wording alone and
    // must itself pair a code with statuses that fit it.
    struct Case {
        std::vector<DataFile> data;
        std::vector<ParityFile> parity;
        ExitCode code;
        std::string operand;
        std::string expected;
    };
    // The name holds a raw escape byte, which the verdict must print as the four visible
    // characters \x1b. The dot after it ends the hex escape in the literal.
    DataFile named = dataFile(FileStatus::Corrupt, false);
    named.name = "info\x1b.nfo";
    // Three records but two usable volumes, as number 0 is the index: one damaged file leaves one
    // to spare, two leave none, and three need one more.
    const std::vector<ParityFile> twoVolumes = {volume(0, FileStatus::Valid),
                                                volume(1, FileStatus::Valid),
                                                volume(2, FileStatus::Valid)};
    const std::vector<Case> cases = {
        {{dataFile(FileStatus::Valid)}, twoVolumes, ExitCode::Ok, "a.par",
         "Complete: the data file is valid."},
        {{dataFile(FileStatus::Missing), dataFile(FileStatus::Valid)}, twoVolumes,
         ExitCode::Repairable, "my set.par",
         "Repairable: 1 file damaged, 1 volume to spare. Run: vorlan-cli repair 'my set.par'"},
        {{dataFile(FileStatus::Misnamed), dataFile(FileStatus::Corrupt)}, twoVolumes,
         ExitCode::Repairable, "it's.p01",
         "Repairable: 2 files damaged, no volume to spare. "
         "Run: vorlan-cli repair --fix-names 'it'\\''s.p01'"},
        {{dataFile(FileStatus::Missing), dataFile(FileStatus::Corrupt), dataFile(FileStatus::Corrupt)},
         twoVolumes, ExitCode::Unrepairable, "a.par",
         "Unrepairable: 3 files damaged, 1 more volume needed."},
        {{dataFile(FileStatus::Valid), named}, twoVolumes, ExitCode::Unrepairable, "a.par",
         "Unrepairable: info\\x1b.nfo is damaged and not recoverable."},
        {{dataFile(FileStatus::Unknown), dataFile(FileStatus::Unknown)}, twoVolumes, ExitCode::Ok,
         "dir/a.par", "Not checked: 2 data files, 2 volumes. Run: vorlan-cli check dir/a.par"},
        {{dataFile(FileStatus::Corrupt)}, twoVolumes, ExitCode::RepairFailed, "a.par",
         "Repair failed: 1 file damaged still; the messages above say why."},
        {{dataFile(FileStatus::Unknown)}, twoVolumes, ExitCode::Interrupted, "a.par",
         "Cancelled: the statuses above are those read before the stop."},
        {{}, {}, ExitCode::LoadFailed, "a.par", ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SetReport report;
        report.dataFiles = recordsOf(c.data);
        report.parityFiles = recordsOf(c.parity);
        report.counts = countStatuses(c.data, c.parity);
        // An interrupted run counts as checked although its file is still Unknown, or the case
        // would not be one of a check cut short. The test for an empty list must come before
        // front(), which is undefined on an empty vector.
        report.checked = c.code == ExitCode::Interrupted || c.data.empty() ||
                         c.data.front().status != FileStatus::Unknown;
        report.exitCode = c.code;
        report.operand = c.operand;
        // Reads the two record lists, so they must be filled in first.
        const VolumeTally tally = volumeTally(report.dataFiles, report.parityFiles);
        report.recoveryPresent = tally.present;
        report.recoverySpare = tally.spare;
        EXPECT_EQ(verdictLine(report), c.expected) << "case " << i;
    }

    // Counted in blocks where the set's format counts them so.
    SetReport blocks;
    const std::vector<DataFile> oneDamaged = {dataFile(FileStatus::Corrupt), dataFile(FileStatus::Valid)};
    blocks.dataFiles = recordsOf(oneDamaged);
    blocks.parityFiles = recordsOf(twoVolumes);
    blocks.counts = countStatuses(oneDamaged, twoVolumes);
    // Replaces the need that countStatuses worked out from whole volumes, so it must come after
    // that assignment. The verdict takes its number from here: "12 more blocks needed".
    blocks.counts.need = 12;
    blocks.checked = true;
    blocks.exitCode = ExitCode::Unrepairable;
    // Given in the singular; the verdict adds the "s" itself, as "12 more blocks" and "1 block"
    // below show.
    blocks.recoveryUnit = "block";
    EXPECT_EQ(verdictLine(blocks), "Unrepairable: 1 file damaged, 12 more blocks needed.");
    // Enough in number, but more than a repair would take on.
    SetReport refused = blocks;
    // With nothing short, the refusal takes the place of the missing count as the reason, and the
    // verdict adds the closing full stop.
    refused.counts.need = 0;
    refused.repairRefusal = "This repair would solve 32768 missing blocks at once";
    EXPECT_EQ(verdictLine(refused),
              "Unrepairable: 1 file damaged. This repair would solve 32768 missing blocks at once.");

    // Without a terminal the renames would be declined: the command names -y.
    SetReport misnamed = blocks;
    // Copied while blocks has no spare count set yet, so just the end of the line, the command, is
    // compared.
    const std::vector<DataFile> renamed = {dataFile(FileStatus::Misnamed), dataFile(FileStatus::Valid)};
    misnamed.dataFiles = recordsOf(renamed);
    misnamed.counts = countStatuses(renamed, twoVolumes);
    misnamed.exitCode = ExitCode::Repairable;
    misnamed.operand = "a.par2";
    misnamed.canAsk = false;
    EXPECT_TRUE(verdictLine(misnamed).ends_with("Run: vorlan-cli repair --fix-names -y a.par2"))
        << verdictLine(misnamed);
    // From here on blocks itself is changed step by step, and each expectation rests on the
    // changes before it.
    blocks.exitCode = ExitCode::Repairable;
    blocks.operand = "movie.par2";
    blocks.recoverySpare = 1;
    EXPECT_EQ(verdictLine(blocks),
              "Repairable: 1 file damaged, 1 block to spare. Run: vorlan-cli repair movie.par2");

    // A file another program writes is named, and what to do once it closes it.
    blocks.dataFiles[1].status = FileStatus::Error;
    // The counts were taken earlier and do not follow edits to the records, so valid is lowered by
    // hand to match: neither of the two files is Valid now.
    blocks.dataFiles[1].held = true;
    blocks.counts.valid = 0;
    EXPECT_EQ(verdictLine(blocks),
              "Repairable: 2 files damaged, 1 block to spare (" + blocks.dataFiles[1].name +
                  " is open for writing in another program and left as it is). "
                  "Run: vorlan-cli repair movie.par2");
    // Now the held file is the only one not Valid. The exit code is Unrepairable, yet the verdict
    // must say to wait, since closing the file comes before the repair.
    blocks.dataFiles[0].status = FileStatus::Valid;
    blocks.counts.valid = 1;
    blocks.exitCode = ExitCode::Unrepairable;
    EXPECT_EQ(verdictLine(blocks), "Waiting: " + blocks.dataFiles[1].name +
                                       " is open for writing in another program and left as it "
                                       "is; once it is closed, run: vorlan-cli repair movie.par2");
}

TEST(ReportFormatTest, ProgressLineShowsRateAndTimeLeftOnceItCanTell) {
    using namespace std::chrono_literals;
    // Times are passed in by hand, so rate and time left follow from arithmetic and the test never
    // sleeps. The bar has 24 cells: 10% is 2.4 of them and shows 2, 50% shows 12. The percentage
    // leading a message is dropped from the text, as the bar already gives it.
    ProgressLine line;
    line.setWorkBytes(100 * 1024 * 1024);
    const auto start = ProgressLine::Clock::time_point{} + 1h;
    EXPECT_EQ(line.render("Generating parity data...", 0, start),
              "[------------------------]   0%  Generating parity data...");
    // Half a second in: too early to estimate.
    EXPECT_EQ(line.render("10% - Generating parity data...", 10, start + 500ms),
              "[##----------------------]  10%  Generating parity data...");
    // 50 % of 100 MiB in 10 s: 5 MiB/s, 10 s to go.
    EXPECT_EQ(line.render("50% - Generating parity data...", 50, start + 10s),
              "[############------------]  50%  Generating parity data...  5.00MB/s  0:10 left");
    // A new step starts a new run: no estimate until it has one of its own.
    EXPECT_EQ(line.render("Writing parity data...", 0, start + 11s),
              "[------------------------]   0%  Writing parity data...");
    // Measured from the new step's start at 11 s: 25 MiB in 5 s is 5 MiB/s, and the other 75 MiB
    // take 15 s. The 100 MiB of work applies to each step anew. Timed from the first step, the
    // rate would come out near 1.6.
    EXPECT_EQ(line.render("25% - Writing parity data...", 25, start + 16s),
              "[######------------------]  25%  Writing parity data...  5.00MB/s  0:15 left");
    // The bar is held within 0..100.
    EXPECT_TRUE(line.render("Writing parity data...", 250, start + 17s).starts_with(
        "[########################] 100%"));
}

// Hours appear once there is one, and only then are minutes padded to two digits; seconds are
// padded in every case. So 725 is 12 * 60 + 5, and 3723 is 3600 + 2 * 60 + 3.
TEST(ReportFormatTest, DurationsReadAsClockTimes) {
    using std::chrono::seconds;
    EXPECT_EQ(formatDuration(seconds(0)), "0:00");
    EXPECT_EQ(formatDuration(seconds(42)), "0:42");
    EXPECT_EQ(formatDuration(seconds(725)), "12:05");
    EXPECT_EQ(formatDuration(seconds(3723)), "1:02:03");
    // A negative duration is held at zero instead of printing a minus sign.
    EXPECT_EQ(formatDuration(seconds(-5)), "0:00");
}

} // namespace
} // namespace vorlan::cli
