// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/file_system.h"
#include "app/progress.h"
#include "set/file_status.h"
#include "hash/md5_hasher.h"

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
    // The file as it was just before `status` was found by reading it, and
    // when (seconds since 1970); none when the status came from elsewhere.
    // A status is carried over to a file only while it is still this file.
    std::optional<FileIdentity> checkedAs;
    std::int64_t checkedAt = 0;

    std::string fullPath() const;

    // Reads one file entry at the current position of `file`; the record
    // takes `parDirectory` as its directory. On success status Unknown; on
    // failure status Error, statusText the message, false. A name that could
    // leave the directory (empty, ".", "..", holding '/' or '\\') is refused.
    bool readEntry(std::FILE* file, const std::string& parDirectory);
    // The entry bytes of this record; empty when the name cannot be stored
    // (longer than 520 bytes in UTF-16LE, or not a plain file name).
    std::vector<std::uint8_t> serialiseEntry() const;
    // serialiseEntry's bytes at the current position; false with no file, no
    // bytes or a short write.
    bool writeEntry(std::FILE* file) const;

    // Checks the file on disk by size, then MD5; sets status and statusText;
    // true only for Valid. `digest` receives the MD5 when the file was hashed
    // to its end and is untouched otherwise. Sizes are compared in 64 bits, so
    // a file of 4 GiB or more is never taken for its low 32 bits.
    bool validate(Md5Digest& digest, std::uint32_t fileCount, std::uint32_t fileIndex,
                  ProgressCallback progress, void* progressContext);

    // validate in two halves, for callers that hash many files at once.
    // The checks that need no reading: false with the status set when they
    // decide, true when the MD5 of the whole file must decide.
    bool validateLength();
    // Concludes from the MD5 of the whole file, or from a failed read when
    // `computed` is null; true only for Valid.
    // Without a digest the file could not be read; `failure` is the
    // system's reason, added to the status text.
    bool validateDigest(const Md5Digest* computed, const std::string& failure = {});
};

} // namespace vorlan
