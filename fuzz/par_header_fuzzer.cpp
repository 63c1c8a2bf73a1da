// SPDX-License-Identifier: MIT
// The PAR header and file-list reader on arbitrary bytes. Besides surviving,
// what it accepts must be safe to use and must read back the same once
// written by us: every name one plain path component, no more entries than
// the bytes could hold, and the header rebuilt from the result parsing to
// the same records.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "par1/data_file.h"
#include "par1/par_format.h"
#include "app/stored_names.h"
#include "par1/parity_file.h"
#include "scratch_directory.h"

using namespace vorlan;
using vorlan::fuzz::require;

namespace {

// Passes arbitrary bytes through a scratch file to ParityFile::readHeader and checks what comes
// back. An accepted header goes to checkAccepted, which checks the entries, rebuilds a header from
// them, reads that back from a second file and leaves the entry comparison to requireSameEntries.
// A rejected header must carry an error text and no entries. Runs share one directory, and each
// write replaces the file the last run left.
constexpr const char* kInputName = "input.par";
constexpr const char* kRebuiltName = "rebuilt.par";

// Compares by position, so a changed order fails too. The sizes come first because the loop
// indexes both lists by the length of the first.
void requireSameEntries(const std::vector<DataFile>& read, const std::vector<DataFile>& again) {
    require(read.size() == again.size(), "rebuilt header lists another number of files");
    for (std::size_t i = 0; i < read.size(); ++i) {
        require(read[i].name == again[i].name, "a name changed through a rebuilt header");
        require(read[i].fileSize == again[i].fileSize, "a size changed through a rebuilt header");
        require(read[i].recoverable == again[i].recoverable,
                "a recoverable flag changed through a rebuilt header");
        require(read[i].fileMd5 == again[i].fileMd5 && read[i].md5First16k == again[i].md5First16k,
                "a fingerprint changed through a rebuilt header");
    }
}

void checkAccepted(const fuzz::ScratchDirectory& scratch, const ParityFile& parity,
                   const std::vector<DataFile>& dataFiles, std::size_t inputSize) {
    // The division rounds down, so an input shorter than one entry's fixed part allows no entries
    // at all.
    require(dataFiles.size() <= inputSize / par_format::kEntryFixedSize,
            "more entries than the file could hold");
    for (const DataFile& file : dataFiles) {
        require(isSafeDataFileName(file.name), "an accepted name is not a plain file name");
        require(file.directory == scratch.path(), "an entry points outside the set's directory");
    }

    std::string error;
    const std::vector<std::uint8_t> rebuilt = parity.buildHeader(dataFiles, error);
    // An empty result means that no header was built. That passes only for an empty list, and
    // there is then nothing to read back.
    if (rebuilt.empty()) {
        require(dataFiles.empty(), "a header that was read cannot be written back");
        return;
    }
    scratch.write(kRebuiltName, rebuilt.data(), rebuilt.size());
    // A fresh object, so that the fields compared below come from the rebuilt bytes and not from
    // the first read.
    ParityFile again;
    std::string generator;
    std::vector<DataFile> againFiles;
    require(again.readHeader(scratch.path(), kRebuiltName, generator, againFiles),
            "our own header does not read back");
    require(again.volumeNumber == parity.volumeNumber && again.setHash == parity.setHash &&
                again.controlHash == parity.controlHash,
            "header fields changed through a rebuilt header");
    requireSameEntries(dataFiles, againFiles);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so one directory is made on the first call and serves every later input of the
    // process.
    static const fuzz::ScratchDirectory scratch;
    scratch.write(kInputName, data, size);

    ParityFile parity;
    std::string generator;
    std::vector<DataFile> dataFiles;
    if (parity.readHeader(scratch.path(), kInputName, generator, dataFiles)) {
        require(parity.status == FileStatus::Unknown, "an accepted header has a status");
        require(!generator.empty(), "an accepted header has no generator text");
        checkAccepted(scratch, parity, dataFiles, size);
    } else {
        require(parity.status == FileStatus::Error && !parity.statusText.empty(),
                "a rejected header carries no message");
        require(dataFiles.empty(), "a rejected header still handed out entries");
    }
    return 0;
}
