// SPDX-License-Identifier: MIT
#include "set/archive_state_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>

#include "par1/data_file.h"
#include "par1/parity_file.h"
#include "app/options.h"
#include "support/scoped_environment.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using testing::ScopedEnvironment;
using testing::TempDirectory;

// Checks how check results are remembered between runs: statuses are saved under a set's hash in a
// settings store, then given back to freshly loaded file records if the files are still the same.
// Helpers build data and parity records with chosen statuses; onDisk makes real files for them and
// reloaded strips what a new load would not know, so the usual path is onDisk, save, reloaded,
// restore. The tests also cover the limit on stored records and which one gives way. The decoding
// tests work on raw bytes and check that short or crafted values do not make the decoder read past
// the end.
Md5Digest setHashNumbered(std::uint32_t number) {
    Md5Digest hash{};
    // Writes the number with its lowest byte first, so different numbers give different hashes:
    // 1000, which is 0x3E8, becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i) hash[i] = static_cast<std::uint8_t>(number >> (8 * i));
    hash[15] = 0xA5;
    return hash;
}

// Records with a status but neither directory nor identity. Pass them through onDisk when a status
// should come back on restore.
std::vector<DataFile> dataFilesWith(std::initializer_list<FileStatus> statuses) {
    std::vector<DataFile> files;
    for (FileStatus status : statuses) {
        DataFile& file = files.emplace_back();
        // The new element already counts in size(), so the names start at "file1".
        file.name = "file" + std::to_string(files.size());
        file.status = status;
        file.statusText = statusLabel(status);
    }
    return files;
}

// Volumes count from 0 and are named set.p00, set.p01 and so on. The fixed zero suits lists of up
// to ten volumes.
std::vector<ParityFile> parityFilesWith(std::initializer_list<FileStatus> statuses) {
    std::vector<ParityFile> files;
    for (FileStatus status : statuses) {
        ParityFile& file = files.emplace_back();
        file.volumeNumber = static_cast<std::uint32_t>(files.size() - 1);
        file.name = "set.p0" + std::to_string(file.volumeNumber);
        file.status = status;
        file.statusText = statusLabel(status);
    }
    return files;
}

// A template because DataFile and ParityFile are separate types that both have the field read
// here; textsOf does the same for the text.
template <typename FileRecord>
std::vector<FileStatus> statusesOf(const std::vector<FileRecord>& files) {
    std::vector<FileStatus> statuses;
    for (const FileRecord& file : files) statuses.push_back(file.status);
    return statuses;
}

template <typename FileRecord>
std::vector<std::string> textsOf(const std::vector<FileRecord>& files) {
    std::vector<std::string> texts;
    for (const FileRecord& file : files) texts.push_back(file.statusText);
    return texts;
}

// Makes a record by hand whose key is the bare 16-byte hash. saveArchiveState writes longer keys
// that go on after the hash, so such a record matches a set but identifies none of its files.
ArchiveStateRecord recordFor(const Md5Digest& hash, std::uint32_t lastUse,
                             std::vector<std::uint8_t> dataStatuses = {1},
                             std::vector<std::uint8_t> parityStatuses = {1}) {
    ArchiveStateRecord record;
    record.lastUse = lastUse;
    record.key.assign(hash.begin(), hash.end());
    record.dataStatuses = std::move(dataStatuses);
    record.parityStatuses = std::move(parityStatuses);
    return record;
}

// Gives the set hashes in stored order. Saved keys are longer than 16 bytes, so each is cut to its
// first 16 to compare with setHashNumbered; a shorter key would be padded with zeros.
std::vector<Md5Digest> storedKeys(const SettingsStore& store) {
    std::vector<Md5Digest> keys;
    for (const ArchiveStateRecord& record : readArchiveStates(store).records) {
        Md5Digest key{};
        std::copy_n(record.key.begin(), std::min<std::size_t>(16, record.key.size()), key.begin());
        keys.push_back(key);
    }
    return keys;
}

