// SPDX-License-Identifier: MIT
#include "ops/create_parity_rules.h"

#include <algorithm>
#include <cstdio>

#include "app/display_text.h"
#include "app/file_system.h"
#include "app/settings_document.h"

namespace vorlan::create_parity {

// Gives a dialog that creates parity sets its list entries, texts and checks, with no toolkit and
// no state kept between calls. Paths enter the list as marked strings from entryText, and
// isRecoverableEntry and entryPath take them apart again, so the mark's layout ties these
// functions together. checkCreateEntries walks that list, asks its questions through the callbacks
// it is handed, and returns the paths sorted into two groups or nothing. The remaining functions
// turn counts and picked paths into texts and names.
const std::string_view kSmallFileWarning =
    "***    IMPORTANT    ***    READ ALL OF THIS    ***\n"
    "\n"
    "The smallest recoverable file is smaller than 10% of the\n"
    "largest recoverable file. This can often lead to problems.\n"
    "\n"
    "If your data set includes informational files that are not\n"
    "absolutely necessary for data recovery, they should be marked\n"
    "as non-recoverable. These files include files with the\n"
    "extensions NFO, DIZ, SFV and TXT (as well as others.)\n"
    "Including these files as part of the recoverable set is\n"
    "STRONGLY DISCOURAGED because it reduces the effectiveness of\n"
    "the parity files.\n"
    "\n"
    "This is especially true for SFV files that are marked as\n"
    "recoverable, as these files are often modified when used,\n"
    "which causes them to appear corrupt. This would then require\n"
    "the user to download an extra parity file in order to recover\n"
    "a corrupt data file.\n"
    "\n"
    "Would you like to continue anyway?\n";

namespace {

// Length of either mark: three visible characters and a tab. entryPath cuts here, so both marks in
// the header must keep this length.
constexpr std::size_t kMarkLength = 4;

// Folds only A to Z, whatever the locale, so the bytes of multi-byte characters pass through
// unchanged.
char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string entryText(bool recoverable, std::string_view path) {
    std::string entry(recoverable ? kRecoverableMark : kNonRecoverableMark);
    entry += path;
    return entry;
}

// An entry too short to have a second character counts as non-recoverable, as does one with any
// other letter there.
bool isRecoverableEntry(std::string_view entry) {
    return entry.size() > 1 && entry[1] == 'R';
}

// The result points into the caller's entry and must not outlive it. An entry that is a mark
// alone, or shorter, gives an empty path.
std::string_view entryPath(std::string_view entry) {
    return entry.size() > kMarkLength ? entry.substr(kMarkLength) : std::string_view{};
}

std::string remarkedEntry(std::string_view entry, bool recoverable) {
    return entryText(recoverable, entryPath(entry));
}

// Gives a strict order: the first differing folded letter decides, then length, then the exact
// bytes. So "B" sorts after "a", and "A" comes before "a" only through the last step.
bool entryLess(std::string_view left, std::string_view right) {
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char a = foldAscii(left[i]);
        const char b = foldAscii(right[i]);
        // Compared as unsigned, so bytes above 127 sort after ASCII even where char is signed.
        if (a != b) return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
    }
    if (left.size() != right.size()) return left.size() < right.size();
    return left < right;
}

// A linear scan, because a binary search would need a sorted list. An entry equal to one already
// there goes after it.
std::size_t insertionIndex(const std::vector<std::string>& entries, std::string_view entry) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entryLess(entry, entries[i])) return i;
    }
    return entries.size();
}

// The mark is left out of the comparison, so a path is found whether it was listed as [R] or [N].
bool containsPath(const std::vector<std::string>& entries, std::string_view path) {
    return std::any_of(entries.begin(), entries.end(),
                       [path](const std::string& entry) { return entryPath(entry) == path; });
}

