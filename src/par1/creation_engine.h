// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "app/progress.h"
#include "app/user_interface.h"
#include "par1/data_file.h"
#include "hash/md5_hasher.h"
#include "par1/parity_file.h"

namespace vorlan {

// Writes a new parity set: the index file and recovery volumes 1 .. V for
// the given data files, over GF(2^8).
//
// parityFiles: V + 1 records in volume order (the index file first), each
// with its name, directory and volumeNumber; creation fills in setHash and
// controlHash. dataFiles: the files in set order with name, directory,
// fileSize and the recoverable flag; creation fills in both fingerprints.
// setHashOut receives the set hash.
//
// Every data file is read once, all of them side by side in stripes of
// 64 KiB (narrower when memoryPercent allows less); their fingerprints and
// every volume's parity come from the same blocks, and the parity is
// written as each stripe is done, so memory stays a few stripes whatever
// the size of the files.
// The PAR files are written under temporary names beside their targets and
// moved into place only once the last of them is complete, so a failure or
// a cancel leaves no PAR file behind and files that already bore those names
// are untouched. Before anything is written, the call refuses an output path
// that is one of its data files and a data file of 4 GiB or more (PAR
// records hold 32-bit sizes).
//
// Returns true when every PAR file has been written. On failure the message
// is shown through `ui` with MessageIcon::Error as "Unable to generate parity
// archive: \n\n" and the reason, and the result is false. `progress` may be
// null; it is only ever called from the calling thread.
bool createParity(Md5Digest& setHashOut, std::vector<ParityFile>& parityFiles,
                  std::vector<DataFile>& dataFiles, ProgressCallback progress,
                  void* progressContext, UserInterface& ui);

} // namespace vorlan
