// SPDX-License-Identifier: MIT
#include "par/set_discovery.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "app/file_system.h"
#include "par/parity_file.h"

namespace vorlan {
namespace {

// Walks a directory tree, reads the header of each regular file and keeps one path per set hash,
// that of the lowest volume number. The recursion fills a single map owned by the entry function,
// so a set whose volumes lie in several directories still yields one path. A directory that cannot
// be listed is noted and the rest of the search goes on.
struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

struct Candidate {
    std::uint32_t volumeNumber = 0;
    std::string path;
};

void searchDirectory(const std::string& directory, bool recursive,
                     std::map<Md5Digest, Candidate>& sets, std::vector<std::string>& problems) {
    // Names are collected first so that the listing is closed before any recursion; open handles
    // do not pile up with depth.
    std::vector<std::string> names;
    {
        const std::unique_ptr<DIR, DirectoryCloser> listing(::opendir(directory.c_str()));
        if (!listing) {
            problems.push_back(directory + ": " + std::strerror(errno));
            return;
        }
        while (const dirent* entry = ::readdir(listing.get())) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
    }
    // readdir gives no fixed order; sorting makes the winner among equal volume numbers
    // repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = joinPath(directory, name);
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) != 0) continue;
        if (S_ISDIR(entry.st_mode)) {
            if (recursive) searchDirectory(path, recursive, sets, problems);
            continue;
        }
        // A link to a regular file is followed as Load would; anything else
        // (FIFOs, devices, sockets) is never opened.
        if (S_ISLNK(entry.st_mode) && (::stat(path.c_str(), &entry) != 0 || S_ISDIR(entry.st_mode))) {
            continue;
        }
        // For a link, `entry` now describes its target, since stat overwrote what lstat had filled
        // in.
        if (!S_ISREG(entry.st_mode)) continue;
        ParityFile file;
        std::string generator;
        std::vector<DataFile> listed;
        if (!file.readHeader(directory, name, generator, listed)) continue;
        const auto found = sets.find(file.setHash);
        // Volumes met as 3, 1, 2 leave 1; on a tie the first path stays.
        if (found == sets.end() || file.volumeNumber < found->second.volumeNumber) {
            sets[file.setHash] = Candidate{file.volumeNumber, path};
        }
    }
}

} // namespace

std::vector<std::string> findParSets(const std::string& directory, bool recursive,
                                     std::vector<std::string>& problems) {
    std::map<Md5Digest, Candidate> sets;
    searchDirectory(directory, recursive, sets, problems);
    std::vector<std::string> paths;
    for (const auto& entry : sets) paths.push_back(entry.second.path);
    // The map runs in hash order, not path order.
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace vorlan
