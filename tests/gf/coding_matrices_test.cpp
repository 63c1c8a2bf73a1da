// SPDX-License-Identifier: MIT
#include "gf/coding_matrices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <stdexcept>
#include <random>
#include <string>
#include <vector>

namespace vorlan {
namespace {

// Checks the matrices that encode recovery volumes and rebuild damaged files over the 8-bit Galois
// field. Small fixed cases pin down coefficients, verdicts and refusals; a seeded random test then
// goes the whole way from files to volumes, through damage, to rebuilt bytes. Both sides rest on
// one numbering: files and volumes count from 1, and file f enters volume v with the coefficient f
// to the power v - 1. A choice of volumes can be singular even when there are enough of them, so
// the random test compares the verdict with its own elimination before it rebuilds.
GaloisField byteField() {
    GaloisField field(8);
    std::string error;
    EXPECT_TRUE(field.setUp(error)) << error;
    return field;
}

// Flags for n files with the given 1-based files to rebuild.
std::vector<std::uint8_t> flagsRebuilding(std::uint32_t n, std::vector<std::uint32_t> damaged) {
    // A flag of 1 marks an intact file and 0 one to rebuild, so n = 4 with files 1, 2 and 3
    // damaged gives {0, 0, 0, 1}. File numbers must lie in 1..n, as they index the vector after
    // subtracting one.
    std::vector<std::uint8_t> flags(n, 1);
    for (std::uint32_t file : damaged) {
        flags[file - 1] = 0;
    }
    return flags;
}

// Determinant test by an elimination with row exchanges, independent of the
// one under test: true when the square matrix is invertible.
bool invertible(const GaloisField& field, std::vector<std::vector<std::uint32_t>> a) {
    const std::size_t size = a.size();
    for (std::size_t column = 0; column < size; ++column) {
        std::size_t pivot = column;
        while (pivot < size && a[pivot][column] == 0) {
            ++pivot;
        }
        // No row from here down has a nonzero entry in this column, so the columns are dependent
        // and the determinant is zero.
        if (pivot == size) {
            return false;
        }
        std::swap(a[pivot], a[column]);
        for (std::size_t row = column + 1; row < size; ++row) {
            const std::uint32_t factor = field.divide(a[row][column], a[column][column]);
            for (std::size_t c = column; c < size; ++c) {
                // Subtraction in this field is XOR. At c == column the entry becomes a ^ (a / p) *
                // p = 0, which clears the column below the pivot; the factor is taken before the
                // loop because that entry is overwritten first.
                a[row][c] ^= field.multiply(factor, a[column][c]);
            }
        }
    }
    return true;
}

TEST(CodingMatricesTest, VandermondeRowsArePowersOfTheFileNumbers) {
    const GaloisField field = byteField();
    const Matrix matrix = buildVandermondeMatrix(field, 4, 3);
    ASSERT_EQ(matrix.rows, 3u);
    ASSERT_EQ(matrix.columns, 4u);
    // Entries are stored row by row, and row r holds each file number to the power r. The last row
    // is 1, 4, 5, 16 because 3 * 3 is 5 without carries: (x + 1)^2 = x^2 + 1.
    EXPECT_EQ(matrix.entries, (std::vector<std::uint32_t>{1, 1, 1, 1, 1, 2, 3, 4, 1, 4, 5, 16}));
    // The byte field has 255 nonzero elements, so a 256th file number does not fit in it.
    EXPECT_THROW(buildVandermondeMatrix(field, 256, 1), std::invalid_argument);
}

TEST(CodingMatricesTest, SolvableAndSingularChoicesOfVolumes) {
    const GaloisField field = byteField();
    struct Case {
        std::uint32_t files;
        std::vector<std::uint32_t> damaged;
        std::vector<std::uint32_t> volumes;
        RecoveryMatrixResult expected;
    };
    // The singular verdicts follow from the powers. Volumes 1, 2 and 4 use exponents 0, 1 and 3,
    // whose determinant has the factor 1 ^ 2 ^ 3 = 0. Volumes 1 and 6 use exponents 0 and 5, and
    // 10^5 is 1 in this field, so files 1 and 10 get equal columns. Volume 3 named twice gives two
    // equal rows.
    const Case cases[] = {
        {4, {1, 2, 3}, {1, 2, 3}, RecoveryMatrixResult::Solved},
        {4, {1, 2, 3}, {1, 2, 4}, RecoveryMatrixResult::Singular},
        {4, {1, 2, 3}, {1, 3, 4}, RecoveryMatrixResult::Solved},
        {4, {1, 2, 3}, {2, 3, 4}, RecoveryMatrixResult::Solved},
        {10, {1, 10}, {1, 6}, RecoveryMatrixResult::Singular},
        {5, {2, 4}, {3, 3}, RecoveryMatrixResult::Singular},
        {3, {2}, {1}, RecoveryMatrixResult::Solved},
        {5, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, RecoveryMatrixResult::Solved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.damaged) + " from volumes " +
                     ::testing::PrintToString(c.volumes));
        Matrix matrix;
        EXPECT_EQ(buildRecoveryMatrix(field, flagsRebuilding(c.files, c.damaged), c.volumes, matrix),
                  c.expected);
        // The dimensions are checked for singular cases too: one row per file to rebuild, one
        // column per source.
        EXPECT_EQ(matrix.rows, c.damaged.size());
        EXPECT_EQ(matrix.columns, c.files);
    }
}

TEST(CodingMatricesTest, OneFileFromVolumeOneIsTheSumOfEverythingElse) {
    const GaloisField field = byteField();
    Matrix matrix;
    ASSERT_EQ(buildRecoveryMatrix(field, flagsRebuilding(6, {4}), {1}, matrix),
              RecoveryMatrixResult::Solved);
    // Volume 1 uses exponent 0, so its coefficients are all 1 and it is the XOR of the six files.
    // The lost file is therefore the XOR of five intact files and that volume, six sources of
    // weight 1.
    EXPECT_EQ(matrix.entries, std::vector<std::uint32_t>(6, 1));
}

TEST(CodingMatricesTest, NothingToRebuildGivesAnEmptySolution) {
    const GaloisField field = byteField();
    for (const std::vector<std::uint8_t>& flags :
         {std::vector<std::uint8_t>{1, 1, 1}, std::vector<std::uint8_t>{}}) {
        // The matrix starts out filled, to show that an empty solution replaces the old contents
        // and does not merely leave them.
        Matrix matrix{2, 2, {1, 2, 3, 4}};
        EXPECT_EQ(buildRecoveryMatrix(field, flags, {}, matrix), RecoveryMatrixResult::Solved);
        EXPECT_EQ(matrix.rows, 0u);
        EXPECT_TRUE(matrix.entries.empty());
    }
}

TEST(CodingMatricesTest, MalformedInputIsRefusedBeforeAnythingIsBuilt) {
    const GaloisField field = byteField();
    struct Case {
        std::vector<std::uint8_t> flags;
        std::vector<std::uint32_t> volumes;
    };
    const Case cases[] = {
        {{1, 2, 0}, {1}},            // flag byte other than 0 or 1
        {{0, 1, 0}, {1}},            // fewer volumes than files to rebuild
        {{0, 1}, {1, 2}},            // more volumes than files to rebuild
        {std::vector<std::uint8_t>(256, 1), {}},  // file 256 has no coefficient base
    };
    for (const Case& c : cases) {
        // The 7 is a marker: a refusal has to leave the caller's matrix as it was.
        Matrix matrix{1, 1, {7}};
        EXPECT_EQ(buildRecoveryMatrix(field, c.flags, c.volumes, matrix),
                  RecoveryMatrixResult::InvalidFlag);
        EXPECT_EQ(matrix.entries, std::vector<std::uint32_t>{7});
    }
}

// Encodes random files with the Vandermonde rows, damages up to as many
// files as there are volumes, rebuilds them from a random choice of volumes
// and compares. A singular verdict is checked against an independent
// invertibility test of the chosen coefficients.
TEST(CodingMatricesTest, SeededRandomRoundTrip) {
    const char* fixedSeed = std::getenv("VORLAN_TEST_SEED");
    const std::uint32_t seed =
        fixedSeed != nullptr ? static_cast<std::uint32_t>(std::strtoul(fixedSeed, nullptr, 10))
                             : std::random_device{}();
    // The trace puts the seed into each failure message, so a failing random run can be repeated
    // exactly.
    SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with VORLAN_TEST_SEED)");
    std::mt19937 random(seed);
    auto uniform = [&](std::uint32_t low, std::uint32_t high) {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
    };
    const GaloisField field = byteField();

