// SPDX-License-Identifier: MIT
#include "app/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/options.h"
#include "support/scoped_environment.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using testing::ScopedEnvironment;
using testing::TempDirectory;
using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

// Exercises the settings file through SettingsStore and, around it, through raw reads and writes
// of the same file. The helpers here let a test plant damaged text or inspect the exact result,
// while the fixtures supply a fresh directory with a current and, for migration, a legacy store.
// Typed values, damaged input, competing and killed writers, removal, migration and the choice of
// location are covered in turn. Since a store looks at the file on each read, direct edits take
// effect without reopening it.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Replaces the whole file without going through the store, creating its directory if needed. The
// unnamed stream closes at the end of the statement, so the text is on file before the caller
// reads it.
void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    TempDirectory dir;
    // The members build on one another in this order: the directory gives the path, and the path
    // gives the store. Reordering them would use a member before it exists.
    std::filesystem::path file = dir / "Hollowmere/Vorlan.ini";
    SettingsStore store{file};
};

TEST_F(SettingsStoreTest, TypedValuesRoundTripAndOtherTypesReadAsAbsent) {
    // The text holds what could be mistaken for file structure: line breaks, a section header, a
    // key and a backslash escape. The s suffix keeps the part after the embedded NUL, which a
    // plain C string would cut off.
    const std::string awkward = "line1\nline2\r\n[Options]\nkey=value ; # \\x41 \\ tail\0nul é"s;
    const Bytes bytes{0x00, 0xff, 0x10, 0x0a, '['};
    EXPECT_TRUE(store.writeInteger("Options", "memoryPercent", 0xFFFFFFFFu));
    EXPECT_TRUE(store.writeString("Options", "lastDirectory", awkward));
    EXPECT_TRUE(store.writeBinary("Archive States", "data", bytes));
    EXPECT_TRUE(store.writeBinary("Archive States", "empty", {}));

    EXPECT_EQ(store.readInteger("Options", "memoryPercent", 10), 0xFFFFFFFFu);
    EXPECT_EQ(store.readString("Options", "lastDirectory", "x"), awkward);
    EXPECT_EQ(store.readBinary("Archive States", "data"), bytes);
    // An empty value is still a value: it reads as zero bytes, whereas an absent one reads as
    // nullopt.
    EXPECT_EQ(store.readBinary("Archive States", "empty"), Bytes{});
    // The escaped string must not have created structure of its own.
    EXPECT_EQ(store.readString("Options", "key", "absent"), "absent");

    // Absent values and values of another type give the default or none.
    EXPECT_EQ(store.readInteger("Options", "lastDirectory", 7), 7u);
    EXPECT_EQ(store.readString("Options", "memoryPercent", "d"), "d");
    EXPECT_EQ(store.readBinary("Options", "memoryPercent"), std::nullopt);
    // The same name in another section is a different value, so this read gets its default.
    EXPECT_EQ(store.readInteger("Archive States", "memoryPercent", 9), 9u);
    EXPECT_EQ(store.readBinary("Nowhere", "data"), std::nullopt);
}

