// SPDX-License-Identifier: MIT
#include "ops/set_formats.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "app/display_text.h"
#include "app/file_system.h"
#include "io/file_descriptor.h"
#include "ops/create_parity_rules.h"
#include "par1/par1_create.h"
#include "par1/par1_set.h"
#include "par1/parity_file.h"
#include "par2/member_path.h"
#include "par2/packet.h"
#include "par2/par2_create.h"
#include "par2/par2_recovery_set.h"
#include "par2/par2_set.h"

namespace vorlan {
namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// A set: the format's byte and the set hash or recovery set ID.
using SetKey = std::pair<int, Md5Digest>;

struct Candidate {
    std::uint32_t rank = 0;  // the lowest is loaded: the index file first
    std::string path;
};

// The recovery set ID in the first packet header of a PAR 2.0 file. It is
// only used to tell sets apart here; the load checks every packet.
bool firstPacketSetId(const std::string& path, Md5Digest& setId) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) return false;
    std::uint8_t bytes[par2_format::kHeaderSize] = {};
    if (::pread(fd.get(), bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return false;
    PacketHeader header;
    if (!readPacketHeader(bytes, header)) return false;
    setId = header.setId;
    return true;
}

// The set `path` belongs to and its rank among the set's files.
bool identify(const std::string& directory, const std::string& name, SetKey& key,
              std::uint32_t& rank) {
    ParityFile file;
    std::string generator;
    std::vector<DataFile> listed;
    if (file.readHeader(directory, name, generator, listed)) {
        key = {1, file.setHash};
        rank = file.volumeNumber;
        return true;
    }
    const std::string path = joinPath(directory, name);
    Md5Digest setId{};
    if (!startsWithPar2Magic(path) || !firstPacketSetId(path, setId)) return false;
    key = {2, setId};
    // "NAME.par2" before "NAME.vol00+01.par2" and the rest.
    rank = name.find(".vol") == std::string::npos && hasPar2Extension(name) ? 0 : 1;
    return true;
}

void searchDirectory(const std::string& directory, bool recursive,
                     std::map<SetKey, Candidate>& sets, std::vector<std::string>& problems) {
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
        if (!S_ISREG(entry.st_mode)) continue;
        SetKey key;
        std::uint32_t rank = 0;
        if (!identify(directory, name, key, rank)) continue;
        const auto found = sets.find(key);
        if (found == sets.end() || rank < found->second.rank) sets[key] = Candidate{rank, path};
    }
}

} // namespace

SetFormat setFormatOf(const std::string& path) {
    return startsWithPar2Magic(path) ? SetFormat::Par2 : SetFormat::Par1;
}

bool isParFile(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    SetKey key;
    std::uint32_t rank = 0;
    return identify(slash == std::string::npos ? "." : path.substr(0, slash),
                    slash == std::string::npos ? path : path.substr(slash + 1), key, rank);
}

std::vector<std::string> findParSets(const std::string& directory, bool recursive,
                                     std::vector<std::string>& problems) {
    std::map<SetKey, Candidate> sets;
    searchDirectory(directory, recursive, sets, problems);
    std::vector<std::string> paths;
    for (const auto& entry : sets) paths.push_back(entry.second.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::unique_ptr<RecoverySet> openRecoverySet(const std::string& path, std::string& error,
                                             const std::string& memberBase, SetJournal& journal) {
    if (setFormatOf(path) == SetFormat::Par2) {
        auto set = std::make_unique<Par2RecoverySet>();
        if (set->load(path, error, memberBase, &journal)) return set;
        return nullptr;
    }
    if (!memberBase.empty() && memberBase != directoryOf(path)) {
        error = "A PAR version 1 set keeps its data files beside its PAR files: " + displayName(path) +
                " cannot take them from " + displayName(memberBase);
        return nullptr;
    }
    auto set = std::make_unique<Par1Set>();
    if (set->load(path, error)) return set;
    // A ".par2" file that is neither format: what a PAR 2.0 reader finds in
    // it says more than a PAR version 1 header read short.
    // Packets after a damaged start are found too.
    if (hasPar2Extension(path)) {
        auto par2 = std::make_unique<Par2RecoverySet>();
        std::string par2Error;
        if (par2->load(path, par2Error, memberBase, &journal)) return par2;
        error = par2Error;
    }
    return nullptr;
}

bool createRecoverySet(const CreateRequest& request, SetHost& host, bool remember,
                       CreatedSet& created) {
    if (request.format == SetFormat::Par2) return createPar2FromRequest(request, host, created);
    if (!createPar1Set(request, host, remember, created)) return false;
    // A PAR 1 set finds its data files only beside its PAR files.
    std::vector<std::string> directories;
    for (const auto* list : {&request.nonRecoverableFiles, &request.recoverableFiles}) {
        for (const std::string& path : *list) {
            const std::size_t slash = path.rfind('/');
            directories.push_back(slash == std::string::npos ? std::string() : path.substr(0, slash));
        }
    }
    created.dataFilesElsewhere =
        !create_parity::dataFilesBesideSet(directories, request.outputDirectory);
    return true;
}

std::optional<BlockShape> previewBlockShape(const std::vector<std::uint64_t>& lengths,
                                            const std::vector<bool>& recoverable,
                                            const Par2CreateChoices& choices, std::string& error) {
    const std::optional<Par2Shape> shape =
        shapePar2Set(lengths, recoverable, shapeRequestOf(choices), error);
    if (!shape) return std::nullopt;
    return BlockShape{shape->recoveryCount, shape->sliceSize};
}

bool findsBlocksAnywhere(const std::string& path) { return setFormatOf(path) == SetFormat::Par2; }

bool isStorableMemberName(const std::string& name) { return isSafeMemberPath(name); }

} // namespace vorlan
