// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/progress.h"
#include "app/user_interface.h"
#include "io/publish.h"
#include "par1/data_file.h"
#include "par1/parity_file.h"
#include "par1/parity_set.h"
#include "set/repair_record.h"

namespace vorlan {

// Rebuilds the damaged recoverable data files of a checked set from its
// valid recoverable data files and as many valid recovery volumes as there
// are files to rebuild.
//
// parityFiles: the set's PAR files in ascending volume number (not changed).
// dataFiles: the set's data files in set order; every recoverable one must
// have been checked (status other than Unknown). A recoverable file that is
// not Valid is rebuilt. singleIndex: the index in dataFiles of the one file
// to rebuild, or -1 for every damaged recoverable file.
//
// The sources are read side by side in stripes of 64 KiB (narrower when
// memoryPercent allows less) and each stripe of the rebuilt files is
// written as soon as it is computed, so memory stays a few stripes whatever
// the size of the files. Each rebuilt file is written to a new temporary
// file beside it and moved over the damaged file only after the last stripe
// has been written, so a failure or a cancel leaves every file on disk
// exactly as it was. Output paths are the record's directory joined with
// its name.
//
// Returns true when the files were rebuilt; their statuses are then Unknown
// and the caller checks them again. On failure the message is shown through
// `ui` with MessageIcon::Error as "Unable to restore data files: \n\n" and
// the reason (nothing when the reason is empty; the volume search's long
// explanation when every combination of volumes is singular) and the result
// is false. `progress` may be null (no progress, no cancel); it is only ever
// called from the calling thread.
bool restoreDataFiles(const std::vector<ParityFile>& parityFiles,
                      std::vector<DataFile>& dataFiles, std::uint32_t bitDepth,
                      ProgressCallback progress, void* progressContext, int singleIndex,
                      UserInterface& ui, RepairRecord* record = nullptr);

// What restoreDataFiles over every damaged recoverable file would meet,
// told from the records alone (no file is opened): the engine's own checks
// and its search for a solvable choice of volumes.
enum class RecoveryOutlook {
    Ready,             // a solvable choice of valid volumes exists
    NothingToRecover,  // every recoverable file is Valid
    Unchecked,         // a recoverable file has not been checked yet
    TooFewVolumes,
    Singular,          // enough volumes, but no combination of them solves
    Impossible,        // any other refusal (more volumes than files, field limit ...)
};
RecoveryOutlook assessRecovery(const std::vector<ParityFile>& parityFiles,
                               const std::vector<DataFile>& dataFiles, std::uint32_t bitDepth);

// The same on a loaded set.
bool restoreDataFiles(ParitySet& set, ProgressCallback progress, void* progressContext,
                      int singleIndex, UserInterface& ui, RepairRecord* record = nullptr);

} // namespace vorlan
