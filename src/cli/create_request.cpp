// SPDX-License-Identifier: MIT
#include "cli/create_request.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "app/file_system.h"
#include "ops/create_parity_rules.h"

namespace vorlan::cli {
namespace {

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

TypedSetName splitSetName(const std::string& typed, SetNameRules rules) {
    TypedSetName name;
    std::string file = typed;
    const std::size_t slash = typed.rfind('/');
    if (slash != std::string::npos) {
        name.directory = slash == 0 ? "/" : typed.substr(0, slash);
        file = typed.substr(slash + 1);
    }
    if (rules == SetNameRules::Par2) {
        std::string end = file.size() >= 5 ? file.substr(file.size() - 5) : "";
        for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (end == ".par2") file.resize(file.size() - 5);
        name.baseName = file;
        return name;
    }
    for (const std::string_view extension : {".par2", ".par"}) {
        if (file.size() > extension.size() && file.ends_with(extension)) {
            file.resize(file.size() - extension.size());
            break;
        }
    }
    name.baseName = file;
    return name;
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

    // The dialog's own checks: a file without length and the small-file
    // warning are its questions, asked here on the terminal (No, or no
    // terminal and no --yes, creates nothing).
    std::vector<std::string> listEntries;
    for (const Entry& entry : entries) {
        listEntries.push_back(create_parity::entryText(entry.recoverable, entry.path));
    }
    create_parity::CreateCheckPrompts prompts;
    prompts.askYesNo = [&ui](const std::string& text) {
        return ui.askYesNo(text, MessageIcon::Warning);
    };
    prompts.showMessage = [&ui](const std::string& text) {
        ui.showMessage(text, MessageIcon::Error);
    };
    prompts.fileLength = [](const std::string& path) { return fileLength64(path); };
    std::optional<create_parity::CreateFileLists> lists =
        create_parity::checkCreateEntries(listEntries, prompts);
    if (!lists) return std::nullopt;
    CreateRequest request;
    request.recoverableFiles = std::move(lists->recoverableFiles);
    request.nonRecoverableFiles = std::move(lists->nonRecoverableFiles);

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