class ArchiveStateMemoryTest : public ::testing::Test {
protected:
    // Puts a file on disk for every record, aged a minute, and records it as
    // read now: what a check leaves behind.
    template <typename FileRecord>
    std::vector<FileRecord> onDisk(std::vector<FileRecord> files) {
        for (FileRecord& file : files) {
            file.directory = setDir.path().string();
            // The temporary stream closes at the end of this statement, so the content is written
            // before the next one sets the file's time. A stream still open could write later and
            // undo the ageing.
            std::ofstream(file.fullPath()) << "content of " << file.name;
            // A status is not remembered for a file read moments after it was written, so without
            // the minute's ageing the restores would give Unknown.
            std::filesystem::last_write_time(
                file.fullPath(), std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
            // Taken after the write and the time change; an identity read earlier would no longer
            // fit the file at restore.
            file.checkedAs = fileIdentity(file.fullPath());
            file.checkedAt = static_cast<std::int64_t>(std::time(nullptr));
        }
        return files;
    }

    // The same records as loaded afresh: Unknown, nothing known of the files.
    template <typename FileRecord>
    static std::vector<FileRecord> reloaded(std::vector<FileRecord> files) {
        // Works on a copy, so the saved records stay as they were. The directory stays set, since
        // restoring has to find the files on disk again.
        for (FileRecord& file : files) {
            file.status = FileStatus::Unknown;
            file.statusText = "Unknown";
            file.checkedAs.reset();
        }
        return files;
    }

    TempDirectory home;
    TempDirectory setDir;
    // Members are built in order, so this must follow `home`, whose path it uses. It points the
    // configuration directory into the temporary one for the length of a test.
    ScopedEnvironment config{"XDG_CONFIG_HOME", home.path().string()};
    SettingsStore store{home / "states.ini"};
};

TEST_F(ArchiveStateMemoryTest, RestoresRememberedStatusesOnlyOnUnknownFiles) {
    const Md5Digest hash = setHashNumbered(7);
    const auto savedData =
        onDisk(dataFilesWith({FileStatus::Valid, FileStatus::Corrupt, FileStatus::Missing,
                              FileStatus::Misnamed, FileStatus::Error, FileStatus::Valid}));
    const auto savedParity = onDisk(parityFilesWith({FileStatus::Valid, FileStatus::Corrupt}));
    ASSERT_TRUE(saveArchiveState(store, hash, savedParity, savedData, 1000));

    auto data = reloaded(savedData);
    // The remembered status here is Valid, and the one for parity[1] below is Corrupt. Both
    // records already have a status when the restore runs, and a status in place has to win over
    // memory.
    data[5].status = FileStatus::Missing;
    auto parity = reloaded(savedParity);
    parity[1].status = FileStatus::Valid;
    ASSERT_TRUE(restoreArchiveState(store, hash, parity, data, 2000));

    EXPECT_EQ(statusesOf(data),
              (std::vector{FileStatus::Valid, FileStatus::Corrupt, FileStatus::Missing,
                           FileStatus::Misnamed, FileStatus::Error, FileStatus::Missing}));
    // The last text is still "Unknown" because the test changed that record's status but not its
    // text, and the restore leaves both alone.
    EXPECT_EQ(textsOf(data), (std::vector<std::string>{"Valid", "Corrupt", "Missing", "Misnamed",
                                                       "Error", "Unknown"}));
    EXPECT_EQ(statusesOf(parity), (std::vector{FileStatus::Valid, FileStatus::Valid}));

    // The restore refreshed the record's last use; a second save of the same
    // set replaces its record instead of adding one.
    ArchiveStates states = readArchiveStates(store);
    ASSERT_EQ(states.records.size(), 1u);
    EXPECT_EQ(states.records[0].lastUse, 2000u);
    ASSERT_TRUE(saveArchiveState(store, hash, parity, data, 3000));
    states = readArchiveStates(store);
    ASSERT_EQ(states.records.size(), 1u);
    EXPECT_EQ(states.records[0].lastUse, 3000u);
    // Valid, Corrupt, Missing, Misnamed and Error are stored as 1 to 5. The sixth is 3, as the
    // second save took the Missing set by hand above.
    EXPECT_EQ(states.records[0].dataStatuses, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 3}));
    // The fallback 99 differs from both expected values, so a key that was not written would fail
    // the test. The limit of 50 is stored although the test set none.
    EXPECT_EQ(store.readInteger(kArchiveStatesSection, "totalUsed", 99), 1u);
    EXPECT_EQ(store.readInteger(kArchiveStatesSection, "maxAllowed", 99), 50u);
}

