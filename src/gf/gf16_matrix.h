// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace vorlan {

// The Reed-Solomon code of PAR 2.0 recovery data over GF(2^16). Input slice i
// has the constant c_i = par2InputConstants(n)[i]; the recovery slice of
// exponent e is the sum over all inputs of c_i^e * input[i], word by word.

// The coefficient input slice `inputConstant` is multiplied by in the
// recovery slice of `exponent`: inputConstant^exponent.
std::uint16_t par2EncodingCoefficient(std::uint16_t inputConstant, std::uint32_t exponent);

// Rebuilding m missing input slices takes m recovery slices whose equations
// are independent. For the recovery slice of exponent e chosen into slot j,
//   syndrome[j] = recovery slice + sum over present inputs i of c_i^e * input[i]
// is the sum over the missing k of c_{missing k}^e * missing[k]; the solution
// inverts that m x m system, so that
//   missing[k] = sum over slots j of column(j)[k] * syndrome[j].
// A column holds one slot's coefficients for all m missing slices: the
// `coefficients` argument of Gf16Kernel::mulAddMulti with the m rebuilt
// slices as outputs. The n x m coefficients of the present inputs are never
// stored: the caller forms each syndrome from c_i^e as it streams the inputs.
enum class Par2SolveResult {
    Solved,
    // The recovery slices offered cannot rebuild these inputs (too few
    // independent equations), or finding out would pass the work limit.
    Singular,
    // The progress function asked to stop.
    Cancelled,
    // Arguments that cannot form a system: more than 32768 inputs, a missing
    // index out of range or given twice, or fewer exponents than missing slices.
    Invalid,
};

struct Par2Solution {
    std::size_t missingCount = 0;  // m
    // The offered exponent (an index into recoveryExponents) of each slot.
    std::vector<std::size_t> chosen;
    const std::uint16_t* column(std::size_t slot) const { return words_.data() + slot * stride_; }
    std::uint16_t coefficient(std::size_t slot, std::size_t k) const { return column(slot)[k]; }

private:
    friend class Par2Eliminator;
    std::vector<std::uint16_t> words_;  // the elimination's own rows, reused
    std::size_t stride_ = 0;
};

// Told the share of the solve's work done (0..1); false stops it.
using Par2SolveProgress = std::function<bool(double share)>;

// The memory the solve holds for m missing slices: one m x 2m matrix of
// 16-bit words (the m equations beside the record of how each was formed).
std::uint64_t par2SolveBytes(std::uint64_t missing);
// The multiply-adds (16-bit words) of one elimination of m equations, the
// work of a solve with no dependent equation among the first m offered; each
// dependent one costs about 2m * m more.
std::uint64_t par2SolveWork(std::uint64_t missing);

// Chooses recovery slices in one elimination and inverts their system.
// Equations are taken in the order the exponents are offered, the first m
// at once; one found dependent on those before it is dropped and the next
// offered takes its slot, reduced by the equations already eliminated, so
// no offered slice is ever tried twice. Row operations run on the active
// GF(2^16) kernel, shared between the calling thread and a helper. Gives
// Singular once the offered exponents run out, or once `workLimit`
// multiply-adds would be passed (a limit below par2SolveWork(m) refuses
// at once). `progress` is called from the calling thread, at least once per
// eliminated column. `solution` is filled only on Solved.
Par2SolveResult solvePar2System(std::size_t inputCount, const std::vector<std::uint32_t>& missingInputs,
                                const std::vector<std::uint32_t>& recoveryExponents, Par2Solution& solution,
                                const Par2SolveProgress& progress = {},
                                std::uint64_t workLimit = std::numeric_limits<std::uint64_t>::max());

} // namespace vorlan
