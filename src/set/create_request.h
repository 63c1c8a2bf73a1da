// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "set/recovery_set.h"

namespace vorlan {

// The formats a set can be written in. Only the format registry and the
// create request name them: everything else works through the set
// interface.
enum class SetFormat { Par1, Par2 };

// How a PAR 2.0 set spreads its recovery blocks over its recovery files.
enum class RecoveryFileSizing {
    Doubling,  // 1, 2, 4, ... blocks (with a file count: a doubling base)
    Uniform,   // the same count in each file
    Limited,   // doubling, no file holding more than the largest input file
};

// What a new PAR 2.0 set is asked to be, beyond its files.
struct Par2CreateChoices {
    std::uint32_t recoveryPercent = 10;  // of the data blocks, 1 to 100
    std::uint64_t blockSize = 0;         // 0: chosen for about `blockCount` blocks
    std::optional<std::uint32_t> recoveryFileCount = 1;  // none: as doubling gives
    bool uniformSizes = true;   // false: each recovery file twice the one before
    bool limitedSizes = false;  // doubling, no file above the largest input file
    std::optional<std::uint32_t> blockCount;      // none: about 2000
    std::optional<std::uint32_t> recoveryBlocks;  // none: recoveryPercent of the blocks
    std::uint32_t firstExponent = 0;
    // Files are stored under their paths below this directory; empty: the
    // output directory.
    std::string baseDirectory;

    RecoveryFileSizing sizing() const {
        return uniformSizes    ? RecoveryFileSizing::Uniform
               : limitedSizes ? RecoveryFileSizing::Limited
                              : RecoveryFileSizing::Doubling;
    }
};

// What a new set is to hold, from the Create dialog or the terminal. Paths
// are full paths in the dialog's order; the output directory has no
// trailing separator. PAR 1: volumeCount recovery volumes are made besides
// the index file. PAR 2.0: every file is stored under its path relative to
// the base directory, shaped by `par2`.
struct CreateRequest {
    std::vector<std::string> recoverableFiles;
    std::vector<std::string> nonRecoverableFiles;
    std::string baseFileName;
    std::string outputDirectory;
    std::uint32_t volumeCount = 0;
    SetFormat format = SetFormat::Par1;
    Par2CreateChoices par2;
};

// What a create wrote, for the load after it and the terminal's report.
struct CreatedSet {
    std::vector<std::string> written;  // full paths, the index file first
    // Not every data file lies where the set was written: a load there
    // finds them missing.
    bool dataFilesElsewhere = false;
    // Empty files, left out: they have no block to protect.
    std::vector<std::string> skipped;
    // The new set as written, every file Valid and "Just created", without
    // reading the set back whole; `problem` says why it could not be told.
    SetSummary summary;
    std::vector<MemberRecord> members;
    std::vector<RecoveryFileRecord> recoveryFiles;
    std::optional<std::string> problem;
};

} // namespace vorlan
