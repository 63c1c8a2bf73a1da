// SPDX-License-Identifier: MIT
#include "par1/volume_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlan {
namespace {

// Checks the search that picks recovery volumes when the first choice may give a singular matrix.
// The search tests pair a list of volume numbers with parity records, call searchVolumeCombination
// and read back the numbers, records and matrix, all of which the call fills or trims in place. In
// these calls the count of 0 flags equals the combination size passed along, except where a
// failure is wanted. The last test looks only at the fixed text shown when no combination solves.
GaloisField byteField() {
    GaloisField field(8);
    std::string error;
    // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns
    // void.
    EXPECT_TRUE(field.setUp(error)) << error;
    return field;
}

std::vector<ParityFile> volumesNumbered(const std::vector<std::uint32_t>& numbers) {
    std::vector<ParityFile> records;
    for (std::uint32_t number : numbers) {
        ParityFile record;
        record.volumeNumber = number;
        record.name = "set.p0" + std::to_string(number);
        records.push_back(record);
    }
    return records;
}

std::vector<std::string> namesOf(const std::vector<ParityFile>& records) {
    std::vector<std::string> names;
    for (const ParityFile& record : records) {
        names.push_back(record.name);
    }
    return names;
}

TEST(VolumeSearchTest, SkipsASingularCombinationForTheNextOne) {
    const GaloisField field = byteField();
    const std::vector<std::uint8_t> flags{0, 0, 0, 1, 1};
    Matrix probe;
    // Proves the premise: if volumes 1, 2 and 4 could be solved, the search would stop at them and
    // nothing below would show that it skips.
    ASSERT_EQ(buildRecoveryMatrix(field, flags, {1, 2, 4}, probe), RecoveryMatrixResult::Singular);

    std::vector<std::uint32_t> numbers{1, 2, 4, 5};
    std::vector<ParityFile> records = volumesNumbered(numbers);
    Matrix matrix;
    ASSERT_EQ(searchVolumeCombination(field, flags, numbers, records, 3, matrix),
              VolumeSearchResult::Found);
    // Three at a time from 1, 2, 4, 5, the first choice is 1, 2, 4 and the next is 1, 2, 5, so
    // volume 4 must leave both lists.
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 5}));
    EXPECT_EQ(namesOf(records), (std::vector<std::string>{"set.p01", "set.p02", "set.p05"}));
    Matrix expected;
    ASSERT_EQ(buildRecoveryMatrix(field, flags, {1, 2, 5}, expected), RecoveryMatrixResult::Solved);
    // Compared with a matrix built directly, so nothing of the failed first attempt may remain in
    // the result.
    EXPECT_EQ(matrix.entries, expected.entries);
}

TEST(VolumeSearchTest, FirstCombinationWinsWhenItSolves) {
    const GaloisField field = byteField();
    std::vector<std::uint32_t> numbers{1, 2, 3, 4};
    std::vector<ParityFile> records = volumesNumbered(numbers);
    Matrix matrix;
    ASSERT_EQ(searchVolumeCombination(field, {0, 0, 0, 1}, numbers, records, 3, matrix),
              VolumeSearchResult::Found);
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(records.size(), 3u);
    EXPECT_EQ(matrix.rows, 3u);
}

TEST(VolumeSearchTest, AsManyVolumesAsFilesIsTheOnlyCombination) {
    const GaloisField field = byteField();
    struct Case {
        std::vector<std::uint32_t> numbers;
        VolumeSearchResult expected;
    };
    // Three volumes for three files leave nothing to fall back on: a singular choice ends the
    // search, and in either outcome both lists keep their content and order.
    for (const Case& c : {Case{{1, 2, 4}, VolumeSearchResult::Singular},
                          Case{{2, 3, 4}, VolumeSearchResult::Found}}) {
        std::vector<std::uint32_t> numbers = c.numbers;
        std::vector<ParityFile> records = volumesNumbered(numbers);
        Matrix matrix;
        EXPECT_EQ(searchVolumeCombination(field, {0, 0, 0, 1}, numbers, records, 3, matrix),
                  c.expected);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(namesOf(records), namesOf(volumesNumbered(c.numbers)));
    }
}

TEST(VolumeSearchTest, VolumesWithoutARecordAreSkippedAndTheFirstRecordIsTaken) {
    const GaloisField field = byteField();
    std::vector<std::uint32_t> numbers{1, 2, 3};
    // Two records share number 1, none has number 2, and number 3 comes first, so the result also
    // shows that records end up in the order of the numbers.
    std::vector<ParityFile> records = volumesNumbered({3, 1, 1});
    records[1].name = "first one";
    records[2].name = "second one";
    Matrix matrix;
    ASSERT_EQ(searchVolumeCombination(field, {1, 0, 0}, numbers, records, 2, matrix),
              VolumeSearchResult::Found);
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(namesOf(records), (std::vector<std::string>{"first one", "set.p03"}));
}

TEST(VolumeSearchTest, FailuresLeaveTheListsAsTheyWere) {
    const GaloisField field = byteField();
    struct Case {
        std::vector<std::uint8_t> flags;
        std::uint32_t m;
        VolumeSearchResult expected;
    };
    // The first case holds a flag that is neither 0 nor 1. The second asks for three volumes out
    // of two, so no combination exists, and that counts as Singular rather than Failed.
    for (const Case& c : {Case{{0, 2, 1}, 1, VolumeSearchResult::Failed},
                          Case{{0, 0, 0}, 3, VolumeSearchResult::Singular}}) {
        std::vector<std::uint32_t> numbers{1, 2};
        std::vector<ParityFile> records = volumesNumbered(numbers);
        Matrix matrix;
        EXPECT_EQ(searchVolumeCombination(field, c.flags, numbers, records, c.m, matrix),
                  c.expected);
        EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2}));
        EXPECT_EQ(records.size(), 2u);
    }
}

TEST(VolumeSearchTest, MessageIsOneParagraphedTextEndingInALineFeed) {
    const std::string message = kNoSolvableCombinationMessage;
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // prefix test.
    EXPECT_EQ(message.rfind("You need at least one more PAR file or data file to recover this set.",
                            0),
              0u);
    EXPECT_NE(message.find("Vorlan will do an exhaustive search"), std::string::npos);
    EXPECT_TRUE(message.ends_with("try to use the PAR files to recover the rest.\n"));
    EXPECT_FALSE(message.ends_with("\n\n"));
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 27);
    EXPECT_EQ(message.find("\n\n\n"), std::string::npos);
}

} // namespace
} // namespace vorlan
