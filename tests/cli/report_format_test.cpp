// SPDX-License-Identifier: MIT
// The pieces of what a run prints: the summary line, the exit code a set's
// statuses give, and the progress line.

#include <gtest/gtest.h>

#include "cli/progress_line.h"
#include "cli/set_report.h"
#include "cli/summary_line.h"

namespace vorlan::cli {
namespace {

DataFile dataFile(FileStatus status, bool recoverable = true) {
    DataFile file;
    file.status = status;
    file.recoverable = recoverable;
    return file;
}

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
    const std::vector<ParityFile> parity = {volume(0, FileStatus::Valid),
                                            volume(1, FileStatus::Valid),
                                            volume(2, FileStatus::Corrupt)};
    const StatusCounts counts = countStatuses(data, parity);
    EXPECT_EQ(summaryLine(data.size(), parity.size(), counts),
              "Total: 7 (1 NR)    Valid: 2    Corrupt: 1    Misnamed: 1    Missing: 1    ???: 1"
              "    Err: 1    Need: 4");
    EXPECT_EQ(summaryLine(data.size(), 0, counts), "");
    EXPECT_EQ(summaryLine(0, parity.size(), StatusCounts{}), "");
}

TEST(ReportFormatTest, ExitCodeFollowsTheDataFiles) {
    struct Case {
        std::vector<DataFile> data;
        std::vector<ParityFile> parity;
        ExitCode expected;
    };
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
        EXPECT_EQ(classifySet(c.data, c.parity, countStatuses(c.data, c.parity)), c.expected) << "case " << i;
    }
    EXPECT_STREQ(resultName(ExitCode::Ok), "ok");
    EXPECT_STREQ(resultName(ExitCode::Repairable), "repairable");
    EXPECT_STREQ(resultName(ExitCode::Unrepairable), "unrepairable");
    EXPECT_STREQ(resultName(ExitCode::LoadFailed), "failed");
    EXPECT_STREQ(resultName(ExitCode::RepairFailed), "failed");
    EXPECT_STREQ(resultName(ExitCode::CreateFailed), "failed");
    EXPECT_STREQ(resultName(ExitCode::Interrupted), "cancelled");
}

TEST(ReportFormatTest, ProgressLineShowsRateAndTimeLeftOnceItCanTell) {
    using namespace std::chrono_literals;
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
    EXPECT_EQ(line.render("25% - Writing parity data...", 25, start + 16s),
              "[######------------------]  25%  Writing parity data...  5.00MB/s  0:15 left");
    // The bar is held within 0..100.
    EXPECT_TRUE(line.render("Writing parity data...", 250, start + 17s).starts_with(
        "[########################] 100%"));
}

TEST(ReportFormatTest, DurationsReadAsClockTimes) {
    using std::chrono::seconds;
    EXPECT_EQ(formatDuration(seconds(0)), "0:00");
    EXPECT_EQ(formatDuration(seconds(42)), "0:42");
    EXPECT_EQ(formatDuration(seconds(725)), "12:05");
    EXPECT_EQ(formatDuration(seconds(3723)), "1:02:03");
    EXPECT_EQ(formatDuration(seconds(-5)), "0:00");
}

} // namespace
} // namespace vorlan::cli
