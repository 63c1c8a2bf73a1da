// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace vorlan {

// The PAR sets found in `directory`: for each set (by its set hash) the path
// of the file to load it from, its index file (volume 0) or else its lowest
// volume, sorted by path. Files are recognised by their header, whatever
// their names; anything but a regular file is passed over without being
// opened for long (no open waits). With `recursive`, subdirectories are
// searched too, but never through a symbolic link. A directory that cannot
// be listed adds "PATH: reason" to `problems`.
std::vector<std::string> findParSets(const std::string& directory, bool recursive,
                                     std::vector<std::string>& problems);

} // namespace vorlan
