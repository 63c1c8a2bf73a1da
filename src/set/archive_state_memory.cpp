// SPDX-License-Identifier: MIT
#include "set/archive_state_memory.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>

#include "app/file_system.h"
#include "app/options.h"
#include "app/settings_document.h"
#include "set/file_status.h"

namespace vorlan {

namespace {

constexpr std::string_view kMaxAllowed = "maxAllowed";
constexpr std::string_view kTotalUsedWritten = "totalUsed";
// The store matches value names without regard to case; the count is read
// under this spelling.
constexpr std::string_view kTotalUsedRead = "totalused";
constexpr std::string_view kData = "data";
constexpr std::size_t kRecordHeaderSize = 16;
constexpr std::size_t kSetKeyLength = 16;
// A record's key is the set hash, then this tag and one identity digest per
// data file and per parity file, in list order. Records written before files
// were identified have the set hash alone: they remember no file.
constexpr std::uint8_t kIdentityTag[4] = {'V', 'F', 'I', '1'};
constexpr std::size_t kDigestLength = 16;
using IdentityDigest = Md5Digest;
constexpr IdentityDigest kNoIdentity{};

std::uint32_t readLittleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void appendLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

std::uint32_t integerIn(const SettingsDocument& document, std::string_view section,
                        std::string_view name, std::uint32_t defaultValue) {
    const SettingsValue* value = document.findValue(section, name);
    const auto* integer = value != nullptr ? std::get_if<std::uint32_t>(&value->data) : nullptr;
    return integer != nullptr ? *integer : defaultValue;
}

bool rememberStates(const SettingsDocument& document) {
    // A front end's per-run choice wins over the stored preference.
    if (auto overridden = optionOverride(options::rememberStates)) return *overridden != 0;
    return integerIn(document, kOptionsSection, options::rememberStates.name,
                     options::rememberStates.defaultValue) != 0;
}

ArchiveStates statesIn(const SettingsDocument& document) {
    ArchiveStates states;
    states.capacity =
        integerIn(document, kArchiveStatesSection, kMaxAllowed, kDefaultArchiveStateCapacity);
    const std::uint32_t count =
        std::min(integerIn(document, kArchiveStatesSection, kTotalUsedRead, 0), states.capacity);
    if (const SettingsValue* data = document.findValue(kArchiveStatesSection, kData)) {
        if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&data->data)) {
            states.records = decodeArchiveStates(*bytes, count);
        }
    }
    return states;
}

void putStates(SettingsDocument& document, const ArchiveStates& states) {
    document.setValue(kArchiveStatesSection, kMaxAllowed, states.capacity);
    document.setValue(kArchiveStatesSection, kTotalUsedWritten,
                      static_cast<std::uint32_t>(states.records.size()));
    document.setValue(kArchiveStatesSection, kData, encodeArchiveStates(states.records));
}

bool hasIdentities(const ArchiveStateRecord& record) {
    const std::size_t files = record.dataStatuses.size() + record.parityStatuses.size();
    return record.key.size() == kSetKeyLength + sizeof kIdentityTag + files * kDigestLength &&
           std::equal(std::begin(kIdentityTag), std::end(kIdentityTag),
                      record.key.begin() + kSetKeyLength);
}

// A record of the set in either form; keys of any other shape never match.
ArchiveStateRecord* findSet(std::vector<ArchiveStateRecord>& records, const Md5Digest& setHash) {
    for (ArchiveStateRecord& record : records) {
        if ((record.key.size() == kSetKeyLength || hasIdentities(record)) &&
            std::equal(setHash.begin(), setHash.end(), record.key.begin())) {
            return &record;
        }
    }
    return nullptr;
}

void hashLittleEndian64(Md5Hasher& hasher, std::uint64_t value) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    hasher.updateBytes(bytes, sizeof bytes);
}

// The file as a digest of its name and identity: a remembered status is put
// back only on a file of the same name whose identity is unchanged.
IdentityDigest digestOf(const std::string& name, const FileIdentity& identity) {
    Md5Hasher hasher;
    hasher.updateBytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    const std::uint8_t separator = 0;
    hasher.updateBytes(&separator, 1);
    for (std::uint64_t value :
         {identity.device, identity.inode, identity.size,
          static_cast<std::uint64_t>(identity.modifiedSeconds),
          static_cast<std::uint64_t>(identity.modifiedNanoseconds),
          static_cast<std::uint64_t>(identity.changedSeconds),
          static_cast<std::uint64_t>(identity.changedNanoseconds)}) {
        hashLittleEndian64(hasher, value);
    }
    IdentityDigest digest{};
    std::copy_n(hasher.digest(), digest.size(), digest.begin());
    return digest;
}