TEST_F(ArchiveStateMemoryTest, UnknownSetIsNotRestoredAndNothingIsWritten) {
    auto data = dataFilesWith({FileStatus::Unknown});
    auto parity = parityFilesWith({FileStatus::Unknown});
    EXPECT_FALSE(restoreArchiveState(store, setHashNumbered(1), parity, data, 5));
    // A failed lookup must not create the value, not even an empty one.
    EXPECT_FALSE(store.readBinary(kArchiveStatesSection, "data").has_value());
    EXPECT_EQ(statusesOf(data), std::vector{FileStatus::Unknown});
}

TEST_F(ArchiveStateMemoryTest, RememberStatesOffNeitherSavesNorRestores) {
    const Md5Digest hash = setHashNumbered(3);
    const auto valid = dataFilesWith({FileStatus::Valid});
    const auto validParity = parityFilesWith({FileStatus::Valid});
    ASSERT_TRUE(saveArchiveState(store, hash, validParity, valid, 10));
    // Kept as raw bytes, so that any rewrite of the value shows, including a refreshed last use.
    const auto storedBefore = store.readBinary(kArchiveStatesSection, "data");

    ASSERT_TRUE(store.writeInteger(kOptionsSection, "rememberStates", 0));
    // Uses another hash than the stored record, so a save that slipped through would add a record.
    EXPECT_FALSE(saveArchiveState(store, setHashNumbered(4), validParity, valid, 20));
    auto data = dataFilesWith({FileStatus::Unknown});
    auto parity = parityFilesWith({FileStatus::Unknown});
    EXPECT_FALSE(restoreArchiveState(store, hash, parity, data, 30));
    EXPECT_EQ(statusesOf(data), std::vector{FileStatus::Unknown});
    // Records already stored are left alone.
    EXPECT_EQ(store.readBinary(kArchiveStatesSection, "data"), storedBefore);
    // A restore that works moves the last use on; still 10 rather than 30 means this one stopped
    // before that.
    EXPECT_EQ(readArchiveStates(store).records.at(0).lastUse, 10u);
}

TEST_F(ArchiveStateMemoryTest, FiftyFirstSetEvictsTheLeastRecentlyUsed) {
    // Fifty records stored in shuffled last-use order; the oldest is not first.
    std::vector<std::uint32_t> lastUses(50);
    // Last uses run from 100 to 149, each once, so exactly one record is the oldest.
    std::iota(lastUses.begin(), lastUses.end(), 100u);
    std::mt19937 random(20240601);
    std::shuffle(lastUses.begin(), lastUses.end(), random);
    // std::shuffle may give different orders with different standard libraries even for a fixed
    // seed. If the oldest landed first, evicting by position would pass unnoticed, so the test
    // stops here.
    ASSERT_NE(lastUses.front(), 100u);
    ArchiveStates full;
    for (std::uint32_t i = 0; i < 50; ++i) {
        full.records.push_back(recordFor(setHashNumbered(i), lastUses[i]));
    }
    writeArchiveStates(store, full);
    // The place of last use 100 is also the number of the set that has to go, since record i was
    // made for hash number i.
    const auto oldest = static_cast<std::uint32_t>(
        std::find(lastUses.begin(), lastUses.end(), 100u) - lastUses.begin());

    const Md5Digest newcomer = setHashNumbered(1000);
    ASSERT_TRUE(saveArchiveState(store, newcomer, parityFilesWith({FileStatus::Valid}),
                                 dataFilesWith({FileStatus::Corrupt}), 5000));

    EXPECT_EQ(store.readInteger(kArchiveStatesSection, "totalUsed", 0), 50u);
    const std::vector<Md5Digest> keys = storedKeys(store);
    ASSERT_EQ(keys.size(), 50u);
    // The new record is added at the end, with the count back at 50.
    EXPECT_EQ(keys.back(), newcomer);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), setHashNumbered(oldest)), 0);
    // Each other set must still be there exactly once, so neither a second eviction nor a copy
    // passes.
    for (std::uint32_t i = 0; i < 50; ++i) {
        if (i != oldest) {
            EXPECT_EQ(std::count(keys.begin(), keys.end(), setHashNumbered(i)), 1) << i;
        }
    }

    // A set already remembered never evicts anything.
    ASSERT_TRUE(saveArchiveState(store, setHashNumbered(oldest == 0 ? 1 : 0),
                                 parityFilesWith({FileStatus::Valid}),
                                 dataFilesWith({FileStatus::Valid}), 6000));
    // Saving a known set replaces its record where it stands: same hashes in the same order.
    EXPECT_EQ(storedKeys(store), keys);
}