// The ratio applies to the recoverable entries only; totalEntries merely tells an empty list.
std::uint32_t volumeCount(int ratioPercent, std::size_t totalEntries,
                          std::size_t recoverableEntries) {
    // A negative ratio must stop here, as the cast below would turn it into a huge unsigned
    // number.
    if (totalEntries == 0 || ratioPercent <= 0) return 0;
    // Adding 99 before dividing rounds up: 10% of 25 files gives (250 + 99) / 100 = 3, while no
    // recoverable files give 99 / 100 = 0.
    const std::uint64_t product = static_cast<std::uint64_t>(ratioPercent) * recoverableEntries;
    return static_cast<std::uint32_t>((product + 99) / 100);
}

std::string par2RatioText(int ratioPercent, std::uint32_t recoveryBlocks, std::uint64_t blockSize) {
    std::string text = "Redundancy set to " + std::to_string(ratioPercent) + "% - ";
    if (recoveryBlocks == 0) return text + "no recovery blocks";
    return text + std::to_string(recoveryBlocks) +
           (recoveryBlocks == 1 ? " recovery block of " : " recovery blocks of ") +
           formatSize(blockSize) + " (" + formatSize(std::uint64_t{recoveryBlocks} * blockSize) + ")";
}

// Meant for a layout already known to fail: it picks the explanation and does not test whether the
// layout works. The order matters, since the later cases read the block count that the first one
// finds absent.
std::string par2LayoutProblem(std::optional<std::uint32_t> recoveryBlocks, std::uint64_t blockSize,
                              std::uint32_t recoveryFiles, bool doubling,
                              const std::string& otherwise) {
    if (!recoveryBlocks) {
        if (blockSize == 0) return otherwise;
        return "Blocks of " + formatSize(blockSize) +
               " make more than 32768 blocks of these files: choose a larger block size.";
    }
    const std::string gives = "this redundancy gives " + std::to_string(*recoveryBlocks) + ".";
    // Each recovery file needs at least one block, whichever way the sizes are chosen.
    if (recoveryFiles > *recoveryBlocks) {
        return std::to_string(recoveryFiles) + " recovery files need at least " +
               std::to_string(recoveryFiles) + " recovery blocks; " + gives +
               " Choose fewer recovery files or more redundancy.";
    }
    // With sizes 1, 2, 4 and so on, the last file may be cut short to one block. Three files thus
    // need 1 + 2 + 1 = 4 blocks, which is 1 << 2. Above 32 files the number is replaced by "too
    // many", which also keeps the shift within 64 bits.
    if (doubling && recoveryFiles > 1) {
        const std::uint64_t least =
            recoveryFiles > 32 ? 0 : std::uint64_t{1} << (recoveryFiles - 1);
        return std::to_string(recoveryFiles) + " recovery files of doubling sizes need " +
               (least == 0 ? std::string("too many") : "at least " + std::to_string(least)) +
               " recovery blocks; " + gives +
               " Choose Uniform sizes, fewer recovery files or more redundancy.";
    }
    return otherwise;
}

std::string ratioText(int ratioPercent, std::uint32_t volumes) {
    char text[128];
    if (volumes > 0) {
        std::snprintf(text, sizeof text, "Ratio set to %d%% - %u parity volume%s will be created",
                      ratioPercent, volumes, volumes > 1 ? "s" : "");
    } else {
        std::snprintf(text, sizeof text,
                      "Ratio set to %d%% - Only a single PAR file will be created (no volumes)",
                      ratioPercent);
    }
    return text;
}

// recoverableEntries must not exceed totalEntries, or the unsigned subtraction wraps around. 3 of
// 5 gives "3 [R] + 2 [N] = 5".
std::string countsText(std::size_t recoverableEntries, std::size_t totalEntries) {
    return std::to_string(recoverableEntries) + " [R] + " +
           std::to_string(totalEntries - recoverableEntries) + " [N] = " +
           std::to_string(totalEntries);
}

SplitPath splitPickedPath(const std::string& path, const std::string& currentDirectory) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return {currentDirectory, path};
    // A file of the root directory: its directory is "/", not the name.
    if (slash == 0) return {"/", path.substr(1)};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// An empty directory also gets the slash, so the result is then a path from the root.
