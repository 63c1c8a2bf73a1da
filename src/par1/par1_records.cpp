// SPDX-License-Identifier: MIT
#include "par1/par1_records.h"

#include "par1/recovery_engine.h"

namespace vorlan {

MemberRecord recordOf(const DataFile& file) {
    MemberRecord record;
    record.name = file.name;
    record.size = file.fileSize;
    record.recoverable = file.recoverable;
    record.status = file.status;
    record.statusText = file.statusText;
    return record;
}

RecoveryFileRecord recordOf(const ParityFile& file) {
    RecoveryFileRecord record;
    record.name = file.name;
    record.status = file.status;
    record.statusText = file.statusText;
    record.volumeNumber = file.volumeNumber;
    return record;
}

// A worked case: 10 recoverable files with 7 Valid leave 3 missing. With 2 Valid volumes `need` is
// 1, with 5 it is 0. Volume 0 is left out of the count because the index file holds no recovery
// data.
StatusCounts countStatuses(const std::vector<DataFile>& dataFiles,
                           const std::vector<ParityFile>& parityFiles) {
    StatusCounts counts = countByStatus(dataFiles);
    if (counts.recoverable != counts.validRecoverable) {
        std::uint32_t validVolumes = 0;
        for (const ParityFile& parity : parityFiles) {
            if (parity.volumeNumber != 0 && parity.status == FileStatus::Valid) ++validVolumes;
        }
        const std::uint32_t missing = counts.recoverable - counts.validRecoverable;
        // The comparison comes first because both numbers are unsigned: 3 - 5 would wrap to a huge
        // need.
        counts.need = missing > validVolumes ? missing - validVolumes : 0;
    }
    return counts;
}

// Goes from cheap tests to the dear one. The engine's search runs only when something is damaged,
// all of it is recoverable and the count suffices. Unknown files count as damaged here, since only
// Valid passes.
bool par1Repairable(const std::vector<DataFile>& dataFiles,
                    const std::vector<ParityFile>& parityFiles) {
    // The symbol width every loaded PAR set uses.
    constexpr std::uint32_t kParBitDepth = 8;
    bool allValid = true;
    for (const DataFile& file : dataFiles) {
        if (file.status == FileStatus::Valid) continue;
        allValid = false;
        if (!file.recoverable) return false;
    }
    if (allValid || countStatuses(dataFiles, parityFiles).need > 0) return false;
    // Enough volumes by count; repair would still refuse a set whose every
    // choice of them is singular.
    return assessRecovery(parityFiles, dataFiles, kParBitDepth) != RecoveryOutlook::Singular;
}

} // namespace vorlan