// Saves two files of each kind, changes the second of each on disk and restores. The first is left
// alone, which shows that one changed file does not cost the others their status.
TEST_F(ArchiveStateMemoryTest, AStatusComesBackOnlyToTheSameUnchangedFile) {
    const Md5Digest hash = setHashNumbered(42);
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> change;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](const auto&) {}},
        {"cut short", [](const auto& path) { std::filesystem::resize_file(path, 3); }},
        {"rewritten in place, same size, time set back",
         [](const auto& path) {
             // Read before the write and put back after it. Size and modification time then match
             // the saved ones, so comparing those two would not notice the change.
             const auto time = std::filesystem::last_write_time(path);
             // Opening for both reading and writing does not truncate. The 7 letters replace
             // "content" at the start and the rest stays, so the size is the same.
             std::fstream(path, std::ios::in | std::ios::out) << "CONTENT";
             std::filesystem::last_write_time(path, time);
         }},
        {"replaced by a copy with the same times",
         [](const auto& path) {
             const auto copy = path.string() + ".copy";
             std::filesystem::copy_file(path, copy);
             // The copy has the same bytes and modification time, and the rename puts it under the
             // old name. What differs is that it is another file, which the identity has to show.
             std::filesystem::last_write_time(copy, std::filesystem::last_write_time(path));
             std::filesystem::rename(copy, path);
         }},
        {"touched", [](const auto& path) {
             std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew in each round, as the change of the round before is still on disk.
        const auto data = onDisk(dataFilesWith({FileStatus::Valid, FileStatus::Valid}));
        const auto parity = onDisk(parityFilesWith({FileStatus::Valid, FileStatus::Valid}));
        ASSERT_TRUE(saveArchiveState(store, hash, parity, data, 1));
        c.change(data[1].fullPath());
        c.change(parity[1].fullPath());

        auto loadedData = reloaded(data);
        auto loadedParity = reloaded(parity);
        // Succeeds in each case, because the set itself is known; a changed file merely stays
        // Unknown.
        ASSERT_TRUE(restoreArchiveState(store, hash, loadedParity, loadedData, 2));
        const FileStatus second =
            std::string(c.what) == "unchanged" ? FileStatus::Valid : FileStatus::Unknown;
        EXPECT_EQ(statusesOf(loadedData), (std::vector{FileStatus::Valid, second}));
        EXPECT_EQ(statusesOf(loadedParity), (std::vector{FileStatus::Valid, second}));
    }
}

// Saves Valid, Corrupt, Valid and restores with the middle volume gone. Matching by place would
// give set.p02 the Corrupt of set.p01.
TEST_F(ArchiveStateMemoryTest, VolumesAreMatchedByNameNotByPlace) {
    const Md5Digest hash = setHashNumbered(43);
    const auto data = onDisk(dataFilesWith({FileStatus::Valid}));
    const auto parity =
        onDisk(parityFilesWith({FileStatus::Valid, FileStatus::Corrupt, FileStatus::Valid}));
    ASSERT_TRUE(saveArchiveState(store, hash, parity, data, 1));
    // set.p01 is gone: set.p02 now stands where set.p01 stood.
    auto loadedParity = reloaded(std::vector<ParityFile>{parity[0], parity[2]});
    auto loadedData = reloaded(data);
    ASSERT_TRUE(restoreArchiveState(store, hash, loadedParity, loadedData, 2));
    EXPECT_EQ(statusesOf(loadedParity), (std::vector{FileStatus::Valid, FileStatus::Valid}));
    EXPECT_EQ(statusesOf(loadedData), std::vector{FileStatus::Valid});
}

