// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/progress.h"
#include "par1/data_file.h"
#include "hash/md5_hasher.h"
#include "par1/parity_file.h"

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

    // Empties names, lists, generator text and set hash.
    void clear();

    // Loads the set of any of its PAR files (a path without '/' is taken in
    // the current directory). False with `error` holding the whole text to
    // show ("An error has occurred while trying to read the PAR file:\n\n...");
    // the set is then empty. The loaded file is read twice (header, then
    // control hash); every other PAR file once for the probe and once for its
    // header.
    bool load(const std::string& path, std::string& error);

    // Finds the set's PAR files in `directory` by name and set hash: sorted by
    // volume number, the first of equal numbers kept, every record Unknown.
    // False when the directory cannot be listed (`out` is then empty).
    bool scanParityFiles(std::vector<ParityFile>& out) const;

    // Validates `file`; a file hashed to its end and found Corrupt whose
    // content is that of another data file of the set becomes Misnamed
    // ("File is misnamed, should be " + that name). False only then.
    bool validateDataFile(DataFile& file, std::uint32_t fileCount, std::uint32_t fileIndex,
                          ProgressCallback progress, void* progressContext) const;
    // The last step of validateDataFile, for a file validated in halves:
    // a Corrupt file whose `digest` is another data file's becomes Misnamed.
    void findMisnamed(DataFile& file, const Md5Digest& digest) const;
    // Out of range: false with `error` = "Cannot validate data file (index out of range)".
    bool validateDataFileAt(std::size_t index, std::uint32_t fileCount, std::uint32_t fileIndex,
                            ProgressCallback progress, void* progressContext,
                            std::string& error);
    bool validateParityFile(ParityFile& file, std::uint32_t fileCount, std::uint32_t fileIndex,
                            ProgressCallback progress, void* progressContext) const;
    // Out of range: false with `error` = "Cannot validate parity file (index out of range)".
    bool validateParityFileAt(std::size_t index, std::uint32_t fileCount,
                              std::uint32_t fileIndex, ProgressCallback progress,
                              void* progressContext, std::string& error);

private:
    bool loadFrom(const std::string& path, std::string& failure);
    // `alreadyRead`, when given, is a header read moments ago: a listed file
    // of that name takes it instead of being probed and read again.
    bool scan(std::vector<ParityFile>& out, const ParityFile* alreadyRead) const;
};

// The name of volume `volumeNumber` of the set `baseName`: NAME.par, NAME.p01
// ... NAME.p99, NAME.q00 ...
std::string volumeFileName(const std::string& baseName, std::uint32_t volumeNumber);
// Every volume name volumeFileName gives a set called `baseName` that the
// discovery test accepts: NAME.par, NAME.p01 ... NAME.q99.
std::vector<std::string> parFileNamesOf(const std::string& baseName);
// The discovery test on a three-letter extension (par, p01, q17, pa7 ...),
// letters in either case.
bool isParityExtension(const std::string& extension);

} // namespace vorlan
