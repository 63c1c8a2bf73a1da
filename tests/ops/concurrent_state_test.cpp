// SPDX-License-Identifier: MIT
// Several running copies remembering sets and writing options through the
// same settings store at once: no save may be lost and no reader may ever
// see a damaged or half-updated store.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/settings_document.h"
#include "par1/data_file.h"
#include "par1/parity_file.h"
#include "set/archive_state_memory.h"
#include "support/scoped_environment.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using testing::ScopedEnvironment;
using testing::TempDirectory;

constexpr int kSavesEach = 200;

// Distinct per writer and save; the statuses saved with it are derived from
// the same numbers so a record can be checked against what its writer saved.
Md5Digest setHashOf(std::uint32_t writer, std::uint32_t save) {
    Md5Digest hash{};
    for (int i = 0; i < 4; ++i) hash[i] = static_cast<std::uint8_t>(save >> (8 * i));
    hash[4] = static_cast<std::uint8_t>(writer);
    hash[15] = 0x3C;
    return hash;
}

FileStatus statusFor(std::uint32_t writer, std::uint32_t save, std::size_t file) {
    return static_cast<FileStatus>((writer + save + file) % 6);
}

std::vector<DataFile> dataFilesFor(std::uint32_t writer, std::uint32_t save) {
    std::vector<DataFile> files(1 + save % 4);
    for (std::size_t i = 0; i < files.size(); ++i) files[i].status = statusFor(writer, save, i);
    return files;
}

std::vector<ParityFile> parityFilesFor(std::uint32_t writer, std::uint32_t save) {
    std::vector<ParityFile> files(1 + (save + writer) % 3);
    for (std::size_t i = 0; i < files.size(); ++i) files[i].status = statusFor(writer, save, i + 7);
    return files;
}

std::vector<std::uint8_t> statusBytes(const auto& files) {
    std::vector<std::uint8_t> bytes;
    for (const auto& file : files) bytes.push_back(static_cast<std::uint8_t>(file.status));
    return bytes;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `body` in a child process; its return value is the exit status.
template <typename Body>
pid_t spawn(Body body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body() ? 0 : 1);
    return child;
}

bool exitedCleanly(pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ConcurrentStateTest : public ::testing::Test {
protected:
    TempDirectory home;
    ScopedEnvironment config{"XDG_CONFIG_HOME", home.path().string()};
    std::filesystem::path file = home / "Vorlan.ini";
    SettingsStore store{file};

    void setCapacity(std::uint32_t capacity) {
        ArchiveStates empty;
        empty.capacity = capacity;
        writeArchiveStates(store, empty);
    }

    // Each writer saves kSavesEach distinct sets; one more process writes
    // plain options meanwhile. Every child must succeed.
    void runWriters(std::uint32_t writers) {
        std::vector<pid_t> children;
        for (std::uint32_t writer = 0; writer < writers; ++writer) {
            children.push_back(spawn([&] {
                SettingsStore own(file);
                bool saved = true;
                for (std::uint32_t save = 0; save < kSavesEach; ++save) {
                    saved = saveArchiveState(own, setHashOf(writer, save),
                                             parityFilesFor(writer, save),
                                             dataFilesFor(writer, save), 1000 + save) &&
                            saved;
                }
                return saved;
            }));
        }
        children.push_back(spawn([&] {
            SettingsStore own(file);
            bool written = true;
            for (std::uint32_t i = 0; i < kSavesEach; ++i) {
                written = own.writeInteger(kOptionsSection, "counter" + std::to_string(i % 20), i) &&
                          written;
            }
            return written;
        }));
        for (const pid_t child : children) {
            ASSERT_GT(child, 0);
            EXPECT_TRUE(exitedCleanly(child));
        }
    }

    // Every stored record is one some writer saved, with the statuses it
    // saved; returns the (writer, save) pairs found.
    std::set<std::pair<std::uint32_t, std::uint32_t>> checkedRecords() {
        std::set<std::pair<std::uint32_t, std::uint32_t>> found;
        for (const ArchiveStateRecord& record : readArchiveStates(store).records) {
            EXPECT_GE(record.key.size(), 16u);
            if (record.key.size() < 16) continue;
            const std::uint32_t writer = record.key[4];
            const std::uint32_t save = record.key[0] | record.key[1] << 8;
            const Md5Digest setHash = setHashOf(writer, save);
            EXPECT_TRUE(std::equal(setHash.begin(), setHash.end(), record.key.begin()));
            EXPECT_EQ(record.dataStatuses, statusBytes(dataFilesFor(writer, save)));
            EXPECT_EQ(record.parityStatuses, statusBytes(parityFilesFor(writer, save)));
            EXPECT_EQ(record.lastUse, 1000 + save);
            EXPECT_TRUE(found.emplace(writer, save).second) << "set saved twice";
        }
        return found;
    }

    void expectOptionsKept() {
        for (std::uint32_t i = 0; i < 20; ++i) {
            EXPECT_EQ(store.readInteger(kOptionsSection, "counter" + std::to_string(i), 0),
                      kSavesEach - 20 + i);
        }
    }
};

TEST_F(ConcurrentStateTest, SavesFromSeveralProcessesAreAllKept) {
    constexpr std::uint32_t kWriters = 3;
    setCapacity(kWriters * kSavesEach);
    runWriters(kWriters);

    const auto found = checkedRecords();
    EXPECT_EQ(found.size(), kWriters * kSavesEach);
    EXPECT_EQ(store.readInteger(kArchiveStatesSection, "totalUsed", 0), kWriters * kSavesEach);
    expectOptionsKept();
}

TEST_F(ConcurrentStateTest, AFullMemoryStaysFullOfWholeRecords) {
    constexpr std::uint32_t kWriters = 3;
    runWriters(kWriters);

    // More sets were saved than the memory holds: it is exactly full, each
    // record as its writer saved it.
    const auto found = checkedRecords();
    EXPECT_EQ(found.size(), kDefaultArchiveStateCapacity);
    EXPECT_EQ(store.readInteger(kArchiveStatesSection, "maxAllowed", 0),
              kDefaultArchiveStateCapacity);
    expectOptionsKept();
}

TEST_F(ConcurrentStateTest, ReadersNeverSeeADamagedOrHalfWrittenStore) {
    constexpr std::uint32_t kWriters = 2;
    setCapacity(kWriters * kSavesEach);
    const pid_t reader = spawn([&] {
        std::size_t previous = 0;
        for (;;) {
            const std::string text = fileText(file);
            // Every line well formed: writing the parse back gives the file.
            if (SettingsDocument::parse(text).serialize() != text) return false;
            const SettingsDocument document = SettingsDocument::parse(text);
            const SettingsValue* total = document.findValue(kArchiveStatesSection, "totalUsed");
            const SettingsValue* data = document.findValue(kArchiveStatesSection, "data");
            if (total == nullptr || data == nullptr) return false;
            const auto count = std::get<std::uint32_t>(total->data);
            const auto records =
                decodeArchiveStates(std::get<std::vector<std::uint8_t>>(data->data), 0xFFFFFFFFu);
            // The count and the records always change together, and only grow.
            if (records.size() != count || count < previous) return false;
            previous = count;
            if (count == kWriters * kSavesEach) return true;
        }
    });
    ASSERT_GT(reader, 0);
    runWriters(kWriters);
    // The reader ends on the last save; should it miss that, stop it.
    ::usleep(200000);
    ::kill(reader, SIGKILL);
    EXPECT_TRUE(exitedCleanly(reader));
    EXPECT_EQ(checkedRecords().size(), kWriters * kSavesEach);
}

} // namespace
} // namespace vorlan
