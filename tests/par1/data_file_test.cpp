// SPDX-License-Identifier: MIT
#include "par1/data_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "hash/md5_hasher.h"
#include "support/par_fixture.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using namespace vorlan::testing;

// Checks how DataFile::validate judges a file on disk against its record: the return value, the
// status and its text, and whether the digest is written. For the table of cases, recordFor
// describes the intact content, a preparation step puts the file into the state to be judged, and
// validate runs on the result. The progress counter doubles as evidence of reading, since zero
// calls mean that the verdict came from the file's type or size alone. Separate tests cover a
// recorded size of zero, files beyond 32-bit sizes and the joining of paths.
struct ProgressLog {
    int calls = 0;
    bool allow = true;
    static bool callback(void* context, const std::string&, float) {
        auto* log = static_cast<ProgressLog*>(context);
        ++log->calls;
        return log->allow;
    }
};

struct DataValidationCase {
    const char* what;
    // Gets the target path and the intact content, and leaves the path in the state to be judged,
    // which may be no file at all.
    std::function<void(const std::filesystem::path&, const Bytes&)> prepare;
    FileStatus status;
    std::string text;
    bool hashed;  // the file was read, so the digest is filled
    bool cancel = false;
};

class DataFileValidate : public ::testing::Test {
protected:
    // Fills the record from memory without touching the disk, so a mismatch comes from what the
    // test puts there or changes in the record afterwards.
    DataFile recordFor(const Bytes& content) {
        DataFile record;
        record.name = "data.bin";
        record.directory = dir.path().string();
        record.fileSize = static_cast<std::uint32_t>(content.size());
        record.fileMd5 = md5Of(content.data(), content.size());
        return record;
    }
    TempDirectory dir;
};

TEST_F(DataFileValidate, StatusesTextsAndOrderOfTests) {
    // Returns a step that writes the content and then moves its end by the given number of bytes.
    // The inner lambda captures by value because by and grow no longer exist when the step runs.
    const auto resize = [](std::uintmax_t by, bool grow) {
        return [=](const std::filesystem::path& p, const Bytes& content) {
            writeFileBytes(p, content);
            truncateFile(p, grow ? content.size() + by : content.size() - by);
        };
    };
    // A short file is an Error while a long one is Corrupt. The texts scale by 1024: 1536 bytes
    // read as 1.50KB and 2 << 20 bytes as 2.00MB.
    const DataValidationCase cases[] = {
        {"intact", [](const auto& p, const Bytes& c) { writeFileBytes(p, c); }, FileStatus::Valid, "Valid", true},
        {"one byte changed", [](const auto& p, const Bytes& c) { writeFileBytes(p, c); flipByte(p, 4000); }, FileStatus::Corrupt, "Corrupt", true},
        {"missing", [](const auto&, const Bytes&) {}, FileStatus::Missing, "Missing", false},
        {"empty on disk", [](const auto& p, const Bytes&) { writeFileBytes(p, {}); }, FileStatus::Error, "Cannot get file length", false},
        {"a directory", [](const auto& p, const Bytes&) { std::filesystem::create_directory(p); }, FileStatus::Error, "Not a regular file", false},
        {"1 byte short", resize(1, false), FileStatus::Error, "File is incomplete by 1 bytes", false},
        {"1536 bytes short", resize(1536, false), FileStatus::Error, "File is incomplete by 1.50KB", false},
        {"2 MiB long", resize(2 << 20, true), FileStatus::Corrupt, "File is large by 2.00MB", false},
        {"cancelled while hashing", [](const auto& p, const Bytes& c) { writeFileBytes(p, c); }, FileStatus::Error, "Unable to read the file", false, true},
    };
    const Bytes content = patternBytes(5000, 7);
    for (const auto& c : cases) {
        // Clears whatever the previous case left, be it a file, a directory or nothing.
        std::filesystem::remove_all(dir / "data.bin");
        c.prepare(dir / "data.bin", content);
        DataFile record = recordFor(content);
        ProgressLog progress;
        progress.allow = !c.cancel;
        Md5Digest digest{};
        // A non-zero fill lets the test tell a digest that was left alone from one that was set to
        // zeros.
        digest.fill(0xAB);
        const Md5Digest untouched = digest;

        EXPECT_EQ(record.validate(digest, 2, 1, &ProgressLog::callback, &progress),
                  c.status == FileStatus::Valid) << c.what;
        EXPECT_EQ(record.status, c.status) << c.what;
        EXPECT_EQ(record.statusText, c.text) << c.what;
        if (c.hashed) {
            // The expected digest is taken from the disk and not from content, because after the
            // flipped byte it has to describe the damaged file.
            EXPECT_EQ(digest, md5Of(readFileBytes(dir / "data.bin").data(), std::filesystem::file_size(dir / "data.bin"))) << c.what;
            EXPECT_GT(progress.calls, 0) << c.what;
        } else {
            EXPECT_EQ(digest, untouched) << c.what;
        }
        // Size tests come before any reading: no progress means no hashing.
        if (!c.hashed && !c.cancel) {
            // The cancelled case is exempt, as it needs at least one progress call to be refused.
            EXPECT_EQ(progress.calls, 0) << c.what;
        }
    }
}

