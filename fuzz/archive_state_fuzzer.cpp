// SPDX-License-Identifier: MIT
// The archive state decoder on arbitrary bytes, the first four giving the
// record count the store would hold beside them. It must never read past
// the end, never return more records than asked, and what it returns must
// be exactly the complete records at the front of the value.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "set/archive_state_memory.h"

using namespace vorlan;
using vorlan::fuzz::require;

namespace {

constexpr std::size_t kRecordHeaderSize = 16;

std::uint32_t loadLe32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool sameRecords(const std::vector<ArchiveStateRecord>& a, const std::vector<ArchiveStateRecord>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ArchiveStateRecord& x, const ArchiveStateRecord& y) {
                          return x.lastUse == y.lastUse && x.key == y.key &&
                                 x.dataStatuses == y.dataStatuses &&
                                 x.parityStatuses == y.parityStatuses;
                      });
}

// True when the bytes from the front cannot hold one whole record.
bool holdsNoWholeRecord(std::span<const std::uint8_t> rest) {
    if (rest.size() < kRecordHeaderSize) return true;
    const std::uint64_t body = std::uint64_t{loadLe32(rest.data() + 4)} +
                               loadLe32(rest.data() + 8) + loadLe32(rest.data() + 12);
    return body > rest.size() - kRecordHeaderSize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    // Counts far above the record capacity are as likely in a damaged store
    // as small ones; take the word as it is.
    const std::uint32_t count = loadLe32(data);
    const std::span<const std::uint8_t> value(data + 4, size - 4);

    const std::vector<ArchiveStateRecord> records = decodeArchiveStates(value, count);
    require(records.size() <= count, "more records decoded than the count allows");

    const std::vector<std::uint8_t> encoded = encodeArchiveStates(records);
    require(encoded.size() <= value.size() &&
                std::equal(encoded.begin(), encoded.end(), value.begin()),
            "decoded records are not the front of the value");
    if (records.size() < count) {
        require(holdsNoWholeRecord(value.subspan(encoded.size())),
                "decoding stopped before a whole record");
    }
    require(sameRecords(decodeArchiveStates(encoded, static_cast<std::uint32_t>(records.size())),
                        records),
            "records change when encoded and decoded again");
    return 0;
}
