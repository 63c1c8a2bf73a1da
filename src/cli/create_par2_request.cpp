// SPDX-License-Identifier: MIT
// create --par2: the request from the command line: the files named
// (directories with -R), each to be stored under its path relative to the
// base directory, and the sizing choices.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "app/display_text.h"
#include "app/file_system.h"
#include "cli/commands.h"
#include "cli/create_request.h"
#include "ops/set_formats.h"

namespace vorlan::cli {
namespace {

// par2's block count when neither -b nor -s is given.
constexpr std::size_t kDefaultBlockCount = 2000;

struct CreateFailure {
    std::string message;
    ExitCode code = ExitCode::CreateFailed;
    bool par2Line = false;  // par2's own words, printed as they are
};

std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool isInside(const std::string& base, const std::string& path) {
    const std::string prefix = base == "/" ? base : base + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

enum class EntryKind { Missing, Link, Directory, File, Other };

EntryKind entryKindOf(const std::string& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) return EntryKind::Missing;
    if (S_ISLNK(entry.st_mode)) return EntryKind::Link;
    if (S_ISDIR(entry.st_mode)) return EntryKind::Directory;
    if (S_ISREG(entry.st_mode)) return EntryKind::File;
    return EntryKind::Other;
}

// A regular file, or a symbolic link to one. A FILE named on the command
// line is taken through a link as Debian's par2 takes it: bup names links to
// its pack files. par2-turbo passes such links over, which leaves bup's
// packs without recovery files.
bool isFileOrLinkToFile(const std::string& path) {
    const EntryKind kind = entryKindOf(path);
    struct stat target {};
    return kind == EntryKind::File ||
           (kind == EntryKind::Link && ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode));
}

// The files to protect, as par2 takes them: the FILEs (with none, the set's
// name itself), each once, those also named by -N not protected; the base
// directory is where their stored names start. A FILE may be a link to a
// file; links found inside a folder are not followed. Passed over without a
// word, as par2 does: what is not there, a link to anything but a file, a
// folder without -R, anything but a regular file.
// Passed over with par2's line on standard output (`notes`): an empty file,
// a file outside the base directory. Folders are descended with -R, their
// files in name order.
void gatherFiles(const CliOptions& options, const std::string& base, CreateRequest& request,
                 std::string& notes) {
    std::vector<std::pair<std::string, bool>> named;  // path, recoverable
    const auto add = [&](const std::string& typed, bool recoverable) {
        const std::string path = absolutePath(typed);
        const EntryKind kind = entryKindOf(path);
        if (kind == EntryKind::Directory && options.recurse) {
            std::vector<std::string> found;
            std::error_code failure;
            for (std::filesystem::recursive_directory_iterator it(path, failure), end; !failure && it != end;
                 it.increment(failure)) {
                if (it->is_regular_file() && !it->is_symlink()) found.push_back(it->path().string());
            }
            if (failure) {
                throw CreateFailure{"cannot read the directory '" + displayName(typed) + "': " + failure.message()};
            }
            std::sort(found.begin(), found.end());
            for (const std::string& file : found) named.emplace_back(file, recoverable);
        } else if (isFileOrLinkToFile(path)) {
            named.emplace_back(path, recoverable);
        }
    };
    for (const std::string& typed : options.nonRecoverableFiles) add(typed, false);
    for (const std::string& typed : options.operands) add(typed, true);
    if (options.operands.empty() && options.setName) {
        // The one file named alone (duplicity names a link to each volume
        // it uploads).
        const std::string path = absolutePath(*options.setName);
        if (isFileOrLinkToFile(path)) named.emplace_back(path, true);
    }

    std::set<std::string> seen;
    std::vector<std::pair<std::string, bool>> kept;
    for (const auto& [path, recoverable] : named) {
        if (!seen.insert(path).second) continue;  // -N came first and wins
        if (fileLength64(path) == 0) {
            notes += "Skipping 0 byte file: " + path + "\n";
            continue;
        }
        kept.emplace_back(path, recoverable);
    }
    for (const auto& [path, recoverable] : kept) {
        if (!isInside(base, path)) {
            notes += "Ignoring out of basepath source file: " + path + "\n";
            continue;
        }
        const std::string name = path.substr(base == "/" ? 1 : base.size() + 1);
        if (!isStorableMemberName(name)) {
            throw CreateFailure{"'" + displayName(name) + "' cannot be stored as a name in a PAR 2.0 set"};
        }
        (recoverable ? request.recoverableFiles : request.nonRecoverableFiles).push_back(path);
    }
    if (request.recoverableFiles.empty() && request.nonRecoverableFiles.empty()) {
        throw CreateFailure{"You must specify a list of files when creating.", ExitCode::Usage, true};
    }
    request.par2.baseDirectory = base;
}

} // namespace

