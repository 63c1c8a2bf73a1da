// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "set/create_request.h"
#include "set/recovery_set.h"

namespace vorlan {

// The format registry: the one place above the formats that names them. It
// tells a file's format by its first bytes, never by its name, and opens or
// creates a set of that format behind the set interface.

// Opens the set of the PAR file at `path`, in the format its first bytes
// tell. `memberBase`, when given, is where the member names start (the data
// files kept apart from the PAR files); PAR version 1 has no such place.
// Null with `error` holding the text to show.
// The load tells `journal` what it read.
std::unique_ptr<RecoverySet> openRecoverySet(const std::string& path, std::string& error,
                                             const std::string& memberBase = {},
                                             SetJournal& journal = silentJournal());

// Writes the set `request` asks for. False after telling the person why;
// throws std::runtime_error with the text to show for a request refused
// before anything is written. With `remember`, a format that can puts the
// new set's statuses into the archive state memory.
bool createRecoverySet(const CreateRequest& request, SetHost& host, bool remember,
                       CreatedSet& created);

// The recovery blocks and block size a PAR 2.0 set of files of `lengths`
// would have under `choices`, for the Create dialog as the choices change.
struct BlockShape {
    std::uint32_t recoveryBlocks = 0;
    std::uint64_t blockSize = 0;
};
std::optional<BlockShape> previewBlockShape(const std::vector<std::uint64_t>& lengths,
                                            const std::vector<bool>& recoverable,
                                            const Par2CreateChoices& choices, std::string& error);

// Whether the set of the PAR file at `path` finds its blocks in any file
// (so that other files may be searched for them), by its first bytes.
bool findsBlocksAnywhere(const std::string& path);

// A name a PAR 2.0 set can store for a file below its base directory.
bool isStorableMemberName(const std::string& name);

// Which format the file at `path` is in, by its first bytes whatever its
// name (opened without blocking). Anything that is not PAR 2.0 is taken for
// PAR 1, whose load tells what is wrong with it.
SetFormat setFormatOf(const std::string& path);
// Whether the file at `path` starts as a PAR file of either format.
bool isParFile(const std::string& path);

// The PAR sets found in `directory`: for each set (by its set hash, or its
// recovery set ID for PAR 2.0) the path of the file to load it from, its
// index file (volume 0, or the .par2 file without ".vol") or else its lowest
// volume, sorted by path. Files are recognised by their header, whatever
// their names; anything but a regular file is passed over without being
// opened for long (no open waits). With `recursive`, subdirectories are
// searched too, but never through a symbolic link. A directory that cannot
// be listed adds "PATH: reason" to `problems`.
std::vector<std::string> findParSets(const std::string& directory, bool recursive,
                                     std::vector<std::string>& problems);

} // namespace vorlan