// What a save stores for one file: nothing for a status that was not found
// by reading the file, or read too soon after the file was written.
template <typename FileRecord>
IdentityDigest savedDigest(const FileRecord& file) {
    if (file.status == FileStatus::Unknown || !file.checkedAs ||
        !identitySettled(*file.checkedAs, file.checkedAt)) {
        return kNoIdentity;
    }
    return digestOf(file.name, *file.checkedAs);
}

// A stored byte outside the known statuses (a damaged or foreign value)
// becomes Unknown, so nothing downstream ever sees an undefined status.
FileStatus statusFromByte(std::uint8_t value) {
    return value <= static_cast<std::uint8_t>(FileStatus::Error) ? static_cast<FileStatus>(value)
                                                                 : FileStatus::Unknown;
}

// Each file still Unknown takes the status remembered for a file of its name
// and identity, wherever that file stood in the list.
template <typename FileRecord>
void restoreStatuses(const std::vector<std::uint8_t>& stored, const std::uint8_t* digests,
                     std::vector<FileRecord>& files, std::uint32_t now) {
    for (FileRecord& file : files) {
        if (file.status != FileStatus::Unknown) continue;
        const std::optional<FileIdentity> identity = fileIdentity(file.fullPath());
        if (!identity) continue;
        const IdentityDigest current = digestOf(file.name, *identity);
        for (std::size_t i = 0; i < stored.size(); ++i) {
            if (!std::equal(current.begin(), current.end(), digests + i * kDigestLength)) {
                continue;
            }
            file.status = statusFromByte(stored[i]);
            file.statusText = statusLabel(file.status);
            file.checkedAs = identity;
            file.checkedAt = now;
            break;
        }
    }
}

template <typename FileRecord>
void appendDigests(std::vector<std::uint8_t>& key, const std::vector<FileRecord>& files) {
    for (const FileRecord& file : files) {
        const IdentityDigest digest = savedDigest(file);
        key.insert(key.end(), digest.begin(), digest.end());
    }
}

template <typename FileRecord>
std::vector<std::uint8_t> statusBytes(const std::vector<FileRecord>& files) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(files.size());
    for (const FileRecord& file : files) bytes.push_back(static_cast<std::uint8_t>(file.status));
    return bytes;
}

void saveInto(SettingsDocument& document, const Md5Digest& setHash,
              const std::vector<RememberedFile>& parityFiles,
              const std::vector<RememberedFile>& dataFiles, std::uint32_t now) {
    ArchiveStates states = statesIn(document);
    ArchiveStateRecord* record = findSet(states.records, setHash);
    if (record == nullptr) {
        if (states.records.size() >= states.capacity && !states.records.empty()) {
            // The least recently used set makes room; the list stays in
            // last-use order from here on.
            std::stable_sort(states.records.begin(), states.records.end(),
                             [](const ArchiveStateRecord& a, const ArchiveStateRecord& b) {
                                 return a.lastUse < b.lastUse;
                             });
            states.records.erase(states.records.begin());
        }
        record = &states.records.emplace_back();
    }
    record->lastUse = now;
    record->key.assign(setHash.begin(), setHash.end());
    record->key.insert(record->key.end(), std::begin(kIdentityTag), std::end(kIdentityTag));
    appendDigests(record->key, dataFiles);
    appendDigests(record->key, parityFiles);
    record->dataStatuses = statusBytes(dataFiles);
    record->parityStatuses = statusBytes(parityFiles);
    putStates(document, states);
}

// Applies the remembered statuses and refreshes the record's last use in
// `document`; false when the set is not remembered.
bool restoreFrom(SettingsDocument& document, const Md5Digest& setHash,
                 std::vector<RememberedFile>& parityFiles, std::vector<RememberedFile>& dataFiles,
                 std::uint32_t now) {
    ArchiveStates states = statesIn(document);
    ArchiveStateRecord* record = findSet(states.records, setHash);
    if (record == nullptr) return false;
    if (hasIdentities(*record)) {
        const std::uint8_t* digests = record->key.data() + kSetKeyLength + sizeof kIdentityTag;
        restoreStatuses(record->dataStatuses, digests, dataFiles, now);
        restoreStatuses(record->parityStatuses,
                        digests + record->dataStatuses.size() * kDigestLength, parityFiles, now);
    }
    record->lastUse = now;
    putStates(document, states);
    return true;
}

} // namespace

