// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "par1/data_file.h"
#include "set/file_status.h"
#include "par1/parity_file.h"
#include "par2/par2_set.h"

namespace vorlan {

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
    std::optional<BlockCount> blocks;  // PAR 2.0
};

// A PAR file of a set, with what it carries: a volume number (PAR 1) or a
// number of recovery blocks (PAR 2.0).
struct RecoveryFileRecord {
    std::string name;
    FileStatus status = FileStatus::Unknown;
    std::string statusText = "Unknown";
    std::uint32_t volumeNumber = 0;
    std::optional<std::uint32_t> recoveryBlocks;
};

MemberRecord recordOf(const DataFile& file);
RecoveryFileRecord recordOf(const ParityFile& file);
// A PAR 2.0 member; its intact blocks count only once it was checked.
MemberRecord recordOf(const Par2Member& member);
RecoveryFileRecord recordOf(const Par2RecoveryFile& file);

template <typename Source>
auto recordsOf(const std::vector<Source>& files) {
    std::vector<decltype(recordOf(files.front()))> records;
    records.reserve(files.size());
    for (const Source& file : files) records.push_back(recordOf(file));
    return records;
}

} // namespace vorlan
