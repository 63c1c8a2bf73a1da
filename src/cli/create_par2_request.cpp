// SPDX-License-Identifier: MIT
// create --par2: the request from the command line: the files named
// (directories with -R), each to be stored under its path relative to the
// base directory, and the sizing choices.

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "app/display_text.h"
#include "app/file_system.h"
#include "app/options.h"
#include "cli/commands.h"
#include "cli/create_request.h"
#include "ops/set_formats.h"

namespace vorlan::cli {
namespace {

struct CreateFailure {
    std::string message;
};

std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// `path` (absolute) below `base`, as a stored name.
std::string nameBelow(const std::string& base, const std::string& path) {
    const std::string prefix = base == "/" ? base : base + "/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) {
        throw CreateFailure{"'" + displayName(path) + "' is not inside the base directory '" +
                            displayName(base) + "' (choose another with -B)"};
    }
    const std::string name = path.substr(prefix.size());
    if (!isStorableMemberName(name)) {
        throw CreateFailure{"'" + displayName(name) + "' cannot be stored as a name in a PAR 2.0 set"};
    }
    return name;
}

// The regular files named by `paths` (absolute), each once, those also
// named by -N not protected, into `request`; the base directory is where
// their stored names start. Directories are descended with -R (their files
// in name order, symbolic links to directories not followed).
void gatherFiles(const CliOptions& options, const std::string& base, CreateRequest& request) {
    std::vector<std::pair<std::string, bool>> named;  // path, recoverable
    const auto add = [&](const std::string& typed, bool recoverable) {
        const std::string path = absolutePath(typed);
        if (isDirectory(path)) {
            if (!options.recurse) {
                throw CreateFailure{"'" + displayName(typed) + "' is a directory (add -R to protect what it holds)"};
            }
            std::vector<std::string> found;
            std::error_code failure;
            for (std::filesystem::recursive_directory_iterator it(path, failure), end; !failure && it != end;
                 it.increment(failure)) {
                if (it->is_regular_file()) found.push_back(it->path().string());
            }
            if (failure) {
                throw CreateFailure{"cannot read the directory '" + displayName(typed) + "': " + failure.message()};
            }
            std::sort(found.begin(), found.end());
            for (const std::string& file : found) named.emplace_back(file, recoverable);
            return;
        }
        if (const std::optional<std::string> reason = unreadableFileReason(path)) {
            throw CreateFailure{"cannot read '" + displayName(typed) + "': " + *reason};
        }
        named.emplace_back(path, recoverable);
    };
    for (const std::string& typed : options.nonRecoverableFiles) add(typed, false);
    for (const std::string& typed : options.operands) add(typed, true);

    std::set<std::string> seen;
    bool anyData = false;
    for (const auto& [path, recoverable] : named) {
        if (!seen.insert(path).second) continue;  // -N came first and wins
        nameBelow(base, path);
        if (fileLength64(path) != 0) anyData = true;
        (recoverable ? request.recoverableFiles : request.nonRecoverableFiles).push_back(path);
    }
    if (!anyData) throw CreateFailure{"there is no file with data to protect"};
    request.par2.baseDirectory = base;
}

} // namespace

std::optional<CreateRequest> par2CreateRequest(const CliOptions& options, const TerminalIo& io) {
    CreateRequest request;
    request.format = SetFormat::Par2;
    try {
        const std::string first = absolutePath(options.operands.empty() ? options.nonRecoverableFiles.front()
                                                                         : options.operands.front());
        const std::size_t slash = first.rfind('/');
        std::optional<TypedSetName> name;
        if (options.setName) name = splitSetName(*options.setName);
        std::string directory = first.substr(0, std::max<std::size_t>(slash, 1));
        if (options.outputDirectory) directory = absolutePath(*options.outputDirectory);
        if (name && name->directory) directory = absolutePath(*name->directory);
        request.outputDirectory = withoutTrailingSeparators(directory);
        request.baseFileName = name ? name->baseName : baseNameOf(first.substr(slash + 1));
        if (!isStorableMemberName(request.baseFileName) ||
            request.baseFileName.find('/') != std::string::npos) {
            throw CreateFailure{"the base name must be a file name, not '" +
                                displayName(request.baseFileName) + "'"};
        }
        const std::string base = withoutTrailingSeparators(
            options.basePath ? absolutePath(*options.basePath) : request.outputDirectory);
        gatherFiles(options, base, request);
    } catch (const CreateFailure& failure) {
        printError(io, failure.message);
        return std::nullopt;
    }
    Par2CreateChoices& choices = request.par2;
    choices.blockSize = options.blockSize.value_or(0);
    choices.blockCount = options.blockCount;
    choices.recoveryBlocks = options.recoveryBlocks;
    choices.recoveryPercent = options.recoveryRatio.value_or(readOption(options::recoveryRatio));
    choices.uniformSizes = options.uniformSizes;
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