TEST_F(ArchiveStateMemoryTest, OlderRecordsAndFreshFilesRememberNothing) {
    // A record of the form stored before files were identified: the set hash
    // alone as key, statuses by place. It restores nothing, and the next
    // save replaces it.
    const Md5Digest hash = setHashNumbered(44);
    ArchiveStates states;
    // The statuses have the right number for the files below, so a restore that went by place
    // would wrongly mark them Valid.
    states.records.push_back(recordFor(hash, 1, {1, 1}, {1}));
    writeArchiveStates(store, states);
    const auto data = onDisk(dataFilesWith({FileStatus::Valid, FileStatus::Valid}));
    const auto parity = onDisk(parityFilesWith({FileStatus::Valid}));
    auto loadedData = reloaded(data);
    auto loadedParity = reloaded(parity);
    // Returns true because the set was found, although no status is given back.
    EXPECT_TRUE(restoreArchiveState(store, hash, loadedParity, loadedData, 2));
    EXPECT_EQ(statusesOf(loadedData), (std::vector{FileStatus::Unknown, FileStatus::Unknown}));
    EXPECT_EQ(statusesOf(loadedParity), std::vector{FileStatus::Unknown});

    // A file read moments after it was written may change again within the
    // same tick of the file system's clock: its status is not remembered.
    auto fresh = data;
    std::filesystem::last_write_time(fresh[1].fullPath(),
                                     std::filesystem::file_time_type::clock::now());
    // Identified again after the time change, so the identity fits the file. The file's age at the
    // check is then the one thing that keeps its status from being remembered.
    fresh[1].checkedAs = fileIdentity(fresh[1].fullPath());
    ASSERT_TRUE(saveArchiveState(store, hash, parity, fresh, 3));
    // Still a single record: the save took the place of the one with the bare hash as key.
    ASSERT_EQ(readArchiveStates(store).records.size(), 1u);
    loadedData = reloaded(fresh);
    loadedParity = reloaded(parity);
    EXPECT_TRUE(restoreArchiveState(store, hash, loadedParity, loadedData, 4));
    EXPECT_EQ(statusesOf(loadedData), (std::vector{FileStatus::Valid, FileStatus::Unknown}));
    EXPECT_EQ(statusesOf(loadedParity), std::vector{FileStatus::Valid});
}

// Unlike the bare 16-byte key of the test before, keys of 17 and 15 bytes belong to no set, even
// though they agree with the hash as far as they go.
TEST_F(ArchiveStateMemoryTest, KeysOfAnotherLengthNeverMatch) {
    const Md5Digest hash = setHashNumbered(5);
    ArchiveStates states;
    ArchiveStateRecord longKey = recordFor(hash, 1, {1}, {1});
    longKey.key.push_back(0);  // the right 16 bytes and one more
    ArchiveStateRecord shortKey = recordFor(hash, 1, {1}, {1});
    shortKey.key.pop_back();
    states.records = {longKey, shortKey};
    writeArchiveStates(store, states);

    auto data = dataFilesWith({FileStatus::Unknown});
    auto parity = parityFilesWith({FileStatus::Unknown});
    EXPECT_FALSE(restoreArchiveState(store, hash, parity, data, 2));
    EXPECT_EQ(statusesOf(data), std::vector{FileStatus::Unknown});

    // Saving the set adds its own record; the odd ones stay.
    ASSERT_TRUE(saveArchiveState(store, hash, parity, data, 3));
    const ArchiveStates after = readArchiveStates(store);
    ASSERT_EQ(after.records.size(), 3u);
    EXPECT_EQ(after.records[0].key.size(), 17u);
    EXPECT_EQ(after.records[1].key.size(), 15u);
    // A saved key is the 16-byte hash, 4 more bytes and 16 for each file. One data and one parity
    // file make 52.
    EXPECT_EQ(after.records[2].key.size(), 16u + 4u + 2u * 16u);
}

