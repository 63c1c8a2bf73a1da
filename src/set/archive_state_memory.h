// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <span>
#include <vector>

#include "app/file_system.h"
#include "app/settings_store.h"
#include "hash/md5_hasher.h"
#include "set/file_status.h"

namespace vorlan {

// The remembered statuses of one parity set, keyed by its set hash. A status
// belongs to one file: its name and identity (device, inode, size, times)
// when it was read. The key holds the set hash, the tag "VFI1", and a digest
// of name and identity per data file and per parity file (16 bytes each,
// zero for a file whose status was not found by reading it). A key of the
// set hash alone is a record from before files were identified: it restores
// nothing, and the set's next save replaces it.
struct ArchiveStateRecord {
    std::uint32_t lastUse = 0;  // seconds since 1970-01-01 UTC
    std::vector<std::uint8_t> key;  // set hash, tag, identity digests
    std::vector<std::uint8_t> dataStatuses;  // one FileStatus value per data file
    std::vector<std::uint8_t> parityStatuses;  // one per parity file of the set's list
};

// The whole memory as kept in section "Archive States" of the settings store.
struct ArchiveStates {
    std::vector<ArchiveStateRecord> records;  // stored order
    std::uint32_t capacity = 50;  // maxAllowed: most records kept
};

inline constexpr std::uint32_t kDefaultArchiveStateCapacity = 50;

// Decodes at most `count` records from the front of `bytes`. The value is
// untrusted: decoding stops at the first record that does not fit entirely,
// keeping the complete records before it, and never reads past the end.
std::vector<ArchiveStateRecord> decodeArchiveStates(std::span<const std::uint8_t> bytes,
                                                    std::uint32_t count);
// The records concatenated, integers little-endian, no padding.
std::vector<std::uint8_t> encodeArchiveStates(const std::vector<ArchiveStateRecord>& records);

// Reads maxAllowed, totalUsed (limited to maxAllowed) and data.
ArchiveStates readArchiveStates(const SettingsStore& store);
// Stores maxAllowed, totalUsed and data; store errors are ignored.
void writeArchiveStates(SettingsStore& store, const ArchiveStates& states);

// A file of a set as the memory sees it: its name (which the identity
// digest covers), where it is now, and its status with the identity of the
// file it was read from.
struct RememberedFile {
    std::string name;
    std::string path;
    FileStatus status = FileStatus::Unknown;
    std::string statusText = "Unknown";
    std::optional<FileIdentity> checkedAs;
    std::int64_t checkedAt = 0;

    const std::string& fullPath() const { return path; }
};

// Remembers the statuses of the set `setHash`, evicting the least recently
// used record when the memory is full. False (nothing written) when the
// store's rememberStates option is 0. `now` is the last-use time written.
bool saveArchiveState(SettingsStore& store, const Md5Digest& setHash,
                      const std::vector<RememberedFile>& parityFiles,
                      const std::vector<RememberedFile>& dataFiles,
                      std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr)));

// Puts remembered statuses back on files whose status is Unknown, each only
// on a file of the same name that is still the file that was read (same
// identity); every other file stays Unknown and is read again. False when
// rememberStates is 0 or the set is not remembered (nothing written then);
// otherwise the record's last use becomes `now`.
bool restoreArchiveState(SettingsStore& store, const Md5Digest& setHash,
                         std::vector<RememberedFile>& parityFiles,
                         std::vector<RememberedFile>& dataFiles,
                         std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr)));

// The same over a format's own records (anything with `name`, `fullPath()`,
// `status`, `statusText`, `checkedAs` and `checkedAt`).
template <typename Record>
std::vector<RememberedFile> rememberedFilesOf(const std::vector<Record>& records) {
    std::vector<RememberedFile> files;
    files.reserve(records.size());
    for (const Record& record : records) {
        files.push_back({record.name, record.fullPath(), record.status, record.statusText,
                         record.checkedAs, record.checkedAt});
    }
    return files;
}

template <typename ParityRecord, typename DataRecord>
bool saveArchiveState(SettingsStore& store, const Md5Digest& setHash,
                      const std::vector<ParityRecord>& parityFiles,
                      const std::vector<DataRecord>& dataFiles,
                      std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr))) {
    return saveArchiveState(store, setHash, rememberedFilesOf(parityFiles),
                            rememberedFilesOf(dataFiles), now);
}

template <typename ParityRecord, typename DataRecord>
bool restoreArchiveState(SettingsStore& store, const Md5Digest& setHash,
                         std::vector<ParityRecord>& parityFiles,
                         std::vector<DataRecord>& dataFiles,
                         std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr))) {
    std::vector<RememberedFile> parity = rememberedFilesOf(parityFiles);
    std::vector<RememberedFile> data = rememberedFilesOf(dataFiles);
    if (!restoreArchiveState(store, setHash, parity, data, now)) return false;
    const auto copyBack = [](const std::vector<RememberedFile>& from, auto& to) {
        for (std::size_t i = 0; i < from.size(); ++i) {
            to[i].status = from[i].status;
            to[i].statusText = from[i].statusText;
            to[i].checkedAs = from[i].checkedAs;
            to[i].checkedAt = from[i].checkedAt;
        }
    };
    copyBack(parity, parityFiles);
    copyBack(data, dataFiles);
    return true;
}

// Empties the memory and returns its capacity to the default.
void flushArchiveStates(SettingsStore& store);

} // namespace vorlan
