// SPDX-License-Identifier: MIT
#include "io/stream_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "support/scoped_environment.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using testing::ScopedEnvironment;
using testing::TempDirectory;
using Bytes = std::vector<std::uint8_t>;

// Block size the expected counts are built from: a full block has 65536 bytes, and a short one is
// checked for zeros up to this length.
constexpr std::uint32_t kBlock = StreamReader::kBlockSize;

// Every 4-byte word holds its own offset, so a block read from the wrong
// place or delivered twice shows up.
Bytes offsetPattern(std::size_t size)
{
    // Bytes 0 to 2 of a word hold the low bytes of the word's index i / 4, lowest first, and byte
    // 3 holds the top byte XORed with 0x5a. Offset 65536 begins word 16384 (0x4000), stored as 00
    // 40 00 5a. The XOR keeps the first word from being all zero, so data there differs from zero
    // padding.
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t word = i / 4;
        bytes[i] = static_cast<std::uint8_t>((word >> (8 * (i % 4))) ^ (i % 4 == 3 ? 0x5a : 0));
    }
    return bytes;
}

std::string writeFile(const TempDirectory& directory, const std::string& name, const Bytes& bytes)
{
    const std::string path = (directory / name).string();
    // Truncation matters because the block cases reuse one name: a 1000-byte file follows a
    // 200000-byte one and must not keep its tail. The stream is flushed and closed as the function
    // returns, so the caller can open a complete file that this helper no longer holds for
    // writing.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

struct ReaderMode {
    bool readAhead;
    bool bypassCache;
};

// Builds the test name suffix, such as ReadAheadCached for {true, false}. GoogleTest wants these
// names unique and made of letters, digits and underscores, so a new mode needs its own wording
// here.
std::string modeName(const ::testing::TestParamInfo<ReaderMode>& info)
{
    return std::string(info.param.readAhead ? "ReadAhead" : "Synchronous") +
           (info.param.bypassCache ? "Direct" : "Cached");
}

// Files go under the build directory: the system's temporary directory may
// be a tmpfs, which refuses O_DIRECT, and the direct modes (with the helper
// thread) would then not run.
class StreamReaderModes : public ::testing::TestWithParam<ReaderMode> {
protected:
    // Must stay declared before directory_: members are constructed in order, so TMPDIR is already
    // set when the temporary directory picks its place.
    ScopedEnvironment temporaryBase_{"TMPDIR", std::string(VORLAN_BINARY_DIR)};
    TempDirectory directory_;
};

// One read of a file of fileSize bytes. The limit is an offset in the file, not a length counted
// from start, and counts lists the block sizes expected before the end of data.
struct BlockCase {
    const char* what;
    std::size_t fileSize;
    std::uint32_t start;
    std::uint32_t limit;
    std::vector<std::uint32_t> counts;
};

// A start of 65536 with limit 500000 leaves 434464 bytes: six full blocks and 41248. With start
// 1000 in a 200000-byte file, blocks are counted from the start itself, not from the next block
// boundary: 199000 bytes make three full blocks and 2392.
const BlockCase kBlockCases[] = {
    {"exactly one block", 65536, 0, StreamReader::kWholeFile, {65536}},
    {"one byte past a block", 65537, 0, StreamReader::kWholeFile, {65536, 1}},
    {"limit inside the first block", 1 << 20, 0, 16384, {16384}},
    {"aligned start", 200000, 131072, StreamReader::kWholeFile, {65536, 3392}},
    {"small file", 1000, 0, StreamReader::kWholeFile, {1000}},
    {"long enough for the helper thread", 10 * 65536 + 5, 0, StreamReader::kWholeFile,
     {65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536, 5}},
    {"start and limit", 1 << 20, 65536, 500000,
     {65536, 65536, 65536, 65536, 65536, 65536, 41248}},
    {"limit beyond the file", 70000, 0, 1 << 20, {65536, 4464}},
    {"start past the end", 100000, 131072, StreamReader::kWholeFile, {}},
    {"limit zero", 100000, 0, 0, {}},
    // Not sector-aligned: direct reads refuse it and the reader falls back.
    {"unaligned start", 200000, 1000, StreamReader::kWholeFile, {65536, 65536, 65536, 2392}},
};

TEST_P(StreamReaderModes, DeliversTheBlockSequence)
{
    for (const BlockCase& test : kBlockCases) {
        SCOPED_TRACE(test.what);
        const Bytes content = offsetPattern(test.fileSize);
        const std::string path = writeFile(directory_, "data.bin", content);

        StreamReader reader(GetParam().readAhead, nullptr);
        reader.setCacheBypass(GetParam().bypassCache);
        // Opening succeeds even when the range holds nothing, as with limit zero or a start past
        // the end. Those cases skip the loop below and go straight to the end-of-data checks.
        ASSERT_TRUE(reader.open(path, test.start, test.limit));
        ASSERT_TRUE(reader.startRead());
        std::size_t offset = test.start;
        for (const std::uint32_t expected : test.counts) {
            // Preset to a value no case expects, so a call that leaves count unset fails the
            // comparison.
            std::uint32_t count = 12345;
            const std::uint8_t* block = reader.nextBuffer(count);
            ASSERT_NE(block, nullptr);
            ASSERT_EQ(count, expected) << "at offset " << offset;
            // The alignment is expected in the cached modes too, not only for direct reads.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 4096, 0u);
            // The next read is in flight now; the block handed out stays intact.
            ASSERT_TRUE(reader.startRead());
            EXPECT_TRUE(std::equal(block, block + count, content.begin() + offset))
                << "at offset " << offset;
            // A short block is zero-filled to full length: the last block of the 65537-byte file
            // has 1 byte of data and 65535 zeros.
            EXPECT_TRUE(std::all_of(block + count, block + kBlock, [](auto b) { return b == 0; }));
            offset += count;
        }
        // The end is a zero block with count 0, not a null pointer, which stands for a reader that
        // is not open. The first round takes the read started last above; the other two start none
        // and must get the same answer.
        for (int repeat = 0; repeat < 3; ++repeat) {
            std::uint32_t count = 12345;
            const std::uint8_t* block = reader.nextBuffer(count);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(count, 0u);
            EXPECT_TRUE(std::all_of(block, block + kBlock, [](auto b) { return b == 0; }));
        }
        EXPECT_EQ(reader.startOffset() + reader.delivered(), offset);
        // The end depends on file size and limit alone, so with a start past the end it lies
        // before the start: 100000 against 131072.
        EXPECT_EQ(reader.endOffset(), std::min<std::size_t>(test.fileSize, test.limit));
        reader.close();
        EXPECT_FALSE(reader.isOpen());
    }
}

TEST_P(StreamReaderModes, OpenRefusesWhatItCannotRead)
{
    const std::string empty = writeFile(directory_, "empty.bin", {});
    const std::string data = writeFile(directory_, "data.bin", offsetPattern(100000));
    StreamReader reader(GetParam().readAhead, nullptr);
    reader.setCacheBypass(GetParam().bypassCache);
    // An empty file is refused outright, unlike an empty range within a file that has content.
    EXPECT_FALSE(reader.open(empty, 0, StreamReader::kWholeFile));
    EXPECT_FALSE(reader.open((directory_ / "missing.bin").string(), 0, StreamReader::kWholeFile));
    EXPECT_FALSE(reader.open(directory_.path().string(), 0, StreamReader::kWholeFile));
    EXPECT_FALSE(reader.isOpen());
    std::uint32_t count = 1;
    EXPECT_EQ(reader.nextBuffer(count), nullptr);
    EXPECT_FALSE(reader.startRead());

    // A second open leaves the first file open and in place.
    ASSERT_TRUE(reader.open(data, 0, StreamReader::kWholeFile));
    ASSERT_TRUE(reader.startRead());
    const std::uint8_t* block = reader.nextBuffer(count);
    ASSERT_NE(block, nullptr);
    // Refused because the reader is already open, whatever the arguments. The next block must
    // still be the rest of data.bin: 100000 - 65536 = 34464 bytes.
    EXPECT_FALSE(reader.open(empty, 0, StreamReader::kWholeFile));
    EXPECT_FALSE(reader.open(data, 65536, StreamReader::kWholeFile));
    ASSERT_TRUE(reader.startRead());
    block = reader.nextBuffer(count);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(count, 100000u - 65536u);
    EXPECT_EQ(block[0], offsetPattern(65537)[65536]);

    // Closed and reopened, the reader starts over.
    reader.close();
    ASSERT_TRUE(reader.open(data, 0, 65536));
    ASSERT_TRUE(reader.startRead());
    ASSERT_NE(reader.nextBuffer(count), nullptr);
    EXPECT_EQ(count, 65536u);
}

INSTANTIATE_TEST_SUITE_P(AllModes, StreamReaderModes,
                         ::testing::Values(ReaderMode{true, false}, ReaderMode{false, false},
                                           ReaderMode{true, true}, ReaderMode{false, true}),
                         modeName);

TEST(StreamReader, ModeFollowsTheDisableOverlappingIoSetting)
{
    // An empty configuration directory keeps the user's own settings out of the test and the
    // written options out of theirs. The first expectation therefore shows the default, with no
    // option written yet.
    TempDirectory config;
    ScopedEnvironment home("XDG_CONFIG_HOME", config.path().string());
    EXPECT_TRUE(StreamReader().readAhead());
    ASSERT_TRUE(writeOption(options::disableOverlappingIO, 1));
    EXPECT_FALSE(StreamReader().readAhead());
    ASSERT_TRUE(writeOption(options::disableOverlappingIO, 0));
    EXPECT_TRUE(StreamReader().readAhead());
}

TEST(StreamReader, DirectReadsWhereTheFileSystemTakesThem)
{
    TempDirectory directory;
    const std::string path = writeFile(directory, "data.bin", offsetPattern(70000));
    // The probe opens the same file the reader will, so the expectation follows the file system
    // the test happens to run on instead of assuming direct reads work.
    const int probe = ::open(path.c_str(), O_RDONLY | O_DIRECT);
    const bool fileSystemTakesDirect = probe >= 0;
    if (probe >= 0) {
        ::close(probe);
    }
    StreamReader reader(true, nullptr);
    reader.setCacheBypass(true);
    ASSERT_TRUE(reader.open(path, 0, StreamReader::kWholeFile));
    // setCacheBypass is only a request: open succeeds either way, and cacheBypassed tells whether
    // the open file is really read directly.
    EXPECT_EQ(reader.cacheBypassed(), fileSystemTakesDirect);
    reader.close();
    reader.setCacheBypass(false);
    ASSERT_TRUE(reader.open(path, 0, StreamReader::kWholeFile));
    EXPECT_FALSE(reader.cacheBypassed());
}

// A download in progress: another descriptor has the file open for writing.
TEST(StreamReader, FileOpenForWritingIsNotRead)
{
    TempDirectory directory;
    const std::string path = writeFile(directory, "growing.bin", offsetPattern(5000));
    const int writer = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    StreamReader reader(true, nullptr);
    // The result is kept and checked only after the writer is closed, so a failed expectation
    // leaves no descriptor behind.
    const bool openedWhileWritten = reader.open(path, 0, StreamReader::kWholeFile);
    ::close(writer);
    // Had the first open succeeded, the reader would refuse a second one for being open already.
    // Closing it keeps the last check about the writer alone.
    reader.close();
    EXPECT_FALSE(openedWhileWritten);
    EXPECT_TRUE(reader.open(path, 0, StreamReader::kWholeFile));
}

} // namespace
} // namespace vorlan