// With a limit of 0 a save still writes its record, but reading takes no more records than the
// limit, so the restore finds nothing.
TEST_F(ArchiveStateMemoryTest, ZeroCapacityStoresOneRecordButNeverReadsIt) {
    ASSERT_TRUE(store.writeInteger(kArchiveStatesSection, "maxAllowed", 0));
    const Md5Digest hash = setHashNumbered(9);
    auto data = dataFilesWith({FileStatus::Valid});
    auto parity = parityFilesWith({FileStatus::Valid});
    ASSERT_TRUE(saveArchiveState(store, hash, parity, data, 10));
    EXPECT_EQ(store.readInteger(kArchiveStatesSection, "totalUsed", 99), 1u);
    // A limit of 0 is a value of its own and must not be replaced by the default of 50.
    EXPECT_EQ(store.readInteger(kArchiveStatesSection, "maxAllowed", 99), 0u);
    // The 16-byte header, the 52-byte key and one status byte for each of the two files: 70 bytes.
    EXPECT_EQ(store.readBinary(kArchiveStatesSection, "data")->size(),
              16u + (16u + 4u + 2u * 16u) + 1u + 1u);

    auto loaded = dataFilesWith({FileStatus::Unknown});
    EXPECT_FALSE(restoreArchiveState(store, hash, parity, loaded, 11));
    EXPECT_EQ(statusesOf(loaded), std::vector{FileStatus::Unknown});
}

TEST_F(ArchiveStateMemoryTest, LoweredCapacityKeepsTheFirstRecordsInStoredOrder) {
    ArchiveStates states;
    for (std::uint32_t i = 0; i < 5; ++i) {
        // Last uses fall from 50 to 46, so the first three records have 50, 49 and 48.
        states.records.push_back(recordFor(setHashNumbered(i), 50 - i));
    }
    writeArchiveStates(store, states);
    // Lowered after the write, so the value still holds five records while reading stops after
    // three.
    ASSERT_TRUE(store.writeInteger(kArchiveStatesSection, "maxAllowed", 3));

    EXPECT_EQ(storedKeys(store),
              (std::vector{setHashNumbered(0), setHashNumbered(1), setHashNumbered(2)}));
    // Full at three: the oldest of those three (number 2) makes room.
    ASSERT_TRUE(saveArchiveState(store, setHashNumbered(7), parityFilesWith({}),
                                 dataFilesWith({}), 100));
    EXPECT_EQ(store.readInteger(kArchiveStatesSection, "totalUsed", 0), 3u);
    // After an eviction the records stand by last use, oldest first: number 1 with 49, number 0
    // with 50, then the new one with 100.
    EXPECT_EQ(storedKeys(store),
              (std::vector{setHashNumbered(1), setHashNumbered(0), setHashNumbered(7)}));
}

TEST_F(ArchiveStateMemoryTest, FlushEmptiesTheMemory) {
    // Set to something other than the default, so that the 50 expected after the flush shows the
    // limit was reset too.
    ASSERT_TRUE(store.writeInteger(kArchiveStatesSection, "maxAllowed", 7));
    const Md5Digest hash = setHashNumbered(11);
    auto data = dataFilesWith({FileStatus::Valid});
    auto parity = parityFilesWith({FileStatus::Valid});
    ASSERT_TRUE(saveArchiveState(store, hash, parity, data, 10));

    flushArchiveStates(store);
    EXPECT_EQ(store.readInteger(kArchiveStatesSection, "totalUsed", 99), 0u);
    EXPECT_EQ(store.readInteger(kArchiveStatesSection, "maxAllowed", 99), 50u);
    // The emptied value is one zero byte rather than an absent key.
    EXPECT_EQ(store.readBinary(kArchiveStatesSection, "data"), std::vector<std::uint8_t>{0});

    auto loaded = dataFilesWith({FileStatus::Unknown});
    EXPECT_FALSE(restoreArchiveState(store, hash, parity, loaded, 11));
    EXPECT_EQ(statusesOf(loaded), std::vector{FileStatus::Unknown});
}

