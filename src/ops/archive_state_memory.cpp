/*
 * Keeps the file statuses of parity sets as one binary value in the settings store, beside its
 * record count and capacity. Saving and restoring work on the whole document inside updateAll:
 * statesIn decodes the records, findSet picks the one whose key equals the set hash, and putStates
 * encodes the full list back with its count. The bytes carry no count of their own, so both have
 * to be written together. The rememberStates option gates saving and restoring, and a restore
 * writes as well, because it renews the last use by which eviction chooses.
 */
#include "ops/archive_state_memory.h"

#include <algorithm>
#include <cstddef>

#include "app/options.h"
#include "app/settings_document.h"
#include "par/file_status.h"

namespace vorlan {

namespace {

constexpr std::string_view kMaxAllowed = "maxAllowed";
constexpr std::string_view kTotalUsedWritten = "totalUsed";
// The store matches value names without regard to case; the count is read
// under this spelling.
constexpr std::string_view kTotalUsedRead = "totalused";
constexpr std::string_view kData = "data";
// Four 32-bit integers: last use, key length, number of data statuses, number of parity statuses.
// The three variable parts follow in that order.
constexpr std::size_t kRecordHeaderSize = 16;
constexpr std::size_t kSetKeyLength = 16;

// Each byte is widened before its shift; as a promoted int, a top byte of 0x80 or more would not
// fit after the shift by 24. Bytes 10 01 00 00 (hex) give 272.
std::uint32_t readLittleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void appendLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A value stored under another type counts as missing and yields the default, just like an absent
// one.
std::uint32_t integerIn(const SettingsDocument& document, std::string_view section,
                        std::string_view name, std::uint32_t defaultValue) {
    const SettingsValue* value = document.findValue(section, name);
    const auto* integer = value != nullptr ? std::get_if<std::uint32_t>(&value->data) : nullptr;
    return integer != nullptr ? *integer : defaultValue;
}

bool rememberStates(const SettingsDocument& document) {
    // A front end's per-run choice wins over the stored preference.
    if (auto overridden = optionOverride(options::rememberStates)) return *overridden != 0;
    // Read from the document in hand, so that within an update the option and the records come
    // from the same locked state.
    return integerIn(document, kOptionsSection, options::rememberStates.name,
                     options::rememberStates.defaultValue) != 0;
}

ArchiveStates statesIn(const SettingsDocument& document) {
    ArchiveStates states;
    states.capacity =
        integerIn(document, kArchiveStatesSection, kMaxAllowed, kDefaultArchiveStateCapacity);
    // The capacity also limits what is read: a stored count of 80 with a capacity of 50 decodes 50
    // records. Without a count nothing is decoded, even if data is present.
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

ArchiveStateRecord* findSet(std::vector<ArchiveStateRecord>& records, const Md5Digest& setHash) {
    for (ArchiveStateRecord& record : records) {
        // The length test must come first: std::equal reads as many bytes of setHash as the key
        // has, and a stored key may have any length.
        if (record.key.size() == kSetKeyLength &&
            std::equal(record.key.begin(), record.key.end(), setHash.begin())) {
            return &record;
        }
    }
    return nullptr;
}

// A stored byte outside the known statuses (a damaged or foreign value)
// becomes Unknown, so nothing downstream ever sees an undefined status.
FileStatus statusFromByte(std::uint8_t value) {
    // Error serves as the upper bound, so a status added with a greater value would come back as
    // Unknown until this test is changed.
    return value <= static_cast<std::uint8_t>(FileStatus::Error) ? static_cast<FileStatus>(value)
                                                                 : FileStatus::Unknown;
}

// Matches statuses to files by position alone; `stored` must be at least as long as `files`, which
// restoreFrom ensures by comparing sizes first.
template <typename FileRecord>
void restoreStatuses(const std::vector<std::uint8_t>& stored, std::vector<FileRecord>& files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A status already established is newer than the remembered one and stays.
        if (files[i].status != FileStatus::Unknown) continue;
        files[i].status = statusFromByte(stored[i]);
        files[i].statusText = statusLabel(files[i].status);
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
              const std::vector<ParityFile>& parityFiles, const std::vector<DataFile>& dataFiles,
              std::uint32_t now) {
    ArchiveStates states = statesIn(document);
    ArchiveStateRecord* record = findSet(states.records, setHash);
    if (record == nullptr) {
        // statesIn never returns more records than the capacity, so dropping one is enough: 50 of
        // 50 become 49, and the new record makes it 50 again.
        if (states.records.size() >= states.capacity && !states.records.empty()) {
            // The least recently used set makes room; the list stays in
            // last-use order from here on.
            std::stable_sort(states.records.begin(), states.records.end(),
                             [](const ArchiveStateRecord& a, const ArchiveStateRecord& b) {
                                 return a.lastUse < b.lastUse;
                             });
            states.records.erase(states.records.begin());
        }
        // The pointer is taken only after the sort, the erase and the growth of the vector, each
        // of which would invalidate an earlier one.
        record = &states.records.emplace_back();
    }
    record->lastUse = now;
    record->key.assign(setHash.begin(), setHash.end());
    record->dataStatuses = statusBytes(dataFiles);
    record->parityStatuses = statusBytes(parityFiles);
    putStates(document, states);
}

// Applies the remembered statuses and refreshes the record's last use in
// `document`; false when the set is not remembered.
bool restoreFrom(SettingsDocument& document, const Md5Digest& setHash,
                 std::vector<ParityFile>& parityFiles, std::vector<DataFile>& dataFiles,
                 std::uint32_t now) {
    ArchiveStates states = statesIn(document);
    ArchiveStateRecord* record = findSet(states.records, setHash);
    if (record == nullptr) return false;
    if (record->dataStatuses.size() == dataFiles.size()) {
        restoreStatuses(record->dataStatuses, dataFiles);
    }
    if (!record->parityStatuses.empty() && record->parityStatuses.size() == parityFiles.size()) {
        restoreStatuses(record->parityStatuses, parityFiles);
    }
    // Renewed even when neither list matched in length: finding the set counts as a use and
    // protects it from eviction.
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
        // Cannot wrap: offset only advances by records already checked to fit, so it never passes
        // the end.
        const std::size_t remaining = bytes.size() - offset;
        if (remaining < kRecordHeaderSize) break;
        // A record with a 16-byte key, 3 data and 2 parity statuses takes 16 + 16 + 3 + 2 = 37
        // bytes. If 50 bytes claim two such records, 13 remain after the first, less than a
        // header, and decoding ends with one.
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

// The inverse of decodeArchiveStates; the number of records is not part of the result, so the
// caller has to store it separately.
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
                      const std::vector<ParityFile>& parityFiles,
                      const std::vector<DataFile>& dataFiles, std::uint32_t now) {
    // Set by the callback itself, so it stays false when updateAll could not run it; the option is
    // then read through readAll to give the return value.
    bool opened = false;
    bool remembering = false;
    store.updateAll([&](SettingsDocument& document) {
        opened = true;
        remembering = rememberStates(document);
        if (remembering) saveInto(document, setHash, parityFiles, dataFiles, now);
        // False leaves the store unwritten.
        return remembering;
    });
    // Store errors are not reported: the save counts as done.
    return opened ? remembering : rememberStates(store.readAll());
}

bool restoreArchiveState(SettingsStore& store, const Md5Digest& setHash,
                         std::vector<ParityFile>& parityFiles, std::vector<DataFile>& dataFiles,
                         std::uint32_t now) {
    bool opened = false;
    bool restored = false;
    store.updateAll([&](SettingsDocument& document) {
        opened = true;
        // The option is tested first, so with remembering off neither the files nor the document
        // are touched.
        restored = rememberStates(document) &&
                   restoreFrom(document, setHash, parityFiles, dataFiles, now);
        return restored;
    });
    if (!opened) {
        // A store that cannot be written still gives its statuses back.
        SettingsDocument document = store.readAll();
        // The renewed last use goes into this local copy only and is lost with it; the caller's
        // files still receive their statuses.
        restored = rememberStates(document) &&
                   restoreFrom(document, setHash, parityFiles, dataFiles, now);
    }
    return restored;
}

void flushArchiveStates(SettingsStore& store) {
    store.updateAll([](SettingsDocument& document) {
        document.setValue(kArchiveStatesSection, kMaxAllowed, kDefaultArchiveStateCapacity);
        document.setValue(kArchiveStatesSection, kTotalUsedWritten, std::uint32_t{0});
        // With a count of 0 the decoder never looks at this single byte, so the memory reads back
        // as empty.
        document.setValue(kArchiveStatesSection, kData, std::vector<std::uint8_t>{0});
        return true;
    });
}

} // namespace vorlan
