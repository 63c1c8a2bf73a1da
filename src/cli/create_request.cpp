#include "cli/create_request.h"

#include <algorithm>
#include <cstdint>

#include "app/file_system.h"
#include "ops/create_parity_rules.h"

namespace vorlan::cli {
namespace {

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
    return create_parity::baseNameFromFileName(fileName);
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
            ui.showMessage(create_parity::zeroLengthQuestion(entry.path), MessageIcon::Warning);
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
        ui.showMessage(std::string(create_parity::kNoFilesMessage), MessageIcon::Error);
        return std::nullopt;
    }
    if (create_parity::needsSmallFileWarning(smallest, largest)) {
        ui.showMessage(std::string(create_parity::kSmallFileWarning), MessageIcon::Warning);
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