// Cuts the encoded value at each possible length, from 0 to the full 103 bytes, and expects
// exactly the records that end within the cut.
TEST(ArchiveStateDecoding, ShortValueKeepsTheCompleteRecords) {
    const std::vector<ArchiveStateRecord> records = {
        recordFor(setHashNumbered(1), 11, {1, 2, 3}, {1}),
        recordFor(setHashNumbered(2), 22, {}, {3, 3}),
        recordFor(setHashNumbered(3), 33, {5}, {}),
    };
    const std::vector<std::uint8_t> bytes = encodeArchiveStates(records);
    ASSERT_EQ(bytes.size(), (16u + 16 + 4) + (16u + 16 + 2) + (16u + 16 + 1));
    // Where each record ends: 16 + 16 + 4 = 36, then 34 more is 70, then 33 more is 103.
    const std::size_t ends[] = {36, 70, 103};

    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        // A copy of exactly `length` bytes, so ASan sees any read beyond it.
        const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + length);
        const auto decoded = decodeArchiveStates(prefix, 3);
        // A record counts once its last byte is inside: a length of 69 gives one record, 70 gives
        // two.
        const auto complete =
            static_cast<std::size_t>(std::count_if(std::begin(ends), std::end(ends),
                                                   [&](std::size_t end) { return end <= length; }));
        ASSERT_EQ(decoded.size(), complete) << "length " << length;
        for (std::size_t i = 0; i < complete; ++i) {
            EXPECT_EQ(decoded[i].lastUse, records[i].lastUse);
            EXPECT_EQ(decoded[i].key, records[i].key);
            EXPECT_EQ(decoded[i].dataStatuses, records[i].dataStatuses);
            EXPECT_EQ(decoded[i].parityStatuses, records[i].parityStatuses);
        }
    }
    // Fewer records asked for than stored: only those.
    EXPECT_EQ(decodeArchiveStates(bytes, 2).size(), 2u);
}

TEST(ArchiveStateDecoding, RecordLayoutIsLittleEndianHeaderThenArrays) {
    ArchiveStateRecord record;
    record.lastUse = 0x01020304;
    record.key = {0xAA, 0xBB};
    record.dataStatuses = {1, 2, 3};
    record.parityStatuses = {5};
    // The last use, then the lengths of key, data and parity statuses, each in four bytes with the
    // lowest first. The key, the data statuses and the parity statuses follow: 16 + 2 + 3 + 1 = 22
    // bytes.
    const std::vector<std::uint8_t> expected = {
        0x04, 0x03, 0x02, 0x01, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0xAA, 0xBB, 1, 2, 3, 5};
    // Two records in a row show that nothing is put between them, neither padding nor a separator.
    EXPECT_EQ(encodeArchiveStates({record, record}),
              [&] {
                  auto twice = expected;
                  twice.insert(twice.end(), expected.begin(), expected.end());
                  return twice;
              }());
    const auto decoded = decodeArchiveStates(expected, 1);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].lastUse, 0x01020304u);
    EXPECT_EQ(decoded[0].key, record.key);
    EXPECT_EQ(decoded[0].dataStatuses, record.dataStatuses);
    EXPECT_EQ(decoded[0].parityStatuses, record.parityStatuses);
}

