#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/progress.h"
#include "par/data_file.h"
#include "par/md5_hasher.h"
#include "par/parity_file.h"

namespace vorlan {

// The loaded parity set: its directory and name, the data files of the PAR
// file it was loaded from and every PAR file of the set found beside it.
class ParitySet {
public:
    std::string directory;
    std::string baseName;
    std::string generatorText;
    std::vector<DataFile> dataFiles;
    std::vector<ParityFile> parityFiles;  // ascending volume number, one per number
    Md5Digest setHash{};
    std::uint32_t bitDepth = 8;

    void clear();

    // Loads the set of any of its PAR files. False with `error` holding the
    // whole text to show ("An error has occurred while trying to read the PAR
    // file:\n\n..."); the set is then empty.
    bool load(const std::string& path, std::string& error);

    // Finds the set's PAR files in `directory`.
    bool scanParityFiles(std::vector<ParityFile>& out) const;

    bool validateDataFile(DataFile& file, std::uint32_t fileCount, std::uint32_t fileIndex,
                          ProgressCallback progress, void* progressContext) const;
    // Out of range: false with `error` = "Cannot validate data file (index out of range)".
    bool validateDataFileAt(std::size_t index, ProgressCallback progress, void* progressContext,
                            std::string& error);
    bool validateParityFile(ParityFile& file, std::uint32_t fileCount, std::uint32_t fileIndex,
                            ProgressCallback progress, void* progressContext) const;
    bool validateParityFileAt(std::size_t index, ProgressCallback progress,
                              void* progressContext, std::string& error);
};

// The name of volume `volumeNumber` of the set `baseName`: NAME.par, NAME.p01
// ... NAME.p99, NAME.q00 ...
std::string volumeFileName(const std::string& baseName, std::uint32_t volumeNumber);
// The discovery test on a three-letter extension (par, p01, q17, pa7 ...).
bool isParityExtension(const std::string& extension);

} // namespace vorlan
