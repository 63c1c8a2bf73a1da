// SPDX-License-Identifier: MIT
#include "hash/hash_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/options.h"
#include "io/stream_reader.h"
#include "support/par_fixture.h"
#include "support/scoped_environment.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using testing::Bytes;
using testing::patternBytes;
using testing::ScopedEnvironment;
using testing::TempDirectory;

// Runs hashFile on files written to a temporary directory and compares its digest with an MD5
// taken in memory over the same range, then covers failures, cancelling and progress reports. The
// fixture stores the reader setting before each test body, and the suite is instantiated with true
// and false, so every test runs once in each reader mode. ProgressLog::record is the callback
// given to hashFile: it collects the reports and can also cancel the run or shorten the file in
// the middle of it.
constexpr std::uint32_t kWhole = StreamReader::kWholeFile;

// The range is half open: from 5000 to 5000 is the empty message, which is what skipping a whole
// file must hash to.
Md5Digest md5OfRange(const Bytes& bytes, std::size_t from, std::size_t to)
{
    return md5Of(bytes.data() + from, to - from);
}

struct ProgressLog {
    std::vector<std::pair<std::string, float>> reports;
    // Calls count from one, so 3 refuses the third report; the default is never reached and lets
    // the run finish.
    std::size_t cancelAtCall = SIZE_MAX;
    std::string truncatePath;  // truncated to 100,000 bytes at the first report

    static bool record(void* userData, const std::string& text, float percent)
    {
        // The cast is unchecked: whoever passes record must pass a ProgressLog as the user data.
        auto& log = *static_cast<ProgressLog*>(userData);
        // The report is stored before anything else, so reports.size() is the number of the
        // current call in both tests below.
        log.reports.emplace_back(text, percent);
        if (!log.truncatePath.empty() && log.reports.size() == 1) {
            EXPECT_EQ(::truncate(log.truncatePath.c_str(), 100000), 0);
        }
        // Returning false is the request to stop.
        return log.reports.size() != log.cancelAtCall;
    }
};

class HashFileTest : public ::testing::TestWithParam<bool> {
protected:
    // XDG_CONFIG_HOME must point at the temporary directory before writeOption runs, or the
    // setting would land in the user's own configuration. A parameter of true writes 0, which
    // leaves read-ahead on.
    HashFileTest() : home_("XDG_CONFIG_HOME", config_.path().string())
    {
        // The reader's mode comes from the setting: run everything in both.
        EXPECT_TRUE(writeOption(options::disableOverlappingIO, GetParam() ? 0 : 1));
    }

    std::string write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = (files_ / name).string();
        testing::writeFileBytes(path, bytes);
        return path;
    }

    // Members are built in this order and home_ takes its value from config_, so config_ has to
    // stay declared first.
    TempDirectory config_;
    ScopedEnvironment home_;
    TempDirectory files_;
};

TEST_P(HashFileTest, HashesTheRequestedRange)
{
    struct Case {
        const char* what;
        std::size_t size;
        std::uint32_t skip;
        // An end offset in the file, not a count of bytes: skip 70000 with limit 250000 hashes the
        // 180000 bytes between them.
        std::uint32_t limit;
        std::size_t hashedFrom;
        std::size_t hashedTo;
    };
    const Case cases[] = {
        {"whole small file", 1000, 0, kWhole, 0, 1000},
        {"skip 32 of 96 bytes", 96, 32, kWhole, 32, 96},
        {"limit past a short file", 10000, 0, 16384, 0, 10000},
        {"16 KiB of a large file", 1 << 20, 0, 16384, 0, 16384},
        {"many blocks", 10 * 65536 + 77, 0, kWhole, 0, 10 * 65536 + 77},
        {"skip across two blocks", 300000, 140000, kWhole, 140000, 300000},
        {"skip to a block boundary", 200000, 131072, kWhole, 131072, 200000},
        {"skip everything", 5000, 5000, kWhole, 5000, 5000},
        {"skip and limit", 300000, 70000, 250000, 70000, 250000},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const Bytes content = patternBytes(test.size, static_cast<std::uint32_t>(test.size));
        const std::string path = write("file.bin", content);
        Md5Digest digest{};
        ASSERT_TRUE(hashFile(path, digest, 1, 0, nullptr, nullptr, test.skip, test.limit));
        EXPECT_EQ(digestToHex(digest), digestToHex(md5OfRange(content, test.hashedFrom, test.hashedTo)));
    }
}