std::string joinPickedPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// Only the last extension goes: "photos.part1.rar" gives "photos.part1", and ".profile" stays
// whole.
std::string baseNameFromFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    return std::string(name.substr(0, dot));
}

std::string trimmedOutputDirectory(std::string_view typed) {
    std::size_t end = typed.size();
    while (end > 0 && typed[end - 1] == '/') --end;
    // Text made up only of slashes was the root, so "///" gives "/", while an empty field stays
    // empty.
    if (end == 0 && !typed.empty()) return "/";
    return std::string(typed.substr(0, end));
}

// The size test keeps the root as "/" instead of emptying it.
std::string folderForSetting(std::string_view picked) {
    if (picked.size() > 1 && picked.back() == '/') picked.remove_suffix(1);
    return std::string(picked);
}

// Goes through folderForSetting first, then adds a slash only if none is left, so "/" does not
// become "//". An empty pick gives "/".
std::string folderForField(std::string_view picked) {
    std::string folder = folderForSetting(picked);
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string zeroLengthQuestion(std::string_view path) {
    std::string text = "An error has occurred with the following file\n\n     \"";
    text += displayName(path);
    text +=
        "\"\n\n"
        "This file has a reported length of zero-bytes, which\n"
        "may be caused by an error while trying to access the file\n"
        "or that the file may actually have no length.\n"
        "\n"
        "Either way, this file cannot be added to the PAR set and\n"
        "must be skipped.\n"
        "\n"
        "Would you like to continue anyway?\n";
    return text;
}

// Zero is refused first because it would divide by zero. The quotient is a whole number: sizes
// 1000 and 10999 give 10 and no warning, 1000 and 11000 give 11 and a warning.
bool needsSmallFileWarning(std::uint64_t smallest, std::uint64_t largest) {
    if (smallest == 0 || smallest > largest) return false;
    return smallest < kSmallFileLimit && largest / smallest >= kSmallFileQuotient;
}

// All three callbacks may be called, so each must be set. Any refusal returns no value, and the
// lists gathered so far are dropped.
std::optional<CreateFileLists> checkCreateEntries(const std::vector<std::string>& entries,
                                                  const CreateCheckPrompts& prompts,
                                                  bool smallFileWarning) {
    CreateFileLists lists;
    std::uint64_t largest = 0;
    // These starting values leave smallest above largest when no recoverable file is seen, which
    // needsSmallFileWarning takes as nothing to warn about.
    std::uint64_t smallest = UINT64_MAX;
    for (const std::string& entry : entries) {
        const std::string path(entryPath(entry));
        const std::uint64_t size = prompts.fileLength(path);
        if (size == 0) {
            // Yes skips this file and goes on with the next; No ends the whole check.
            if (!prompts.askYesNo(zeroLengthQuestion(path))) return std::nullopt;
            continue;
        }
        if (isRecoverableEntry(entry)) {
            largest = std::max(largest, size);
            smallest = std::min(smallest, size);
            lists.recoverableFiles.push_back(path);
        } else {
            lists.nonRecoverableFiles.push_back(path);
        }
    }
    // Also reached when every entry was skipped for having no length. Non-recoverable files alone
    // are enough to pass.
    if (lists.recoverableFiles.empty() && lists.nonRecoverableFiles.empty()) {
        prompts.showMessage(std::string(kNoFilesMessage));
        return std::nullopt;
    }
    // The question comes last in the condition, so it is asked only when the warning is wanted and
    // due.
    if (smallFileWarning && needsSmallFileWarning(smallest, largest) &&
        !prompts.askYesNo(std::string(kSmallFileWarning))) {
        return std::nullopt;
    }
    return lists;
}

bool dataFilesBesideSet(const std::vector<std::string>& dataDirectories,
                        std::string_view setDirectory) {
    // Needed because all_of is true for an empty range.
    if (dataDirectories.empty()) return false;
    return std::all_of(dataDirectories.begin(), dataDirectories.end(),
                       [setDirectory](const std::string& directory) {
                           return equalsIgnoringCase(directory, setDirectory);
                       });
}

} // namespace vorlan::create_parity
