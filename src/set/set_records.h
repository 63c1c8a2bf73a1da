// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "set/file_status.h"

namespace vorlan {

// The two lists of a set's files, as the window's two maps show them.
enum class FileMap { Data, Parity };

// The blocks of a data file, for formats that check block by block.
struct BlockCount {
    std::uint32_t total = 0;
    std::uint32_t intact = 0;
};

// A data file of a set as front ends show it, whatever the set's format.
struct MemberRecord {
    std::string name;  // relative to the set's directory
    std::uint64_t size = 0;
    bool recoverable = true;
    FileStatus status = FileStatus::Unknown;
    std::string statusText = "Unknown";
    std::optional<BlockCount> blocks;  // formats that count blocks
    // Another program has the file open for writing: it is left as it is,
    // and read and rebuilt once it is closed.
    bool held = false;
};

// A PAR file of a set, with what it carries: a volume number, or a number
// of recovery blocks.
struct RecoveryFileRecord {
    std::string name;
    FileStatus status = FileStatus::Unknown;
    std::string statusText = "Unknown";
    std::uint32_t volumeNumber = 0;
    std::optional<std::uint32_t> recoveryBlocks;
};

// What a set counted in volumes holds: its recovery volumes (every PAR file
// but the index file, volume 0), and the valid ones beyond what its damaged
// recoverable members take.
struct VolumeTally {
    std::uint64_t present = 0;
    std::uint64_t spare = 0;
};
VolumeTally volumeTally(const std::vector<MemberRecord>& members,
                        const std::vector<RecoveryFileRecord>& recoveryFiles);

// The records of a format's own file list; each format gives its records a
// `recordOf`, found by argument-dependent lookup.
template <typename Source>
auto recordsOf(const std::vector<Source>& files) {
    std::vector<decltype(recordOf(files.front()))> records;
    records.reserve(files.size());
    for (const Source& file : files) records.push_back(recordOf(file));
    return records;
}

} // namespace vorlan