TEST_P(HashFileTest, FailuresLeaveTheDigestAlone)
{
    // A recognisable fill shows any write to the digest. It is not refilled between the calls, so
    // the one comparison at the end covers every failure in this test.
    Md5Digest digest;
    digest.fill(0xEE);
    const Md5Digest untouched = digest;
    const std::string empty = write("empty.bin", {});
    EXPECT_FALSE(hashFile(empty, digest, 1, 0, nullptr, nullptr, 0, kWhole));
    EXPECT_FALSE(hashFile((files_ / "missing.bin").string(), digest, 1, 0, nullptr, nullptr, 0, kWhole));

    const std::string path = write("data.bin", patternBytes(5 * 65536, 5));
    // Five blocks give six reports, one before each block and one at the end. Cancelling at the
    // sixth must still fail, although all the data has been read by then.
    for (const std::size_t cancelAt : {1u, 3u, 6u}) {
        ProgressLog log;
        log.cancelAtCall = cancelAt;
        EXPECT_FALSE(hashFile(path, digest, 1, 0, &ProgressLog::record, &log, 0, kWhole))
            << "cancel at report " << cancelAt;
        EXPECT_EQ(log.reports.size(), cancelAt);
    }

    // The file shrinks after it was opened: it ended early.
    const std::string shrinking = write("shrinking.bin", patternBytes(10 * 65536, 10));
    ProgressLog log;
    log.truncatePath = shrinking;
    EXPECT_FALSE(hashFile(shrinking, digest, 1, 0, &ProgressLog::record, &log, 0, kWhole));
    EXPECT_EQ(digest, untouched);
}

TEST_P(HashFileTest, ReportsNameAndPlaceInTheRun)
{
    const std::string path = write("volume.p07", patternBytes(3 * 65536, 3));
    ProgressLog log;
    Md5Digest digest{};
    // File 1 of 4 owns the stretch from 25 to 50 percent, and each of its three blocks advances a
    // third of that.
    ASSERT_TRUE(hashFile(path, digest, 4, 1, &ProgressLog::record, &log, 0, kWhole));
    // One report before each block and one before the end is seen.
    const float expected[] = {25.0f, 25.0f + 25.0f / 3.0f, 25.0f + 50.0f / 3.0f, 50.0f};
    // This must stop the test on a mismatch, because the loop indexes expected by the number of
    // reports.
    ASSERT_EQ(log.reports.size(), std::size(expected));
    for (std::size_t i = 0; i < log.reports.size(); ++i) {
        EXPECT_EQ(log.reports[i].first, "Validating  --  volume.p07");
        EXPECT_NEAR(log.reports[i].second, expected[i], 1e-4) << "report " << i;
    }

    // No file count: no place in the run.
    ProgressLog unplaced;
    ASSERT_TRUE(hashFile(path, digest, 0, 0, &ProgressLog::record, &unplaced, 0, kWhole));
    for (const auto& report : unplaced.reports) {
        EXPECT_EQ(report.second, 0.0f);
    }
    // A path without a directory is its own name.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(files_.path());
    ProgressLog bare;
    // The result is kept and checked only after the working directory is restored: a failing
    // ASSERT returns at once and would leave the whole process in a directory about to be removed.
    const bool hashed = hashFile("volume.p07", digest, 1, 0, &ProgressLog::record, &bare, 0, kWhole);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(hashed);
    EXPECT_EQ(bare.reports.front().first, "Validating  --  volume.p07");
}

std::string readerModeName(const ::testing::TestParamInfo<bool>& mode)
{
    return mode.param ? "ReadAhead" : "Synchronous";
}

INSTANTIATE_TEST_SUITE_P(ReaderModes, HashFileTest, ::testing::Values(true, false), readerModeName);

} // namespace
} // namespace vorlan
