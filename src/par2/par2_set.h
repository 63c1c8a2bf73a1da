// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/file_system.h"
#include "set/file_status.h"
#include "hash/md5_hasher.h"
#include "par2/packet.h"
#include "set/set_journal.h"

namespace vorlan {

// One file a PAR 2.0 set describes, with what is known of it on disk.
struct Par2Member {
    Md5Digest fileId{};
    std::string name;  // relative to the set's directory, '/' between components; checked safe
    std::uint64_t size = 0;
    Md5Digest fileMd5{};
    Md5Digest first16kMd5{};
    // Protected by the recovery slices; the other members are only checked.
    bool recoverable = true;
    // Per-slice checksums, in file order; empty for a member outside the
    // recovery set whose checksums are not in the PAR files.
    std::vector<SliceChecksum> slices;
    // Recoverable, but no PAR file holds its slice checksums: `slices` holds
    // blank ones, never looked for. The file is known whole by its MD5, and
    // else every slice of it is rebuilt, the result checked by the same MD5.
    bool sliceChecksumsMissing = false;
    // The input slice number of the first slice (recoverable members only):
    // slices are numbered across the recovery set in the order of the set's
    // main packet.
    std::uint32_t firstInputSlice = 0;

    FileStatus status = FileStatus::Unknown;
    std::string statusText = "Unknown";
    std::uint32_t blocksIntact = 0;  // slices found whole in the member's own file
    // Error: another program has the file open for writing (a download not
    // finished, say); it is neither read nor replaced while it is.
    bool held = false;
    std::string foundAs;             // Misnamed: the name its content was found under
    // Valid: the file as it was when a check read it whole, and when.
    std::optional<FileIdentity> checkedAs;
    std::int64_t checkedAt = 0;  // seconds since 1970-01-01 UTC

    std::uint32_t blockCount() const { return static_cast<std::uint32_t>(slices.size()); }
};

// A PAR 2.0 file of the set.
struct Par2RecoveryFile {
    std::string name;  // in the set's directory
    std::uint32_t recoveryBlocks = 0;  // usable recovery slices first found in it
    std::uint32_t packets = 0;         // whole packets of the set in it
    std::uint64_t bytesSkipped = 0;    // bytes outside the packets taken: damage or foreign data
    FileStatus status = FileStatus::Unknown;
    std::string statusText = "Unknown";
};

// Where one recovery slice's data lies; one per distinct exponent.
struct Par2RecoverySlice {
    std::uint32_t exponent = 0;  // below 65535
    std::size_t file = 0;        // index into recoveryFiles
    std::uint64_t dataOffset = 0;
};

// A loaded PAR 2.0 set: every .par2 file of the directory whose packets carry
// the set's recovery set ID, each packet taken once.
class Par2Set {
public:
    std::string directory;  // of the PAR files
    // Where member names start when the data files were kept apart from the
    // PAR files (-B); empty: beside the PAR files.
    std::string baseDirectory;
    std::string baseName;   // the loaded file's name up to its first ".vol" or ".par2"
    Md5Digest setId{};
    std::uint64_t sliceSize = 0;
    std::string creator;
    // The recovery set in the order of the main packet, then the others.
    std::vector<Par2Member> members;
    std::vector<Par2RecoveryFile> recoveryFiles;  // the loaded file first, then by name
    std::vector<Par2RecoverySlice> recoverySlices;  // ascending exponent
    std::uint32_t inputSliceCount = 0;  // slices of the recovery set

    // Loads the set of `path`, a PAR 2.0 file of any name (a path without '/'
    // is taken in the current directory). False with `error` holding the text
    // to show; the set is then empty.
    // What was read is told to `journal` (may be null) once the set's
    // files are read, file by file.
    bool load(const std::string& path, std::string& error, const std::string& memberBase = {},
              SetJournal* journal = nullptr);

    // The directory member names are relative to.
    const std::string& memberRoot() const { return baseDirectory.empty() ? directory : baseDirectory; }
    std::string memberPath(const Par2Member& member) const;
    std::string recoveryFilePath(const Par2RecoveryFile& file) const;
};

// Refused above this: the scans and the repair walk slices in pieces, but a
// slice size beyond any real set is taken for a hostile one.
inline constexpr std::uint64_t kMaxSliceSize = std::uint64_t{1} << 30;

// True when the file starts with the PAR 2.0 packet magic (opened without
// blocking; false for anything but a regular file).
bool startsWithPar2Magic(const std::string& path);

// True for a name ending in ".par2", in any case.
bool hasPar2Extension(const std::string& name);

} // namespace vorlan
