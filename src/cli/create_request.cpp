#include "cli/create_request.h"

#include <algorithm>
#include <cstdint>

#include "app/file_system.h"

namespace vorlan::cli {
namespace {

constexpr const char* kNoFilesSelected =
    "No files have been selected. Please select at least one file, or cancel the operation.";

constexpr const char* kSmallFileWarning =
    "***    IMPORTANT    ***    READ ALL OF THIS    ***\n\nThe smallest recoverable file is "
    "smaller than 10% of the\nlargest recoverable file. This can often lead to problems.\n\nIf "
    "your data set includes informational files that are not\nabsolutely necessary for data "
    "recovery, they should be marked\nas non-recoverable. These files include files with "
    "the\nextensions NFO, DIZ, SFV and TXT (as well as others.)\nIncluding these files as part "
    "of the recoverable set is\nSTRONGLY DISCOURAGED because it reduces the effectiveness "
    "of\nthe parity files.\n\nThis is especially true for SFV files that are marked as\n"
    "recoverable, as these files are often modified when used,\nwhich causes them to appear "
    "corrupt. This would then require\nthe user to download an extra parity file in order to "
    "recover\na corrupt data file.\n\nWould you like to continue anyway?\n";

constexpr std::uint64_t kSmallFileLimit = 10240;
constexpr std::uint64_t kSmallFileRatio = 11;

std::string zeroLengthWarning(const std::string& path) {
    return "An error has occurred with the following file\n\n     \"" + path +
           "\"\n\n"
           "This file has a reported length of zero-bytes, which\n"
           "may be caused by an error while trying to access the file\n"
           "or that the file may actually have no length.\n"
           "\n"
           "Either way, this file cannot be added to the PAR set and\n"
           "must be skipped.\n"
           "\n"
           "Would you like to continue anyway?\n";
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutTrailingSeparators(std::string directory) {
    while (!directory.empty() && directory.back() == '/') directory.pop_back();
    return directory;
}

bool contains(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

} // namespace

std::uint32_t volumeCountForRatio(std::uint32_t ratio, std::size_t recoverableCount) {
    const std::uint64_t product = std::uint64_t{ratio} * recoverableCount;
    return static_cast<std::uint32_t>((product + 99) / 100);
}

std::string baseNameOf(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) return fileName;
    return fileName.substr(0, dot);
}

std::optional<CreateRequest> prepareCreateRequest(const CreateChoices& choices,
                                                  UserInterface& ui) {
    // The entries in the order given, each path once, -N winning.
    struct Entry {
        std::string path;
        bool recoverable;
    };
    std::vector<Entry> entries;
    std::vector<std::string> seen;
    for (const std::string& path : choices.recoverableFiles) {
        if (contains(seen, path)) continue;
        seen.push_back(path);
        entries.push_back({path, !contains(choices.nonRecoverableFiles, path)});
    }
    for (const std::string& path : choices.nonRecoverableFiles) {
        if (contains(seen, path)) continue;
        seen.push_back(path);
        entries.push_back({path, false});
    }

    CreateRequest request;
    std::uint64_t largest = 0;
    std::uint64_t smallest = UINT64_MAX;
    for (const Entry& entry : entries) {
        const std::uint64_t size = fileLength64(entry.path);
        if (size == 0) {
            ui.showMessage(zeroLengthWarning(entry.path), MessageIcon::Warning);
            continue;
        }
        if (entry.recoverable) {
            largest = std::max(largest, size);
            smallest = std::min(smallest, size);
            request.recoverableFiles.push_back(entry.path);
        } else {
            request.nonRecoverableFiles.push_back(entry.path);
        }
    }
    if (request.recoverableFiles.empty() && request.nonRecoverableFiles.empty()) {
        ui.showMessage(kNoFilesSelected, MessageIcon::Error);
        return std::nullopt;
    }
    if (smallest < kSmallFileLimit && largest / smallest >= kSmallFileRatio) {
        ui.showMessage(kSmallFileWarning, MessageIcon::Warning);
    }

    // Defaults come from the first file named, whether or not it was kept.
    const std::string& first = entries.front().path;
    request.outputDirectory =
        withoutTrailingSeparators(choices.outputDirectory.value_or(directoryOf(first)));
    request.baseFileName = choices.baseName.value_or(baseNameOf(fileNameOf(first)));
    // Only files that are really protected count towards the ratio: a skipped
    // file counted here could ask for more volumes than there are files.
    request.volumeCount = choices.volumeCount.value_or(
        volumeCountForRatio(choices.recoveryRatio, request.recoverableFiles.size()));
    return request;
}

} // namespace vorlan::cli
