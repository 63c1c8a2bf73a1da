// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/progress.h"
#include "hash/md5_hasher.h"

namespace vorlan {

struct Par2CreateFile {
    std::string path;  // where the data is read
    std::string name;  // as stored: relative, components joined by '/'
    bool recoverable = true;  // false: described and checked, not protected
};

// What a new PAR 2.0 set is made of. Slice size and the recovery layout come
// from the rules of create_plan.h.
struct Par2CreateJob {
    std::vector<Par2CreateFile> files;  // each with data: no empty file
    std::uint64_t sliceSize = 0;        // a non-zero multiple of 4
    std::uint32_t firstExponent = 0;
    // Recovery slices per recovery file, exponents counting up from
    // firstExponent; empty: only the index file.
    std::vector<std::uint32_t> recoveryFileSizes;
    std::string outputDirectory;
    std::string baseName;  // the files are BASE.par2 and BASE.volA+B.par2
    std::string creator;   // the Creator packet's text
    // Bytes of recovery data computed at once: when the recovery slices take
    // more, they are computed a stretch of every slice per pass.
    std::size_t memoryBudget = std::size_t{256} << 20;
    ProgressCallback progress = nullptr;  // may be null
    void* progressContext = nullptr;
};

struct Par2CreateResult {
    std::vector<std::string> written;  // full paths, the index file first
    Md5Digest setId{};
    std::uint32_t inputSlices = 0;
    std::uint32_t recoverySlices = 0;
    std::uint32_t passes = 0;  // over the input data
    bool cancelled = false;    // the progress callback answered false
};

// Writes a PAR 2.0 set: the index file with the main, file description and
// slice checksum packets, and the recovery files with the recovery slices,
// those packets repeated among them as the common client places them, and a
// creator packet closing every file.
//
// The first 16 KiB of every file are read first (the file IDs fix the order
// of the files and so the constants of their slices); then every file is
// read once, each block hashed (the file's MD5, each slice's MD5 and CRC32)
// and multiplied into every recovery slice from the same read. Recovery
// data beyond `memoryBudget` takes more passes, each reading only its
// stretch of every slice.
//
// Every file is written under a temporary name and all are put in place
// together once complete: a failure, a cancel or a killed process leaves
// none of them, and the inputs are only read. A target name that already
// exists is refused before anything is written.
//
// False with `error` naming the file and the system's reason; when the
// progress callback cancelled, `result.cancelled` is set as well.
bool createPar2Set(const Par2CreateJob& job, Par2CreateResult& result, std::string& error);

} // namespace vorlan
