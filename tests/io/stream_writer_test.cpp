// SPDX-License-Identifier: MIT
#include "io/stream_reader.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/user_interface.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using testing::TempDirectory;

// Keeps the message texts in order, without their icons, so tests can check both wording and
// number. Questions are answered no and the progress calls do nothing.
class RecordingMessages : public UserInterface {
public:
    void showMessage(const std::string& text, MessageIcon) override { messages.push_back(text); }
    bool askYesNo(const std::string&, MessageIcon) override { return false; }
    void setProgressRange(int, int) override {}
    void setProgressPosition(int) override {}
    void setProgressText(const std::string&) override {}
    void setStopEnabled(bool) override {}
    void setPauseChecked(bool) override {}
    void dispatchEvents(int) override {}
    void sleepFor(std::chrono::milliseconds) override {}

    std::vector<std::string> messages;
};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, the same
// as an empty file.
std::string contentOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The umask belongs to the whole process, so it is put back on scope exit, even when a failed
// ASSERT returns early. Copying is barred because a second destructor would restore it again.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

TEST(StreamWriter, CreatesTruncatesAndWrites)
{
    TempDirectory directory;
    const auto path = directory / "out.bin";
    RecordingMessages messages;
    StreamWriter writer(&messages);
    {
        // Only the open needs the mask, since permissions are settled when the file is created.
        // The 0640 expected below is 0666 with the bits of 027 cleared.
        ScopedUmask mask(027);
        ASSERT_TRUE(writer.open(path.string()));
    }
    EXPECT_TRUE(writer.isOpen());
    // A writer that is open refuses another file and must not create it either; the exists check
    // further down covers that.
    EXPECT_FALSE(writer.open((directory / "other.bin").string()));
    // Three blocks of 65536 and 11 bytes, so the write is larger than 64 KiB and no multiple of
    // it. With the 5-byte head the total is 196624.
    const std::string big(3 * 65536 + 11, 'x');
    ASSERT_TRUE(writer.write("head-", 5));
    ASSERT_TRUE(writer.write(big.data(), big.size()));
    // Writing nothing succeeds and leaves the byte count unchanged.
    ASSERT_TRUE(writer.write("", 0));
    EXPECT_EQ(writer.bytesWritten(), 5 + big.size());
    EXPECT_TRUE(writer.close());
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(contentOf(path), "head-" + big);
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms(0640));
    EXPECT_FALSE(std::filesystem::exists(directory / "other.bin"));

    // Reopening an existing file empties it first.
    ASSERT_TRUE(writer.open(path.string()));
    EXPECT_EQ(writer.bytesWritten(), 0u);
    ASSERT_TRUE(writer.write("new", 3));
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(contentOf(path), "new");
    EXPECT_TRUE(messages.messages.empty());
}

TEST(StreamWriter, FailuresAreReported)
{
    TempDirectory directory;
    RecordingMessages messages;
    StreamWriter writer(&messages);
    EXPECT_FALSE(writer.write("x", 1));  // nothing open: no message
    // A failed open is told by the return value alone; the message sink hears only of failed
    // writes to an open file.
    EXPECT_FALSE(writer.open((directory / "no-such-dir" / "out.bin").string()));
    EXPECT_TRUE(messages.messages.empty());

    // /dev/full accepts the open and refuses every write with ENOSPC.
    ASSERT_TRUE(writer.open("/dev/full"));
    // Even three bytes must fail within this call and not at close, so the error cannot wait in a
    // buffer. Exactly one message is expected.
    EXPECT_FALSE(writer.write("abc", 3));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "Unable to write: No space left on device");
    writer.close();

    // Without a message sink the failure is still returned.
    StreamWriter silent;
    ASSERT_TRUE(silent.open("/dev/full"));
    EXPECT_FALSE(silent.write("abc", 3));
}

} // namespace
} // namespace vorlan
