// SPDX-License-Identifier: MIT
#include "par1/volume_search.h"

#include <cstddef>
#include <utility>

namespace vorlan {

// Picks the recovery volumes that can rebuild the missing files. The search walks the sets of m
// indexes into the volume numbers, finds a record for each chosen number and passes the numbers to
// buildRecoveryMatrix until a matrix is solved. A singular matrix moves it on to the next set,
// while an invalid flag ends it. Choices are built in local vectors and replace the caller's lists
// only on success. The text below is for the caller to show on a Singular result; the search does
// not print it.
const char* const kNoSolvableCombinationMessage =
    "You need at least one more PAR file or data file to recover this set. Please\n"
    "continue reading, for instructions on how you might still be able to recover\n"
    "your data files...\n"
    "\n"
    "There is a rare situation when a specific combination of corrupt data files\n"
    "along with a specific combination of valid PAR files cannot be recovered. The\n"
    "actual combination of files changes from dataset to dataset, and most datasets\n"
    "aren't affected. You happen to have found a dataset that is affected, and you\n"
    "also happened to have found the specific combination of data files and PAR\n"
    "files to run into this problem. Lucky you! You should play the lottery! :)\n"
    "\n"
    "Given the chance, Vorlan will do an exhaustive search (i.e. it will try all\n"
    "possible combinations) to find a working combination of PAR files from the ones\n"
    "that are available. However, if you only have as many valid PAR files as you have\n"
    "corrupt data files, then there's only one possible combination.\n"
    "\n"
    "So, by adding another valid PAR file (or a valid data file) to the set, you give\n"
    "Vorlan the chance to try more combinations. One extra file should do the trick,\n"
    "but if you end up back at this message again, try adding yet another valid PAR\n"
    "or data file.\n"
    "\n"
    "Unfortunately, if you are unable to add another valid datafile or PAR file,\n"
    "then the dataset cannot, mathematically, be recovered.\n"
    "\n"
    "If you are using datafiles with error correction in them (for example, RAR\n"
    "files which include recovery records), try recovering as many of the data\n"
    "files as you can, and then try to use the PAR files to recover the rest.\n";

namespace {

// Moves `combination` (strictly increasing indexes below n) to the next one in
// lexicographic order; false once the last has been tried.
bool nextCombination(std::vector<std::size_t>& combination, std::size_t n) {
    const std::size_t m = combination.size();
    // Scans from the right for the first index that still has room: the last may reach n - 1, the
    // others must stay below their right neighbour. With n = 4, {0, 3} cannot grow at 3, so 0
    // becomes 1 and the tail is reset, giving {1, 2}. An empty combination has no successor, so m
    // = 0 is tried once.
    for (std::size_t i = m; i-- > 0;) {
        const bool canGrow =
            (i == m - 1) ? combination[i] < n - 1 : combination[i] < combination[i + 1] - 1;
        if (canGrow) {
            ++combination[i];
            for (std::size_t j = i + 1; j < m; ++j) {
                combination[j] = combination[j - 1] + 1;
            }
            return true;
        }
    }
    return false;
}

const ParityFile* firstWithVolume(const std::vector<ParityFile>& parityList,
                                  std::uint32_t volumeNumber) {
    // The returned pointer refers into parityList and holds only while that list is unchanged; the
    // search copies the record at once.
    for (const ParityFile& record : parityList) {
        if (record.volumeNumber == volumeNumber) {
            return &record;
        }
    }
    return nullptr;
}

} // namespace

VolumeSearchResult searchVolumeCombination(const GaloisField& field,
                                           const std::vector<std::uint8_t>& presenceFlags,
                                           std::vector<std::uint32_t>& volumeNumbers,
                                           std::vector<ParityFile>& parityList, std::uint32_t m,
                                           Matrix& matrix) {
    const std::size_t n = volumeNumbers.size();
    // Fewer valid volumes than files to rebuild form no combination at all:
    // another file is needed, which is what the message says.
    if (m > n) {
        return VolumeSearchResult::Singular;
    }
    std::vector<std::size_t> combination(m);
    for (std::size_t i = 0; i < m; ++i) {
        combination[i] = i;
    }

    std::vector<std::uint32_t> chosenNumbers(m);
    std::vector<ParityFile> chosenRecords;
    do {
        chosenRecords.clear();
        bool allFound = true;
        for (std::size_t i = 0; i < m && allFound; ++i) {
            chosenNumbers[i] = volumeNumbers[combination[i]];
            const ParityFile* record = firstWithVolume(parityList, chosenNumbers[i]);
            if (record == nullptr) {
                allFound = false;
            } else {
                chosenRecords.push_back(*record);
            }
        }
        if (!allFound) {
            // In a do-while, continue goes to the condition, so the next combination is still
            // formed.
            continue;
        }
        switch (buildRecoveryMatrix(field, presenceFlags, chosenNumbers, matrix)) {
        case RecoveryMatrixResult::Solved:
            // Both lists are replaced together, so entry i of one belongs to entry i of the other.
            volumeNumbers = std::move(chosenNumbers);
            parityList = std::move(chosenRecords);
            return VolumeSearchResult::Found;
        case RecoveryMatrixResult::InvalidFlag:
            // The flags are the same for each combination, so trying another would not help.
            return VolumeSearchResult::Failed;
        case RecoveryMatrixResult::Singular:
            // Leaves the switch, not the loop: the next combination is tried.
            break;
        }
    } while (nextCombination(combination, n));
    return VolumeSearchResult::Singular;
}

} // namespace vorlan
