// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace vorlan {

enum class SetFormat { Par1, Par2 };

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
