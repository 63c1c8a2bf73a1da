// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <vector>

#include "app/settings_store.h"
#include "par1/data_file.h"
#include "hash/md5_hasher.h"
#include "par1/parity_file.h"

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

// Remembers the statuses of the set `setHash`, evicting the least recently
// used record when the memory is full. False (nothing written) when the
// store's rememberStates option is 0. `now` is the last-use time written.
bool saveArchiveState(SettingsStore& store, const Md5Digest& setHash,
                      const std::vector<ParityFile>& parityFiles,
                      const std::vector<DataFile>& dataFiles,
                      std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr)));

// Puts remembered statuses back on files whose status is Unknown, each only
// on a file of the same name that is still the file that was read (same
// identity); every other file stays Unknown and is read again. False when
// rememberStates is 0 or the set is not remembered (nothing written then);
// otherwise the record's last use becomes `now`.
bool restoreArchiveState(SettingsStore& store, const Md5Digest& setHash,
                         std::vector<ParityFile>& parityFiles, std::vector<DataFile>& dataFiles,
                         std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr)));

// Empties the memory and returns its capacity to the default.
void flushArchiveStates(SettingsStore& store);

} // namespace vorlan
