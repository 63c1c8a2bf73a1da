// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlan {

// The Reed-Solomon code of PAR 2.0 recovery data over GF(2^16). Input slice i
// has the constant c_i = par2InputConstants(n)[i]; the recovery slice of
// exponent e is the sum over all inputs of c_i^e * input[i], word by word.

// The coefficient input slice `inputConstant` is multiplied by in the
// recovery slice of `exponent`: inputConstant^exponent.
std::uint16_t par2EncodingCoefficient(std::uint16_t inputConstant, std::uint32_t exponent);

// Rebuilds m missing input slices from the n - m present ones and m recovery
// slices:
//   missing[k] = sum over inputs i of input(i, k) * input[i]
//              + sum over j < m of recovery(j, k) * recovery slice j,
// where input(i, k) is 0 for every missing i. The coefficients are kept by
// column, so that one slice's coefficients for all m missing slices are
// adjacent: the `coefficients` argument of Gf16Kernel::mulAddMulti with the
// m rebuilt slices as outputs.
enum class Par2DecodingResult {
    Solved,
    // These recovery slices cannot rebuild these inputs (two exponents equal
    // modulo 65535, or a singular system): try other recovery slices.
    Singular,
    // Arguments that cannot form a system: more than 32768 inputs, a missing
    // index out of range or given twice, or not one exponent per missing slice.
    Invalid,
};

struct Par2DecodingMatrix {
    std::size_t inputCount = 0;    // n
    std::size_t missingCount = 0;  // m
    std::vector<std::uint16_t> inputColumns;     // n columns of m
    std::vector<std::uint16_t> recoveryColumns;  // m columns of m

    // The m coefficients of input slice i (all zero for a missing one).
    const std::uint16_t* inputColumn(std::size_t i) const {
        return inputColumns.data() + i * missingCount;
    }
    // The m coefficients of the j-th chosen recovery slice.
    const std::uint16_t* recoveryColumn(std::size_t j) const {
        return recoveryColumns.data() + j * missingCount;
    }
    std::uint16_t input(std::size_t i, std::size_t k) const { return inputColumn(i)[k]; }
    std::uint16_t recovery(std::size_t j, std::size_t k) const { return recoveryColumn(j)[k]; }
};

// Gauss-Jordan elimination with row exchanges over the m x m system of the
// missing inputs' constants raised to the chosen exponents. `missingInputs`
// are input indices (0-based, in the order the rebuilt slices are wanted);
// `recoveryExponents` the exponents of the chosen recovery slices. `matrix`
// is filled only on Solved. Costs about m^2 (n + 2m) multiply-adds, done with
// the active GF(2^16) kernel.
Par2DecodingResult buildPar2DecodingMatrix(std::size_t inputCount,
                                           const std::vector<std::uint32_t>& missingInputs,
                                           const std::vector<std::uint32_t>& recoveryExponents,
                                           Par2DecodingMatrix& matrix);

} // namespace vorlan
