// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules of the Create parity archive dialog that need no toolkit: list
// entries, the ratio texts, how picked paths are split and named, and the
// checks of the Create button. The Qt dialog and any other front end share
// them.
namespace vorlan::create_parity {

inline constexpr int kDefaultRatio = 10;
// A recoverable file below this size, next to one at least 11 times larger,
// earns the small-file warning.
inline constexpr std::uint64_t kSmallFileLimit = 10240;
inline constexpr std::uint64_t kSmallFileQuotient = 11;

inline constexpr std::string_view kRecoverableMark = "[R]\t";
inline constexpr std::string_view kNonRecoverableMark = "[N]\t";

inline constexpr std::string_view kNoFilesMessage =
    "No files have been selected. Please select at least one file, or cancel the operation.";
extern const std::string_view kSmallFileWarning;

// One list entry: "[R]\t" or "[N]\t" followed by the full path.
std::string entryText(bool recoverable, std::string_view path);
// The mark is the entry's second character, the path starts at its fifth.
bool isRecoverableEntry(std::string_view entry);
std::string_view entryPath(std::string_view entry);
// The same entry with the other mark (or the same one).
std::string remarkedEntry(std::string_view entry, bool recoverable);

// The list box's order: entries compared by their whole text, ASCII letters
// without regard to case, then byte by byte.
bool entryLess(std::string_view left, std::string_view right);
// Where `entry` goes in a list kept in that order: before the first entry
// that sorts after it (entries re-marked in place stay where they are, so
// the list need not be sorted any more).
std::size_t insertionIndex(const std::vector<std::string>& entries, std::string_view entry);
// True when an entry of `entries` names `path`. Paths are compared exactly:
// on this system names that differ only in letter case are different files.
bool containsPath(const std::vector<std::string>& entries, std::string_view path);

// ⌈ratio × recoverable / 100⌉, or 0 for an empty list.
std::uint32_t volumeCount(int ratioPercent, std::size_t totalEntries,
                          std::size_t recoverableEntries);
// "Ratio set to 10% - 3 parity volumes will be created" or, with no volume,
// "Ratio set to 10% - Only a single PAR file will be created (no volumes)".
std::string ratioText(int ratioPercent, std::uint32_t volumes);
// PAR 2.0: "Redundancy set to 10% - 200 recovery blocks of 256.00KB (50.00MB)",
// or with no block "Redundancy set to 10% - no recovery blocks".
std::string par2RatioText(int ratioPercent, std::uint32_t recoveryBlocks, std::uint64_t blockSize);
// Why the PAR 2.0 layout chosen in the dialog cannot be made, in the
// dialog's words. `recoveryBlocks`: what the redundancy gives with these
// files and block size (none: at `blockSize` the files make more blocks than
// a set can protect); `recoveryFiles` and `doubling`: the choices of
// Recovery files and Sizes. `otherwise` is shown when none of these is why.
std::string par2LayoutProblem(std::optional<std::uint32_t> recoveryBlocks, std::uint64_t blockSize,
                              std::uint32_t recoveryFiles, bool doubling,
                              const std::string& otherwise);
// "R [R] + N [N] = T".
std::string countsText(std::size_t recoverableEntries, std::size_t totalEntries);

// A picked file path split at its last "/" into its directory and its name.
// A path with no "/", or ending in "/", is all name, and the directory is
// `currentDirectory`; a file of the root directory has the directory "/".
struct SplitPath {
    std::string directory;
    std::string name;
};
SplitPath splitPickedPath(const std::string& path, const std::string& currentDirectory);
// `directory` and `name` joined by one "/" ("/" + "a" gives "/a").
std::string joinPickedPath(std::string_view directory, std::string_view name);

// The base name a set takes from its first file: the name without its last
// extension; a name with no ".", or whose only "." is its first character,
// is kept whole.
std::string baseNameFromFileName(std::string_view name);

// The output directory as returned: trailing separators removed, except
// that the root directory stays "/".
std::string trimmedOutputDirectory(std::string_view typed);
// The directory the folder picker hands over, as stored in lastDirectory
// (one trailing separator removed) and as shown in the field (with one).
std::string folderForSetting(std::string_view picked);
std::string folderForField(std::string_view picked);

// The question asked for an entry whose file has no length.
std::string zeroLengthQuestion(std::string_view path);

// What the Create button needs of the person: Yes/No questions and notices.
struct CreateCheckPrompts {
    std::function<bool(const std::string&)> askYesNo;
    std::function<void(const std::string&)> showMessage;
    // Size of a file in bytes; 0 when it is missing or unreadable.
    std::function<std::uint64_t(const std::string&)> fileLength;
};

// The checks of the Create button over the list entries in list order.
// A value means the dialog ends with these results (volumeCount and base
// name are the caller's); none means it stays open.
struct CreateFileLists {
    std::vector<std::string> recoverableFiles;
    std::vector<std::string> nonRecoverableFiles;
};
// `smallFileWarning`: warn about very uneven sizes (a PAR 1 volume is as
// large as the largest file; PAR 2.0 blocks are not).
std::optional<CreateFileLists> checkCreateEntries(const std::vector<std::string>& entries,
                                                  const CreateCheckPrompts& prompts,
                                                  bool smallFileWarning = true);

// Whether every data file lies in the new set's directory, where the set
// can be checked as it stands: true when both are given and each data file
// directory equals `setDirectory` as a string (no path normalisation),
// ASCII letters without regard to case.
bool dataFilesBesideSet(const std::vector<std::string>& dataDirectories,
                        std::string_view setDirectory);

// Whether the small-file warning is due for the recoverable sizes seen
// (`smallest` > `largest` means there were none).
bool needsSmallFileWarning(std::uint64_t smallest, std::uint64_t largest);

} // namespace vorlan::create_parity