TEST_F(SettingsStoreTest, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
    ASSERT_TRUE(store.writeInteger("Archive States", "totalUsed", 3));
    EXPECT_EQ(store.readInteger("archive states", "totalused", 0), 3u);
    ASSERT_TRUE(store.writeInteger("ARCHIVE STATES", "TOTALUSED", 4));
    EXPECT_EQ(store.readInteger("Archive States", "totalUsed", 0), 4u);

    const std::string text = readText(file);
    // The second write changed the value in place under the spelling of the first, and the number
    // is stored in decimal.
    EXPECT_NE(text.find("[Archive States]\ntotalUsed=dword:4\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("TOTALUSED"), std::string::npos) << text;
    EXPECT_EQ(text.find("ARCHIVE"), std::string::npos) << text;
}

TEST_F(SettingsStoreTest, EveryReadSeesTheFileAsItIsNow) {
    ASSERT_TRUE(store.writeInteger("Options", "checkOnLoad", 1));
    // Two store objects on one file stand for two programs; a value cached in either would show up
    // as a stale 1 below.
    SettingsStore other(file);  // a second running copy
    ASSERT_TRUE(other.writeInteger("Options", "checkOnLoad", 0));
    EXPECT_EQ(store.readInteger("Options", "checkOnLoad", 1), 0u);
    writeText(file, "[Options]\ncheckOnLoad=dword:5\n");  // an edit by hand
    EXPECT_EQ(store.readInteger("Options", "checkOnLoad", 1), 5u);
}

TEST_F(SettingsStoreTest, WritesCreatePrivateFilesAndLeaveNoTemporaries) {
    ASSERT_TRUE(store.writeInteger("Options", "optionsSet", 1));
    struct stat status {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        // The lock file may stay behind after a write; a leftover under another name fails here.
        EXPECT_TRUE(name == "Vorlan.ini" || name == "Vorlan.ini.lock") << name;
    }
}

TEST_F(SettingsStoreTest, DamagedFilesReadAsDefaultsAndAreReplacedByTheNextWrite) {
    std::string junk(4096, '\0');
    // 7919 is odd, so i * 7919 modulo 256 passes through each byte value once per 256 steps. The
    // junk thus holds NULs, line breaks and brackets, and is the same on each run.
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919) % 256);
    const std::string hugeLine = "[Options]\nmemoryPercent=dword:" + std::string(8u << 20, '7') + "\n";
    // Each text spoils memoryPercent in its own way. 4294967296 is one more than 32 bits hold and
    // must not wrap to 0, and a value without an open section belongs nowhere.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"text garbage", "this is not a settings file\n=== \n[\n]]]\n"},
        {"binary junk", junk},
        {"value before any section", "memoryPercent=dword:50\n"},
        {"truncated integer", "[Options]\nmemoryPercent=dword:"},
        {"integer out of range", "[Options]\nmemoryPercent=dword:4294967296\n"},
        {"negative integer", "[Options]\nmemoryPercent=dword:-5\n"},
        {"truncated binary", "[Options]\nmemoryPercent=hex:0a0\n"},
        {"unknown type", "[Options]\nmemoryPercent=qword:5\n"},
        {"bad escape", "[Options]\nmemoryPercent=sz:\\x4\n"},
        {"unclosed section", "[Options\nmemoryPercent=dword:50\n"},
        {"huge line", hugeLine},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.what);
        writeText(file, damaged.text);
        EXPECT_EQ(store.readInteger("Options", "memoryPercent", 10), 10u);
        // Read as a string too, so that the line with the bad escape, which has the string type,
        // is tested by a matching reader.
        EXPECT_EQ(store.readString("Options", "memoryPercent", "d"), "d");
        ASSERT_TRUE(store.writeInteger("Options", "checkOnLoad", 0));
        EXPECT_EQ(store.readInteger("Options", "checkOnLoad", 1), 0u);
        EXPECT_EQ(store.readInteger("Options", "memoryPercent", 10), 10u);
        // The write must drop the unreadable text and not carry it along: the huge line alone has
        // 8 MiB of digits.
        EXPECT_LT(std::filesystem::file_size(file), 1000u);
    }
}

TEST_F(SettingsStoreTest, GoodLinesSurviveBesideDamagedOnes) {
    // The value 4x is refused as a whole and not read as 4, and it does not disturb the lines
    // before and after it.
    writeText(file, "[Options]\ngarbage\nwindowX=dword:40\nwindowY=dword:4x\r\nwindowW=dword:300");
    EXPECT_EQ(store.readInteger("Options", "windowX", 12345), 40u);
    EXPECT_EQ(store.readInteger("Options", "windowY", 12345), 12345u);
    EXPECT_EQ(store.readInteger("Options", "windowW", 12345), 300u);  // no final newline
}

TEST_F(SettingsStoreTest, AnOversizedOrSpecialFileReadsAsEmpty) {
    writeText(file, "[Options]\nmemoryPercent=dword:50\n");
    // One byte over 64 MiB. The text at the start is still well formed, so the default below shows
    // that the size alone made the file read as empty.
    std::filesystem::resize_file(file, (64u << 20) + 1);  // sparse, cheap
    EXPECT_EQ(store.readInteger("Options", "memoryPercent", 10), 10u);
    ASSERT_TRUE(store.writeInteger("Options", "memoryPercent", 20));
    EXPECT_EQ(store.readInteger("Options", "memoryPercent", 10), 20u);

    std::filesystem::remove(file);
    // Opening a FIFO for reading normally waits for a writer, and none comes here; a reader that
    // waited would hang the test.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);  // must not block the reader
    EXPECT_EQ(store.readInteger("Options", "memoryPercent", 10), 10u);
}

