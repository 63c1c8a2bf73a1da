// SPDX-License-Identifier: MIT
#include "gf/gf16_matrix.h"

#include <bit>
#include <utility>

#include "gf/gf16_field.h"
#include "gf/gf16_kernel.h"

namespace vorlan {

namespace {

bool validArguments(std::size_t inputCount, const std::vector<std::uint32_t>& missingInputs,
                    const std::vector<std::uint32_t>& recoveryExponents) {
    if (inputCount > kPar2MaxInputSlices || missingInputs.size() != recoveryExponents.size()) {
        return false;
    }
    std::vector<bool> seen(inputCount, false);
    for (std::uint32_t index : missingInputs) {
        if (index >= inputCount || seen[index]) {
            return false;
        }
        seen[index] = true;
    }
    return true;
}

// Rows of 16-bit words in one buffer; the elimination adds multiples of the
// pivot row to every other row with the block kernel, whose regions are
// little-endian words (on other hosts a word-by-word loop does the same).
class RowSet {
public:
    RowSet(std::size_t rows, std::size_t width)
        : width_(width), words_(rows * width, 0), order_(rows) {
        for (std::size_t r = 0; r < rows; ++r) {
            order_[r] = r;
        }
    }
    std::uint16_t* row(std::size_t r) { return words_.data() + order_[r] * width_; }
    void swap(std::size_t a, std::size_t b) { std::swap(order_[a], order_[b]); }

    void scale(std::size_t r, std::size_t from, std::uint16_t factor) {
        std::uint16_t* words = row(r);
        for (std::size_t c = from; c < width_; ++c) {
            words[c] = gf16Multiply(words[c], factor);
        }
    }

    // row(targets[t]) += factors[t] * row(source), columns from `from` on.
    void addMultiples(std::size_t source, const std::vector<std::size_t>& targets,
                      const std::vector<std::uint16_t>& factors, std::size_t from) {
        const std::uint16_t* in = row(source) + from;
        const std::size_t count = width_ - from;
        if constexpr (std::endian::native == std::endian::little) {
            std::vector<std::uint8_t*> outputs;
            outputs.reserve(targets.size());
            for (std::size_t t : targets) {
                outputs.push_back(reinterpret_cast<std::uint8_t*>(row(t) + from));
            }
            activeGf16Kernel().mulAddMulti(outputs.data(), factors.data(), outputs.size(),
                                           reinterpret_cast<const std::uint8_t*>(in),
                                           count * 2);
        } else {
            for (std::size_t t = 0; t < targets.size(); ++t) {
                std::uint16_t* out = row(targets[t]) + from;
                for (std::size_t c = 0; c < count; ++c) {
                    out[c] ^= gf16Multiply(in[c], factors[t]);
                }
            }
        }
    }

private:
    std::size_t width_;
    std::vector<std::uint16_t> words_;
    std::vector<std::size_t> order_;
};

} // namespace

std::uint16_t par2EncodingCoefficient(std::uint16_t inputConstant, std::uint32_t exponent) {
    return gf16Power(inputConstant, exponent);
}

Par2DecodingResult buildPar2DecodingMatrix(std::size_t inputCount,
                                           const std::vector<std::uint32_t>& missingInputs,
                                           const std::vector<std::uint32_t>& recoveryExponents,
                                           Par2DecodingMatrix& matrix) {
    if (!validArguments(inputCount, missingInputs, recoveryExponents)) {
        return Par2DecodingResult::Invalid;
    }
    const std::size_t n = inputCount;
    const std::size_t m = missingInputs.size();
    const std::vector<std::uint16_t> constants = par2InputConstants(n);
    std::vector<bool> missing(n, false);
    for (std::uint32_t index : missingInputs) {
        missing[index] = true;
    }

    // Recovery slice j gives one equation:
    //   sum_k c_{missing k}^e_j * missing[k]
    //     = recovery[j] + sum_{present i} c_i^e_j * input[i].
    // Row j holds [the m left coefficients | the n input coefficients (zero
    // where missing) | the unit vector of recovery j]; reducing the left part
    // to the identity leaves row k as the recipe for missing slice k.
    const std::size_t width = m + n + m;
    RowSet rows(m, width);
    for (std::size_t j = 0; j < m; ++j) {
        std::uint16_t* row = rows.row(j);
        for (std::size_t k = 0; k < m; ++k) {
            row[k] = gf16Power(constants[missingInputs[k]], recoveryExponents[j]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            row[m + i] = missing[i] ? 0 : gf16Power(constants[i], recoveryExponents[j]);
        }
        row[m + n + j] = 1;
    }

    std::vector<std::size_t> targets;
    std::vector<std::uint16_t> factors;
    for (std::size_t column = 0; column < m; ++column) {
        std::size_t pivot = column;
        while (pivot < m && rows.row(pivot)[column] == 0) {
            ++pivot;
        }
        if (pivot == m) {
            return Par2DecodingResult::Singular;
        }
        rows.swap(pivot, column);
        rows.scale(column, column, gf16Inverse(rows.row(column)[column]));
        targets.clear();
        factors.clear();
        for (std::size_t r = 0; r < m; ++r) {
            const std::uint16_t factor = rows.row(r)[column];
            if (r != column && factor != 0) {
                targets.push_back(r);
                factors.push_back(factor);
            }
        }
        rows.addMultiples(column, targets, factors, column);
    }

    matrix.inputCount = n;
    matrix.missingCount = m;
    matrix.inputColumns.assign(n * m, 0);
    matrix.recoveryColumns.assign(m * m, 0);
    for (std::size_t k = 0; k < m; ++k) {
        const std::uint16_t* row = rows.row(k);
        for (std::size_t i = 0; i < n; ++i) {
            matrix.inputColumns[i * m + k] = row[m + i];
        }
        for (std::size_t j = 0; j < m; ++j) {
            matrix.recoveryColumns[j * m + k] = row[m + n + j];
        }
    }
    return Par2DecodingResult::Solved;
}

} // namespace vorlan