TEST(ArchiveStateDecoding, CraftedCountsNeverReachPastTheValue) {
    // Builds a header with the given three lengths and a last use of 0, followed by 40 bytes. A
    // record fits when its lengths add up to 40 or less.
    auto header = [](std::uint32_t key, std::uint32_t data, std::uint32_t parity) {
        std::vector<std::uint8_t> bytes(16, 0);
        for (int i = 0; i < 4; ++i) {
            bytes[4 + i] = static_cast<std::uint8_t>(key >> (8 * i));
            bytes[8 + i] = static_cast<std::uint8_t>(data >> (8 * i));
            bytes[12 + i] = static_cast<std::uint8_t>(parity >> (8 * i));
        }
        bytes.resize(bytes.size() + 40, 0x01);  // some bytes follow
        return bytes;
    };
    // Lengths whose 32-bit sum wraps to something small, and plain huge ones.
    EXPECT_TRUE(decodeArchiveStates(header(0xFFFFFFFF, 0xFFFFFFFF, 2), 1).empty());
    // The two lengths add up to 2^32, which is 0 in 32 bits; added that way the record would seem
    // to fit.
    EXPECT_TRUE(decodeArchiveStates(header(0x80000000, 0x80000000, 0), 1).empty());
    // 0xFFFFFFF0 + 0x20 wraps to 16, which is below the 40 bytes that follow.
    EXPECT_TRUE(decodeArchiveStates(header(0, 0xFFFFFFF0, 0x20), 1).empty());
    // One byte more than is there; the next line, with 40, fits exactly.
    EXPECT_TRUE(decodeArchiveStates(header(41, 0, 0), 1).empty());
    EXPECT_EQ(decodeArchiveStates(header(40, 0, 0), 1).size(), 1u);
    // A count far beyond what the value holds.
    EXPECT_EQ(decodeArchiveStates(header(16, 8, 16), 0xFFFFFFFF).size(), 1u);
}

// The seed is fixed, so the rounds repeat from run to run. What is checked is a bound: the decoded
// records together cannot take more bytes than were given.
TEST(ArchiveStateDecoding, RandomBytesDecodeWithinTheValue) {
    std::mt19937 random(77);
    bool decodedAny = false;
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> garbage(random() % 200);
        for (auto& byte : garbage) byte = static_cast<std::uint8_t>(random());
        // Small counts now and then, so that some records do fit.
        if (garbage.size() >= 16 && round % 2 == 0) {
            for (int i = 4; i < 16; ++i) {
                // Bytes 4, 8 and 12 are the low bytes of the three lengths. Keeping each below 32
                // and clearing the bytes above them makes a first record of at most 16 + 3 * 31 =
                // 109 bytes, which some of the buffers can hold.
                garbage[i] = static_cast<std::uint8_t>(i % 4 == 0 ? garbage[i] % 32 : 0);
            }
        }
        const auto records = decodeArchiveStates(garbage, static_cast<std::uint32_t>(random()));
        std::size_t used = 0;
        for (const auto& record : records) {
            used += 16 + record.key.size() + record.dataStatuses.size() +
                    record.parityStatuses.size();
        }
        EXPECT_LE(used, garbage.size());
        decodedAny = decodedAny || !records.empty();
    }
    // Without a single decoded record the bound above would hold trivially and prove nothing.
    EXPECT_TRUE(decodedAny);
}

TEST_F(ArchiveStateMemoryTest, SavingOverAGarbageValueWorks) {
    std::mt19937 random(78);
    for (int round = 0; round < 3; ++round) {
        std::vector<std::uint8_t> garbage(10 + random() % 200);
        for (auto& byte : garbage) byte = static_cast<std::uint8_t>(random());
        ASSERT_TRUE(store.writeBinary(kArchiveStatesSection, "data", garbage));
        // Claims far more records than the limit of 50 or the bytes could hold. The save has to
        // get past both the count and the random bytes, and the restore must then find the new
        // record.
        ASSERT_TRUE(store.writeInteger(kArchiveStatesSection, "totalUsed", 1000));
        auto data = onDisk(dataFilesWith({FileStatus::Valid}));
        auto parity = parityFilesWith({FileStatus::Valid});
        ASSERT_TRUE(saveArchiveState(store, setHashNumbered(123), parity, data, 1));
        auto loaded = reloaded(data);
        ASSERT_TRUE(restoreArchiveState(store, setHashNumbered(123), parity, loaded, 2));
        EXPECT_EQ(statusesOf(loaded), std::vector{FileStatus::Valid});
    }
}

} // namespace
} // namespace vorlan