// Two processes add values to different sections of one file. A write has to keep what the other
// process stored in the meantime, so reading, changing and replacing the file must happen as one
// step; otherwise the later writer would put back an older copy and values would go missing.
TEST_F(SettingsStoreTest, ConcurrentWritersFromTwoProcessesLoseNothing) {
    constexpr int kWritesEach = 200;
    ASSERT_TRUE(store.writeInteger("Options", "baseline", 1));
    pid_t children[2];
    for (int writer = 0; writer < 2; ++writer) {
        children[writer] = ::fork();
        ASSERT_GE(children[writer], 0);
        // The child opens its own store and leaves through _exit, so the destructors of the copied
        // fixture do not run in it and the parent's directory is left alone.
        if (children[writer] == 0) {
            SettingsStore own(file);
            bool ok = true;
            for (int i = 0; i < kWritesEach; ++i) {
                const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
                // The write stands before `&& ok`, so it is still carried out after an earlier one
                // has failed.
                ok = own.writeInteger(writer == 0 ? "Options" : "Archive States", name,
                                      static_cast<std::uint32_t>(i * 3 + writer)) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(store.readInteger("Options", "baseline", 0), 1u);
    int missing = 0;
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < kWritesEach; ++i) {
            // The capital W and the lower-case sections make the lookup ignore case as well, among
            // hundreds of names.
            const std::string name = "W" + std::to_string(writer) + "_" + std::to_string(i);
            // The largest expected value is 199 * 3 + 1 = 598, so the default 999999 cannot pass
            // for a stored one.
            const auto expected = static_cast<std::uint32_t>(i * 3 + writer);
            if (store.readInteger(writer == 0 ? "options" : "archive states", name, 999999) !=
                expected) {
                ++missing;
            }
        }
    }
    EXPECT_EQ(missing, 0);
}

TEST_F(SettingsStoreTest, AWriterKilledMidWriteLeavesAWholeFile) {
    // A large value makes each write take longer, which raises the chance that the kill lands in
    // the middle of one.
    const Bytes big(200000, 0x5a);
    ASSERT_TRUE(store.writeInteger("Options", "baseline", 42));
    for (int round = 0; round < 5; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SettingsStore own(file);
            // The loop has no end of its own; the parent's SIGKILL stops it.
            for (std::uint32_t i = 0;; ++i) {
                own.writeBinary("Archive States", "data", big);
                own.writeInteger("Options", "counter", i);
            }
        }
        // The waits are 20, 35, 50, 65 and 80 ms, so the kills fall at different points of the
        // child's work.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 15 * round));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // waitpid has returned, so the child can no longer change the file. The baseline was
        // written before the first round and must outlive each kill.
        EXPECT_EQ(store.readInteger("Options", "baseline", 0), 42u);
        const auto data = store.readBinary("Archive States", "data");
        // In an early round the kill may come before the first large write is complete, so absence
        // is allowed; a shortened value is not.
        if (data) {
            EXPECT_EQ(*data, big);
        }
        // The lock died with the writer: the next write goes through.
        EXPECT_TRUE(store.writeInteger("Options", "afterKill", static_cast<std::uint32_t>(round)));
        EXPECT_EQ(store.readInteger("Options", "afterKill", 99), static_cast<std::uint32_t>(round));
    }
}

TEST_F(SettingsStoreTest, SectionsAreDeletedAndAnEmptyStoreRemoved) {
    // Both calls report whether they removed something. With no file they return false, and they
    // must not create the directory just to find that out.
    EXPECT_FALSE(store.deleteSection("Options"));
    EXPECT_FALSE(store.removeIfEmpty());
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));  // nothing created

    ASSERT_TRUE(store.writeInteger("Options", "a", 1));
    ASSERT_TRUE(store.writeInteger("Archive States", "b", 2));
    EXPECT_FALSE(store.deleteSection("Nowhere"));
    EXPECT_TRUE(store.deleteSection("options"));
    EXPECT_EQ(store.readInteger("Options", "a", 0), 0u);
    // The other section still holds a value, so the file has to stay.
    EXPECT_FALSE(store.removeIfEmpty());
    EXPECT_EQ(store.readInteger("Archive States", "b", 0), 2u);
    EXPECT_TRUE(store.deleteSection("Archive States"));
    EXPECT_TRUE(store.removeIfEmpty());
    EXPECT_FALSE(std::filesystem::exists(file));
    // Removing the store takes its lock file along, which ordinary writes may leave behind.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".lock"));
}

// Adds a second store beside the current one. The base fixture is built first, so dir is ready
// when the legacy path is formed from it.
class LegacyMigrationTest : public SettingsStoreTest {
protected:
    std::filesystem::path legacyFile = dir / "Hollowmere/Brisvane.ini";
    SettingsStore legacy{legacyFile};
};