std::optional<CreateRequest> par2CreateRequest(const CliOptions& options, const TerminalIo& io,
                                               ExitCode& refusal) {
    CreateRequest request;
    request.format = SetFormat::Par2;
    std::string notes;
    try {
        const std::string first = absolutePath(*options.setName);
        const std::size_t slash = first.rfind('/');
        const TypedSetName name = splitSetName(*options.setName, SetNameRules::Par2);
        std::string directory = first.substr(0, std::max<std::size_t>(slash, 1));
        if (options.outputDirectory) directory = absolutePath(*options.outputDirectory);
        if (name.directory) directory = absolutePath(*name.directory);
        request.outputDirectory = withoutTrailingSeparators(directory);
        request.baseFileName = name.baseName;
        if (!isStorableMemberName(request.baseFileName) ||
            request.baseFileName.find('/') != std::string::npos) {
            throw CreateFailure{"the base name must be a file name, not '" +
                                displayName(request.baseFileName) + "'"};
        }
        const std::string base = withoutTrailingSeparators(
            options.basePath ? absolutePath(*options.basePath) : request.outputDirectory);
        gatherFiles(options, base, request, notes);
        if (!options.json) io.out << notes << std::flush;
    } catch (const CreateFailure& failure) {
        if (!options.json) io.out << notes << std::flush;
        if (failure.par2Line) {
            io.err << failure.message << '\n' << std::flush;
        } else {
            printError(io, failure.message);
        }
        refusal = failure.code;
        return std::nullopt;
    }
    Par2CreateChoices& choices = request.par2;
    choices.blockSize = options.blockSize.value_or(0);
    choices.blockCount = options.blockCount;
    // Every file needs a block of its own: par2 raises its default block
    // count to the number of files, and refuses a smaller one asked for.
    const std::size_t fileCount = request.recoverableFiles.size() + request.nonRecoverableFiles.size();
    if (options.blockCount && *options.blockCount < fileCount) {
        io.err << "Block count (" << *options.blockCount << ") cannot be smaller than the number of files("
               << fileCount << "). \n" << std::flush;
        refusal = ExitCode::Usage;
        return std::nullopt;
    }
    if (!options.blockCount && !options.blockSize && fileCount > kDefaultBlockCount) {
        choices.blockCount = static_cast<std::uint32_t>(fileCount);
    }
    if (options.recoveryBlocks && options.volumeCount && *options.volumeCount > *options.recoveryBlocks) {
        io.err << "Too many recovery files specified.\n" << std::flush;
        refusal = ExitCode::Usage;
        return std::nullopt;
    }
    choices.recoveryBlocks = options.recoveryBlocks;
    // par2's default redundancy.
    choices.recoveryPercent = options.recoveryRatio.value_or(5);
    // A count of recovery files shares the blocks out evenly, as par2-turbo
    // does (Debian's par2 doubles them, and leaves files empty when the
    // blocks run out first).
    choices.uniformSizes = options.uniformSizes || options.volumeCount.has_value();
    choices.limitedSizes = options.limitedSizes;
    choices.recoveryFileCount = options.volumeCount;
    choices.firstExponent = options.firstExponent.value_or(0);
    if (options.recoveryBytes) {
        // A size of recovery data: as many recovery blocks as fill it, at
        // the block size the other choices give.
        std::vector<std::uint64_t> lengths;
        std::vector<bool> recoverable;
        for (const auto* list : {&request.recoverableFiles, &request.nonRecoverableFiles}) {
            for (const std::string& path : *list) {
                lengths.push_back(fileLength64(path));
                recoverable.push_back(list == &request.recoverableFiles);
            }
        }
        std::string error;
        const std::optional<BlockShape> shape = previewBlockShape(lengths, recoverable, choices, error);
        if (!shape || shape->blockSize == 0) {
            printError(io, error.empty() ? std::string("cannot size the recovery data") : error);
            refusal = ExitCode::CreateFailed;
            return std::nullopt;
        }
        const std::uint64_t blocks = (*options.recoveryBytes + shape->blockSize - 1) / shape->blockSize;
        choices.recoveryBlocks = static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks, 65535));
    }
    if (!options.quiet && !options.nonRecoverableFiles.empty()) {
        // Seen with Debian's par2 (par2cmdline 0.8.1): it verifies such a set
        // but crashes when asked to repair it.
        printError(io, "note: some PAR 2.0 clients (par2cmdline 0.8.1) cannot repair a set holding "
                       "files given with -N");
    }
    return request;
}

} // namespace vorlan::cli
