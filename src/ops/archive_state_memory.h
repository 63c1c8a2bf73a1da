#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <vector>

#include "app/settings_store.h"
#include "par/data_file.h"
#include "par/md5_hasher.h"
#include "par/parity_file.h"

namespace vorlan {

// The remembered statuses of one parity set, keyed by its set hash.
struct ArchiveStateRecord {
    std::uint32_t lastUse = 0;  // seconds since 1970-01-01 UTC
    std::vector<std::uint8_t> key;  // 16 bytes when written by us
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

// Remembers the statuses of the set `setHash`, evicting the least recently
// used record when the memory is full. False (nothing written) when the
// store's rememberStates option is 0. `now` is the last-use time written.
bool saveArchiveState(SettingsStore& store, const Md5Digest& setHash,
                      const std::vector<ParityFile>& parityFiles,
                      const std::vector<DataFile>& dataFiles,
                      std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr)));

// Puts remembered statuses back on files whose status is Unknown; a list
// whose length changed since the save is left alone (the other list still
// applies). False when rememberStates is 0 or the set is not remembered
// (nothing written then); otherwise the record's last use becomes `now`.
bool restoreArchiveState(SettingsStore& store, const Md5Digest& setHash,
                         std::vector<ParityFile>& parityFiles, std::vector<DataFile>& dataFiles,
                         std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr)));

// Empties the memory and returns its capacity to the default.
void flushArchiveStates(SettingsStore& store);

} // namespace vorlan