TEST_F(LegacyMigrationTest, MovesBothSectionsOnceAndRemovesTheLegacyStore) {
    const Bytes states{1, 2, 3};
    ASSERT_TRUE(legacy.writeInteger("Options", "memoryPercent", 50));
    ASSERT_TRUE(legacy.writeString("Options", "lastDirectory", "/old/dir"));
    // An empty binary value is left out of the move: the copy below does not list it, and the
    // current store does not have it afterwards.
    ASSERT_TRUE(legacy.writeBinary("Options", "zeroSize", {}));
    ASSERT_TRUE(legacy.writeInteger("Archive States", "TOTALUSED", 1));
    ASSERT_TRUE(legacy.writeBinary("Archive States", "data", states));
    ASSERT_TRUE(store.writeInteger("Options", "memoryPercent", 20));   // overwritten
    ASSERT_TRUE(store.writeInteger("Options", "checkOnLoad", 0));      // kept
    ASSERT_TRUE(store.writeInteger("Archive States", "totalUsed", 7)); // overwritten

    // The result names the values copied, in their stored order. This call already brings the
    // Options values over; those under Archive States can only arrive through the migration that
    // follows.
    EXPECT_EQ(legacy.copySectionTo("Options", store),
              (std::vector<std::string>{"memoryPercent", "lastDirectory"}));
    migrateLegacySettings(legacy, store);

    EXPECT_EQ(store.readInteger("Options", "memoryPercent", 10), 50u);
    EXPECT_EQ(store.readString("Options", "lastDirectory", ""), "/old/dir");
    EXPECT_EQ(store.readBinary("Options", "zeroSize"), std::nullopt);
    EXPECT_EQ(store.readInteger("Options", "checkOnLoad", 1), 0u);
    // The legacy TOTALUSED replaced the 7 stored as totalUsed: names match without case across the
    // two stores as well.
    EXPECT_EQ(store.readInteger("Archive States", "totalUsed", 0), 1u);
    EXPECT_EQ(store.readBinary("Archive States", "data"), states);
    EXPECT_FALSE(std::filesystem::exists(legacyFile));

    // Second start: nothing moves, nothing is created.
    ASSERT_TRUE(store.writeInteger("Options", "memoryPercent", 30));
    // The 30 written just before differs from the legacy 50, so a second move would change the
    // text compared here.
    const std::string before = readText(file);
    migrateLegacySettings(legacy, store);
    EXPECT_EQ(readText(file), before);
    EXPECT_FALSE(std::filesystem::exists(legacyFile));
    EXPECT_FALSE(std::filesystem::exists(legacyFile.string() + ".lock"));
}

TEST_F(LegacyMigrationTest, KeepsOtherLegacySectionsAndDoesNotDropValuesItCouldNotStore) {
    ASSERT_TRUE(legacy.writeInteger("Options", "memoryPercent", 50));
    ASSERT_TRUE(legacy.writeInteger("Something Else", "x", 1));
    // The current store cannot be written: its directory is a plain file.
    writeText(dir / "blocked", "");
    // The parent of this path is a plain file, so no directory can be made there and writes fail.
    SettingsStore unwritable(dir / "blocked/Vorlan.ini");
    migrateLegacySettings(legacy, unwritable);
    // A value may leave the legacy store only once the current one has it; after the failed
    // attempt it is still there to be moved later.
    EXPECT_EQ(legacy.readInteger("Options", "memoryPercent", 0), 50u);

    // The same migration with a writable store now succeeds, so a failed attempt does no lasting
    // harm.
    migrateLegacySettings(legacy, store);
    EXPECT_EQ(store.readInteger("Options", "memoryPercent", 10), 50u);
    EXPECT_EQ(legacy.readInteger("Options", "memoryPercent", 0), 0u);
    EXPECT_EQ(legacy.readInteger("Something Else", "x", 0), 1u);  // not ours to drop
}

TEST(SettingsLocationTest, FollowsXdgConfigHomeAndFallsBackToHome) {
    TempDirectory dir;
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", dir.path().string() + "/cfg");
        EXPECT_EQ(SettingsStore::forCurrentUser().file(), dir / "cfg/Hollowmere/Vorlan.ini");
        EXPECT_EQ(SettingsStore::legacyForCurrentUser().file(),
                  dir / "cfg/Hollowmere/Brisvane.ini");
        // Neither cfg nor the directory below it exists yet. The write creates them, and the outer
        // one gets private permissions too.
        SettingsStore store = SettingsStore::forCurrentUser();
        ASSERT_TRUE(store.writeInteger("Options", "optionsSet", 1));
        struct stat status {};
        ASSERT_EQ(::stat((dir / "cfg").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
    // Unset, empty and relative values are treated alike: the location falls back to .config under
    // HOME.
    for (const std::optional<std::string>& xdg : {std::optional<std::string>{},
                                                 std::optional<std::string>{""},
                                                 std::optional<std::string>{"relative/cfg"}}) {
        ScopedEnvironment config("XDG_CONFIG_HOME", xdg);
        ScopedEnvironment home("HOME", dir.path().string());
        EXPECT_EQ(SettingsStore::forCurrentUser().file(), dir / ".config/Hollowmere/Vorlan.ini");
    }
}

} // namespace
} // namespace vorlan