TEST_F(DataFileValidate, ExpectedSizeZeroIsNeverValid) {
    // File and record agree on zero bytes, yet the result is an Error and not Valid.
    writeFileBytes(dir / "data.bin", {});
    DataFile record = recordFor({});
    Md5Digest digest{};
    EXPECT_FALSE(record.validate(digest, 1, 0, nullptr, nullptr));
    EXPECT_EQ(record.status, FileStatus::Error);
    EXPECT_EQ(record.statusText, "Cannot get file length");
}

// A file of 4 GiB or more must not pass on its low 32 bits: a sparse file of
// 4 GiB + 100 bytes whose first 100 bytes match a 100-byte record is large by
// exactly 4 GiB, and is classified without reading it.
TEST_F(DataFileValidate, FilesOf4GiBAreComparedInFull) {
    const Bytes content = patternBytes(100, 9);
    const std::filesystem::path path = dir / "data.bin";
    writeFileBytes(path, content);
    std::error_code error;
    // The error_code overload does not throw, so a file system that cannot hold such a file leads
    // to a skip and not a failure.
    std::filesystem::resize_file(path, (std::uintmax_t{1} << 32) + 100, error);
    if (error) GTEST_SKIP() << "no sparse 4 GiB file here: " << error.message();

    // The file has 4294967396 bytes. Less 100 that leaves exactly 4 GiB, and less 4294967295, the
    // largest size a record can hold, it leaves 101.
    const std::pair<std::uint32_t, std::string> cases[] = {
        {100, "File is large by 4.00GB"},
        {0xFFFFFFFF, "File is large by 101 bytes"},
    };
    for (const auto& [recordedSize, text] : cases) {
        DataFile record = recordFor(content);
        record.fileSize = recordedSize;
        ProgressLog progress;
        Md5Digest digest{};
        EXPECT_FALSE(record.validate(digest, 1, 0, &ProgressLog::callback, &progress));
        EXPECT_EQ(record.status, FileStatus::Corrupt);
        EXPECT_EQ(record.statusText, text);
        EXPECT_EQ(progress.calls, 0);
    }

    // Exactly 4 GiB: the low 32 bits are 0, the file is not.
    std::filesystem::resize_file(path, std::uintmax_t{1} << 32);
    DataFile record = recordFor(content);
    Md5Digest digest{};
    EXPECT_FALSE(record.validate(digest, 1, 0, nullptr, nullptr));
    EXPECT_EQ(record.status, FileStatus::Corrupt);
    // The excess is 4294967196 bytes, just under 4 GiB, which rounds to 4.00.
    EXPECT_EQ(record.statusText, "File is large by 4.00GB");
}

// The directory has no trailing slash, so fullPath has to supply the separator.
TEST(DataFileRecord, FullPathJoinsDirectoryAndName) {
    DataFile record;
    record.directory = "/srv/down";
    record.name = "a.rar";
    EXPECT_EQ(record.fullPath(), "/srv/down/a.rar");
}

} // namespace
} // namespace vorlan
