// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/file_system.h"
#include "app/progress.h"
#include "par1/data_file.h"
#include "set/file_status.h"
#include "hash/md5_hasher.h"

namespace vorlan {

// One PAR file (index file or recovery volume) of a set. Copied by value.
struct ParityFile {
    std::string name;
    std::string directory;
    Md5Digest controlHash{};
    Md5Digest setHash{};
    std::uint32_t volumeNumber = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t dataSize = 0;
    FileStatus status = FileStatus::Unknown;
    std::string statusText = "Unknown";
    // The file as it was just before `status` was found by reading it, and
    // when (seconds since 1970); none when the status came from elsewhere.
    // A status is carried over to a file only while it is still this file.
    std::optional<FileIdentity> checkedAs;
    std::int64_t checkedAt = 0;

    std::string fullPath() const;

    // Reads header and file list; on failure status Error, statusText the
    // message, false.
    bool readHeader(const std::string& directory, const std::string& name,
                    std::string& generatorText, std::vector<DataFile>& dataFiles);
    // Header and file list of this record for `dataFiles`; empty on failure,
    // with the message in `error`.
    std::vector<std::uint8_t> buildHeader(const std::vector<DataFile>& dataFiles,
                                          std::string& error) const;
    // buildHeader, written at the current position; false with `error` set.
    bool writeHeader(std::FILE* file, const std::vector<DataFile>& dataFiles,
                     std::string& error) const;

    // Checks the file against its control hash; sets status and statusText.
    bool validate(Md5Digest& digest, std::uint32_t fileCount, std::uint32_t fileIndex,
                  ProgressCallback progress, void* progressContext);

    // validate in two halves, as for data files. The control hash covers
    // the file from fmt::kControlHashStart to its end.
    bool validateLength();
    // Without a digest the file could not be read; `failure` is the
    // system's reason, added to the status text.
    bool validateDigest(const Md5Digest* computed, const std::string& failure = {});
};

// True when `directory`/`name` starts with a PAR header of the set `setHash`.
bool probeParFile(const std::string& directory, const std::string& name,
                  const Md5Digest& setHash);

// The generator text of a header's generator word ("Vorlan v2.9.0").
std::string generatorText(std::uint32_t generatorWord);

} // namespace vorlan
