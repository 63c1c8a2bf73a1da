#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/progress.h"
#include "par/file_status.h"
#include "par/md5_hasher.h"

namespace vorlan {

// One data file of a set as the PAR files describe it, with what is known of
// the file on disk. Copied by value.
struct DataFile {
    std::string name;       // no directory; never contains '/' or '\\', never "." or ".."
    std::string directory;  // where the file is expected, no trailing separator
    std::uint32_t fileSize = 0;
    Md5Digest fileMd5{};
    Md5Digest md5First16k{};
    bool recoverable = true;
    FileStatus status = FileStatus::Unknown;
    std::string statusText = "Unknown";

    std::string fullPath() const;

    // Reads one file entry at the current position of `file`; on failure
    // status Error, statusText the message, false.
    bool readEntry(std::FILE* file, const std::string& parDirectory);
    std::vector<std::uint8_t> serialiseEntry() const;
    bool writeEntry(std::FILE* file) const;

    // Checks the file on disk by size and MD5; sets status and statusText;
    // true only for Valid. `digest` receives the MD5 when the file was hashed
    // to its end.
    bool validate(Md5Digest& digest, std::uint32_t fileCount, std::uint32_t fileIndex,
                  ProgressCallback progress, void* progressContext);
};

} // namespace vorlan