    int solved = 0;
    for (int round = 0; round < 200; ++round) {
        // The first 150 rounds stay at 12 files or fewer; the last 50 go up to 60, which makes
        // larger systems to solve.
        const std::uint32_t fileCount = uniform(1, round < 150 ? 12 : 60);
        const std::uint32_t volumeCount = uniform(1, fileCount);
        std::vector<std::vector<std::uint8_t>> files(fileCount);
        std::size_t largest = 0;
        for (auto& file : files) {
            // Lengths differ and may be 0. Volumes are as long as the largest file, and byteOf()
            // reads a shorter file as if padded with zeros.
            file.resize(uniform(0, 40));
            for (auto& byte : file) {
                byte = static_cast<std::uint8_t>(uniform(0, 255));
            }
            largest = std::max(largest, file.size());
        }
        auto byteOf = [](const std::vector<std::uint8_t>& data, std::size_t i) -> std::uint32_t {
            return i < data.size() ? data[i] : 0;
        };

        const Matrix vandermonde = buildVandermondeMatrix(field, fileCount, volumeCount);
        std::vector<std::vector<std::uint8_t>> volumes(volumeCount,
                                                       std::vector<std::uint8_t>(largest, 0));
        for (std::uint32_t v = 0; v < volumeCount; ++v) {
            for (std::uint32_t c = 0; c < fileCount; ++c) {
                for (std::size_t i = 0; i < largest; ++i) {
                    volumes[v][i] ^= static_cast<std::uint8_t>(
                        field.multiply(vandermonde.at(v, c), byteOf(files[c], i)));
                }
            }
        }

        std::vector<std::uint32_t> order(fileCount);
        std::iota(order.begin(), order.end(), 0u);
        std::shuffle(order.begin(), order.end(), random);
        // At most as many files are damaged as there are volumes, so the choice below can take
        // exactly one distinct volume per damaged file.
        const std::uint32_t damagedCount = uniform(1, volumeCount);
        std::vector<std::uint8_t> flags(fileCount, 1);
        for (std::uint32_t d = 0; d < damagedCount; ++d) {
            flags[order[d]] = 0;
        }
        std::vector<std::uint32_t> volumeOrder(volumeCount);
        // Volume numbers start at 1, while the shuffled file order above holds 0-based indexes.
        std::iota(volumeOrder.begin(), volumeOrder.end(), 1u);
        std::shuffle(volumeOrder.begin(), volumeOrder.end(), random);
        const std::vector<std::uint32_t> chosen(volumeOrder.begin(),
                                                volumeOrder.begin() + damagedCount);

        Matrix recovery;
        const RecoveryMatrixResult result = buildRecoveryMatrix(field, flags, chosen, recovery);
        std::vector<std::vector<std::uint32_t>> coefficients;
        for (std::uint32_t volume : chosen) {
            std::vector<std::uint32_t> row;
            for (std::uint32_t c = 0; c < fileCount; ++c) {
                // Intact files are known and move to the other side of the equations, so only the
                // damaged files' columns decide whether the system can be solved.
                if (flags[c] == 0) {
                    row.push_back(field.power(c + 1, volume - 1));
                }
            }
            coefficients.push_back(row);
        }
        const bool expectSolvable = invertible(field, coefficients);
        ASSERT_EQ(result == RecoveryMatrixResult::Solved, expectSolvable) << "round " << round;
        if (!expectSolvable) {
            // The comparison above would also accept InvalidFlag as "not solved"; this pins the
            // verdict down.
            ASSERT_EQ(result, RecoveryMatrixResult::Singular);
            continue;
        }
        ++solved;

        // The order must match the columns of the recovery matrix: intact files in ascending
        // order, then the volumes in the order they were chosen, not sorted. The pointers stay
        // valid because files and volumes no longer change.
        std::vector<const std::vector<std::uint8_t>*> sources;
        for (std::uint32_t c = 0; c < fileCount; ++c) {
            if (flags[c] == 1) {
                sources.push_back(&files[c]);
            }
        }
        for (std::uint32_t volume : chosen) {
            sources.push_back(&volumes[volume - 1]);
        }
        // Row t of the recovery matrix belongs to the t-th damaged file, so t advances only past
        // damaged ones. With flags {1, 0, 1, 0}, index 1 uses row 0 and index 3 uses row 1.
        std::uint32_t t = 0;
        for (std::uint32_t c = 0; c < fileCount; ++c) {
            if (flags[c] != 0) {
                continue;
            }
            std::vector<std::uint8_t> rebuilt(files[c].size(), 0);
            for (std::size_t s = 0; s < sources.size(); ++s) {
                for (std::size_t i = 0; i < rebuilt.size(); ++i) {
                    rebuilt[i] ^= static_cast<std::uint8_t>(
                        field.multiply(recovery.at(t, static_cast<std::uint32_t>(s)),
                                       byteOf(*sources[s], i)));
                }
            }
            ASSERT_EQ(rebuilt, files[c]) << "round " << round << " file " << c;
            ++t;
        }
    }
    // Without this floor the test could pass with nearly all rounds singular and hardly anything
    // rebuilt.
    EXPECT_GT(solved, 100);
}

} // namespace
} // namespace vorlan
