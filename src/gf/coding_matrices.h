// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "gf/galois_field.h"

namespace vorlan {

// Row-major matrices of field elements.
struct Matrix {
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::vector<std::uint32_t> entries;
    std::uint32_t at(std::uint32_t row, std::uint32_t column) const {
        return entries[static_cast<std::size_t>(row) * columns + column];
    }
};

// rows x columns, entry [r][c] = (c + 1)^r: row r belongs to volume r + 1,
// column c to the (c + 1)-th recoverable data file. Throws
// std::invalid_argument when columns reach 2^w (c + 1 would not be a
// field element); callers keep files plus volumes below 2^w anyway.
Matrix buildVandermondeMatrix(const GaloisField& field, std::uint32_t columns, std::uint32_t rows);

enum class RecoveryMatrixResult { Solved, InvalidFlag, Singular };

// Gauss-Jordan elimination without row exchanges. presenceFlags: one byte
// per recoverable file (1 valid, 0 to rebuild); volumeNumbers: one 1-based
// volume per file to rebuild, in reading order. On Solved, `matrix` is m x N:
// row t rebuilds the t-th file to rebuild from the p valid files (columns
// 0..p-1) then the volumes (columns p..p+m-1). Singular: `matrix` holds the
// failed attempt, which no one reads. InvalidFlag: a flag byte other than 0
// or 1, or inputs that cannot form a system (volumeNumbers.size() != m, or
// 2^w files or more); `matrix` is left unchanged.
RecoveryMatrixResult buildRecoveryMatrix(const GaloisField& field,
                                         const std::vector<std::uint8_t>& presenceFlags,
                                         const std::vector<std::uint32_t>& volumeNumbers,
                                         Matrix& matrix);

} // namespace vorlan