std::vector<ArchiveStateRecord> decodeArchiveStates(std::span<const std::uint8_t> bytes,
                                                    std::uint32_t count) {
    std::vector<ArchiveStateRecord> records;
    // The count is untrusted: every record needs at least its header.
    records.reserve(std::min<std::size_t>(count, bytes.size() / kRecordHeaderSize));
    std::size_t offset = 0;
    for (std::uint32_t index = 0; index < count; ++index) {
        const std::size_t remaining = bytes.size() - offset;
        if (remaining < kRecordHeaderSize) break;
        const std::uint8_t* header = bytes.data() + offset;
        const std::uint64_t keyLength = readLittleEndian32(header + 4);
        const std::uint64_t dataCount = readLittleEndian32(header + 8);
        const std::uint64_t parityCount = readLittleEndian32(header + 12);
        // 64-bit sums of three 32-bit counts cannot wrap.
        if (keyLength + dataCount + parityCount > remaining - kRecordHeaderSize) break;

        ArchiveStateRecord record;
        record.lastUse = readLittleEndian32(header);
        const std::uint8_t* field = header + kRecordHeaderSize;
        record.key.assign(field, field + keyLength);
        field += keyLength;
        record.dataStatuses.assign(field, field + dataCount);
        field += dataCount;
        record.parityStatuses.assign(field, field + parityCount);
        offset += kRecordHeaderSize + keyLength + dataCount + parityCount;
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<std::uint8_t> encodeArchiveStates(const std::vector<ArchiveStateRecord>& records) {
    std::vector<std::uint8_t> bytes;
    for (const ArchiveStateRecord& record : records) {
        appendLittleEndian32(bytes, record.lastUse);
        appendLittleEndian32(bytes, static_cast<std::uint32_t>(record.key.size()));
        appendLittleEndian32(bytes, static_cast<std::uint32_t>(record.dataStatuses.size()));
        appendLittleEndian32(bytes, static_cast<std::uint32_t>(record.parityStatuses.size()));
        bytes.insert(bytes.end(), record.key.begin(), record.key.end());
        bytes.insert(bytes.end(), record.dataStatuses.begin(), record.dataStatuses.end());
        bytes.insert(bytes.end(), record.parityStatuses.begin(), record.parityStatuses.end());
    }
    return bytes;
}

// Every change below is one locked read-modify-write of the store, so that
// copies of the program saving at the same time never lose each other's
// records, and a reader never sees the count and the records disagree.

ArchiveStates readArchiveStates(const SettingsStore& store) { return statesIn(store.readAll()); }

void writeArchiveStates(SettingsStore& store, const ArchiveStates& states) {
    store.updateAll([&](SettingsDocument& document) {
        putStates(document, states);
        return true;
    });
}

bool saveArchiveState(SettingsStore& store, const Md5Digest& setHash,
                      const std::vector<RememberedFile>& parityFiles,
                      const std::vector<RememberedFile>& dataFiles, std::uint32_t now) {
    bool opened = false;
    bool remembering = false;
    store.updateAll([&](SettingsDocument& document) {
        opened = true;
        remembering = rememberStates(document);
        if (remembering) saveInto(document, setHash, parityFiles, dataFiles, now);
        return remembering;
    });
    // Store errors are not reported: the save counts as done.
    return opened ? remembering : rememberStates(store.readAll());
}

bool restoreArchiveState(SettingsStore& store, const Md5Digest& setHash,
                         std::vector<RememberedFile>& parityFiles,
                         std::vector<RememberedFile>& dataFiles, std::uint32_t now) {
    bool opened = false;
    bool restored = false;
    store.updateAll([&](SettingsDocument& document) {
        opened = true;
        restored = rememberStates(document) &&
                   restoreFrom(document, setHash, parityFiles, dataFiles, now);
        return restored;
    });
    if (!opened) {
        // A store that cannot be written still gives its statuses back.
        SettingsDocument document = store.readAll();
        restored = rememberStates(document) &&
                   restoreFrom(document, setHash, parityFiles, dataFiles, now);
    }
    return restored;
}

void flushArchiveStates(SettingsStore& store) {
    store.updateAll([](SettingsDocument& document) {
        document.setValue(kArchiveStatesSection, kMaxAllowed, kDefaultArchiveStateCapacity);
        document.setValue(kArchiveStatesSection, kTotalUsedWritten, std::uint32_t{0});
        document.setValue(kArchiveStatesSection, kData, std::vector<std::uint8_t>{0});
        return true;
    });
}

} // namespace vorlan
