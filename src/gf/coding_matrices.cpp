// SPDX-License-Identifier: MIT
#include "gf/coding_matrices.h"

#include <stdexcept>

namespace vorlan {

namespace {

std::uint32_t fieldMax(const GaloisField& field) { return (1u << field.bitDepth()) - 1; }

} // namespace

Matrix buildVandermondeMatrix(const GaloisField& field, std::uint32_t columns, std::uint32_t rows) {
    // Column c uses the element c + 1, which must exist in the field.
    if (columns > fieldMax(field)) {
        throw std::invalid_argument("more Vandermonde columns than field elements");
    }
    Matrix matrix;
    matrix.rows = rows;
    matrix.columns = columns;
    matrix.entries.resize(static_cast<std::size_t>(rows) * columns);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            matrix.entries[static_cast<std::size_t>(r) * columns + c] = field.power(c + 1, r);
        }
    }
    return matrix;
}

// Row k of the work matrix is the equation of the k-th chosen volume: the
// files to rebuild, weighted by their coefficients (left half), equal the
// volume (identity block, last m columns) plus the valid files weighted by
// theirs (block N .. N+p-1); addition and subtraction coincide. Gauss-Jordan
// elimination without row exchanges turns the left half into a permutation;
// the pivot column of row k says which file to rebuild the row solves. A row
// that finds no pivot divides by zero, which yields 0, becomes a zero row and
// leaves a zero row in the result: that is how singularity shows.
RecoveryMatrixResult buildRecoveryMatrix(const GaloisField& field,
                                         const std::vector<std::uint8_t>& presenceFlags,
                                         const std::vector<std::uint32_t>& volumeNumbers,
                                         Matrix& matrix) {
    std::uint32_t p = 0;
    std::uint32_t m = 0;
    for (std::uint8_t flag : presenceFlags) {
        if (flag == 1) {
            ++p;
        } else if (flag == 0) {
            ++m;
        } else {
            return RecoveryMatrixResult::InvalidFlag;
        }
    }
    const std::uint32_t n = p + m;
    // A volume list that does not match the files to rebuild, or files whose
    // coefficient base (index + 1) is not a field element, cannot describe a
    // system; they are refused like a bad flag, before anything is built.
    if (volumeNumbers.size() != m || n > fieldMax(field)) {
        return RecoveryMatrixResult::InvalidFlag;
    }

    const std::size_t width = 2 * static_cast<std::size_t>(n);
    std::vector<std::uint32_t> work(static_cast<std::size_t>(m) * width, 0);
    auto row = [&](std::uint32_t k) { return work.data() + k * width; };

    for (std::uint32_t k = 0; k < m; ++k) {
        const std::uint32_t exponent = volumeNumbers[k] - 1;
        std::uint32_t* entries = row(k);
        std::uint32_t validColumn = n;
        std::uint32_t rebuildIndex = 0;
        for (std::uint32_t j = 0; j < n; ++j) {
            const std::uint32_t coefficient = field.power(j + 1, exponent);
            if (presenceFlags[j] == 1) {
                entries[j] = 0;
                entries[validColumn++] = coefficient;
            } else {
                entries[j] = coefficient;
                entries[n + p + rebuildIndex] = (rebuildIndex == k) ? 1 : 0;
                ++rebuildIndex;
            }
        }
    }

    std::vector<std::uint32_t> which(m, 0);
    for (std::uint32_t k = 0; k < m; ++k) {
        std::uint32_t* pivotRow = row(k);
        std::uint32_t q = 0;
        for (std::uint32_t column = 0; column < n; ++column) {
            if (pivotRow[column] != 0) {
                q = column;
                break;
            }
        }
        std::uint32_t target = 0;
        for (std::uint32_t j = 0; j < q; ++j) {
            if (presenceFlags[j] == 0) {
                ++target;
            }
        }
        which[k] = target;

        const std::uint32_t e = pivotRow[q];
        for (std::size_t column = 0; column < width; ++column) {
            pivotRow[column] = field.divide(pivotRow[column], e);
        }
        for (std::uint32_t i = 0; i < m; ++i) {
            if (i == k) {
                continue;
            }
            std::uint32_t* other = row(i);
            const std::uint32_t f = other[q];
            for (std::size_t column = 0; column < width; ++column) {
                other[column] = field.subtract(other[column], field.multiply(pivotRow[column], f));
            }
        }
    }

    matrix.rows = m;
    matrix.columns = n;
    matrix.entries.assign(static_cast<std::size_t>(m) * n, 0);
    for (std::uint32_t k = 0; k < m; ++k) {
        const std::uint32_t* solved = row(k) + n;
        std::uint32_t* target = matrix.entries.data() + static_cast<std::size_t>(which[k]) * n;
        for (std::uint32_t column = 0; column < n; ++column) {
            target[column] = solved[column];
        }
    }

    for (std::uint32_t t = 0; t < m; ++t) {
        const std::uint32_t* entries = matrix.entries.data() + static_cast<std::size_t>(t) * n;
        bool allZero = true;
        for (std::uint32_t column = 0; column < n && allZero; ++column) {
            allZero = entries[column] == 0;
        }
        if (allZero) {
            return RecoveryMatrixResult::Singular;
        }
    }
    return RecoveryMatrixResult::Solved;
}

} // namespace vorlan
