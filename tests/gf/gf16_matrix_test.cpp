// SPDX-License-Identifier: MIT
#include "gf/gf16_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "gf/gf16_field.h"
#include "gf/gf16_kernel.h"

namespace vorlan {
namespace {

using Slice = std::vector<std::uint8_t>;

// The portable kernel makes the recovery slices in encode(), while decode() runs on the active
// kernel, so a round trip compares two implementations wherever they differ. The tests draw random
// inputs, encode them, have solvePar2System pick equations for the missing slices, and check that
// decode() gives back the dropped bytes; others cover dependent equations, cancelling, work limits
// and refused arguments.
const Gf16Kernel& portable() { return *availableGf16Kernels().front(); }

// Recovery slices as the format defines them, word by word with the
// portable kernel: sum over inputs of constant_i^exponent * input_i.
std::vector<Slice> encode(const std::vector<Slice>& inputs,
                          const std::vector<std::uint32_t>& exponents) {
    const std::vector<std::uint16_t> constants = par2InputConstants(inputs.size());
    std::vector<Slice> recovery;
    for (std::uint32_t exponent : exponents) {
        // Zero is the neutral start for the XOR sum. There must be at least one input, and all
        // must be as long as the first.
        Slice slice(inputs.front().size(), 0);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            portable().mulAdd(slice.data(), inputs[i].data(), slice.size(),
                              par2EncodingCoefficient(constants[i], exponent));
        }
        recovery.push_back(std::move(slice));
    }
    return recovery;
}

// The missing slices from the solution, as a repair forms them: each slot's
// syndrome (its recovery slice plus the present inputs times their
// coefficients), then the syndromes times the solution's columns.
std::vector<Slice> decode(const Par2Solution& solution, const std::vector<Slice>& inputs,
                          const std::vector<std::uint32_t>& missing, const std::vector<std::uint32_t>& exponents,
                          const std::vector<Slice>& recovery) {
    const std::size_t m = missing.size();
    const std::vector<std::uint16_t> constants = par2InputConstants(inputs.size());
    std::vector<Slice> rebuilt(m, Slice(inputs.front().size(), 0));
    std::vector<std::uint8_t*> outputs;
    // These pointers lead into the slices' own buffers, so no slice may be resized or replaced
    // until the last mulAddMulti has run.
    for (Slice& slice : rebuilt) outputs.push_back(slice.data());
    std::vector<bool> isMissing(inputs.size(), false);
    for (std::uint32_t index : missing) isMissing[index] = true;
    for (std::size_t j = 0; j < m; ++j) {
        // chosen holds positions in the offered list, not exponents. With exponents {3, 3, 8} and
        // chosen position 2, the slice is recovery[2] and its exponent is 8.
        const std::size_t offered = solution.chosen[j];
        Slice syndrome = recovery[offered];
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (isMissing[i]) continue;
            // Adding is its own inverse here, so adding a present input's share a second time
            // cancels it and leaves only the missing inputs' shares in the syndrome.
            activeGf16Kernel().mulAdd(syndrome.data(), inputs[i].data(), syndrome.size(),
                                      par2EncodingCoefficient(constants[i], exponents[offered]));
        }
        // Column j holds m coefficients, one for each missing slice in the order of missing. Each
        // pass adds syndrome j's part to all rebuilt slices, so they are complete only after the
        // last pass.
        activeGf16Kernel().mulAddMulti(outputs.data(), solution.column(j), m, syndrome.data(), syndrome.size());
    }
    return rebuilt;
}

Slice randomSlice(std::mt19937& random, std::size_t bytes) {
    Slice slice(bytes);
    for (auto& byte : slice) byte = static_cast<std::uint8_t>(random());
    return slice;
}

// Two inputs whose constants have equal cubes: every equation whose exponent
// is a multiple of 3 weighs them alike, so no choice of such equations can
// tell them apart.
std::pair<std::uint32_t, std::uint32_t> inputsAlikeForMultiplesOf3() {
    const std::vector<std::uint16_t> constants = par2InputConstants(kPar2MaxInputSlices);
    // The field's 65535 nonzero elements form a group of order 3 * 21845, so cubing sends three
    // different elements to each cube, and different constants can have equal cubes.
    for (std::uint32_t j = 1; j < constants.size(); ++j) {
        if (gf16Power(constants[j], 3) == gf16Power(constants[0], 3)) return {0, j};
    }
    ADD_FAILURE() << "no two constants with equal cubes";
    return {0, 1};
}

TEST(Gf16MatrixTest, EncodingCoefficientIsTheConstantToTheExponent) {
    EXPECT_EQ(par2EncodingCoefficient(2, 0), 1);
    EXPECT_EQ(par2EncodingCoefficient(2, 16), 4107);  // x^16 = 0x100B
    EXPECT_EQ(par2EncodingCoefficient(4107, 3), gf16Multiply(4107, gf16Multiply(4107, 4107)));
}

TEST(Gf16MatrixTest, RebuildsDroppedSlicesFromRandomRecoverySlices) {
    struct Shape {
        // sliceBytes has to be even: an odd last byte loses the high byte of its product in the
        // recovery slice, and the missing byte could not be rebuilt from what is left.
        std::size_t inputs, missing, offered, sliceBytes;
        std::uint32_t maxExponent;
    };
    // 600 missing: rows wide enough to be shared with the helper thread.
    const Shape shapes[] = {{1, 1, 1, 64, 4},       {2, 2, 2, 6, 3},     {10, 3, 5, 130, 40},
                            {40, 10, 10, 512, 100}, {200, 20, 30, 68, 65534}, {7, 7, 7, 100, 10},
                            {300, 1, 1, 20, 2},     {700, 600, 600, 8, 65534}};
    for (unsigned seed = 1; seed <= 3; ++seed) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " inputs " << shape.inputs);
            std::mt19937 random(seed * 1000 + static_cast<unsigned>(shape.inputs));
            std::vector<Slice> inputs;
            for (std::size_t i = 0; i < shape.inputs; ++i) inputs.push_back(randomSlice(random, shape.sliceBytes));
            std::vector<std::uint32_t> order(shape.inputs);
            std::iota(order.begin(), order.end(), 0u);
            std::shuffle(order.begin(), order.end(), random);
            const std::vector<std::uint32_t> missing(order.begin(), order.begin() + shape.missing);
            std::vector<std::uint32_t> exponents;
            // Ends only if maxExponent + 1 is at least offered. Duplicates are refused here, and
            // as no shape goes above 65534, no two exponents are equal modulo 65535 either.
            while (exponents.size() < shape.offered) {
                const auto e = static_cast<std::uint32_t>(random() % (shape.maxExponent + 1));
                if (std::find(exponents.begin(), exponents.end(), e) == exponents.end()) exponents.push_back(e);
            }
            const std::vector<Slice> recovery = encode(inputs, exponents);

            Par2Solution solution;
            ASSERT_EQ(solvePar2System(shape.inputs, missing, exponents, solution), Par2SolveResult::Solved);
            ASSERT_EQ(solution.missingCount, shape.missing);
            const std::vector<Slice> rebuilt = decode(solution, inputs, missing, exponents, recovery);
            for (std::size_t k = 0; k < missing.size(); ++k) {
                ASSERT_EQ(rebuilt[k], inputs[missing[k]]) << "missing slice " << missing[k];
            }
        }
    }
}

// The first equations offered are dependent (an exponent again, or again
// modulo 65535, or two inputs alike): the solve drops them and takes later
// ones, each offered equation looked at once.
TEST(Gf16MatrixTest, ASingularPrefixIsSolvedWithLaterEquations) {
    const auto [a, b] = inputsAlikeForMultiplesOf3();
    struct Case {
        const char* what;
        std::size_t inputs;
        std::vector<std::uint32_t> missing;
        std::vector<std::uint32_t> exponents;
        std::vector<std::size_t> chosen;  // as a set
    };
    // Of exponents 3, 3, 8 the second 3 adds nothing, so positions 0 and 2 remain. In the last
    // case a and b weigh alike in 0, 3, 6, 9 and 12, which yield only two independent equations
    // for three unknowns; exponent 1, at position 5, separates them, and 15 is not needed.
    const std::vector<Case> cases = {
        {"an exponent twice", 10, {1, 4}, {3, 3, 8}, {0, 2}},
        {"equal modulo 65535", 10, {1, 4}, {7, 7 + 65535, 7 + 2 * 65535, 9}, {0, 3}},
        {"inputs alike for multiples of 3", b + 1, {a, b, 5}, {0, 3, 6, 9, 12, 1, 15}, {0, 1, 5}},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Slice> inputs;
        for (std::size_t i = 0; i < c.inputs; ++i) inputs.push_back(randomSlice(random, 10));
        Par2Solution solution;
        ASSERT_EQ(solvePar2System(c.inputs, c.missing, c.exponents, solution), Par2SolveResult::Solved);
        // Sorted as a copy, because decode() pairs solution.chosen[j] with column j and needs the
        // original order.
        std::vector<std::size_t> chosen = solution.chosen;
        std::sort(chosen.begin(), chosen.end());
        EXPECT_EQ(chosen, c.chosen);
        const std::vector<Slice> rebuilt = decode(solution, inputs, c.missing, c.exponents, encode(inputs, c.exponents));
        for (std::size_t k = 0; k < c.missing.size(); ++k) EXPECT_EQ(rebuilt[k], inputs[c.missing[k]]);
    }
}

TEST(Gf16MatrixTest, NoIndependentChoiceIsSingularAfterOneLookAtEachEquation) {
    const auto [a, b] = inputsAlikeForMultiplesOf3();
    std::vector<std::uint32_t> multiplesOf3;
    // Exponents 0, 3, ... 59997 make 20000 distinct equations, yet a and b only ever enter them as
    // their sum, so the rank stays at least one short.
    for (std::uint32_t e = 0; e < 60000; e += 3) multiplesOf3.push_back(e);
    struct Case {
        const char* what;
        std::vector<std::uint32_t> missing;
        std::vector<std::uint32_t> exponents;
    };
    const std::vector<Case> cases = {
        {"two inputs alike for 20000 equations", {a, b}, multiplesOf3},
        {"and 40 others missing beside them", {}, multiplesOf3},
        {"one equation short", {1, 2, 3}, {4, 4 + 65535, 5}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        // An empty list stands for a, b and inputs 100 to 139: 42 unknowns, of which these
        // equations can tell at most 41 apart. The loop copies each case so that it can be filled
        // in.
        if (c.missing.empty()) {
            c.missing = {a, b};
            for (std::uint32_t i = 100; i < 140; ++i) c.missing.push_back(i);
        }
        std::size_t reports = 0;
        Par2Solution solution;
        EXPECT_EQ(solvePar2System(b + 1, c.missing, c.exponents, solution, [&](double share) {
                      EXPECT_GE(share, 0.0);
                      EXPECT_LE(share, 1.0);
                      ++reports;
                      return true;
                  }),
                  Par2SolveResult::Singular);
        EXPECT_GE(reports, c.missing.size());
        EXPECT_EQ(solution.missingCount, 0u);  // untouched
    }
}

TEST(Gf16MatrixTest, StopsWhenAskedOrBeyondTheWorkAllowed) {
    std::vector<std::uint32_t> missing(300);
    std::iota(missing.begin(), missing.end(), 0u);
    std::vector<std::uint32_t> exponents(missing.begin(), missing.end());
    Par2Solution solution;
    int reports = 0;
    // The callback returns true four times and false on the fifth call; the count of exactly 5
    // then shows that it is not called again after saying stop.
    EXPECT_EQ(solvePar2System(1000, missing, exponents, solution, [&](double) { return ++reports < 5; }),
              Par2SolveResult::Cancelled);
    EXPECT_EQ(reports, 5);
    EXPECT_EQ(solvePar2System(1000, missing, exponents, solution, {}, par2SolveWork(300) - 1),
              Par2SolveResult::Singular);
    // Dependent equations spend work too: a limit leaves no room for them.
    exponents.insert(exponents.begin() + 5, 5 + 65535);
    // The inserted 65540 stands ahead of 5 and equals it modulo 65535, so one of the two is
    // dependent. Working through it exceeds a limit sized for 300 useful equations, while twice
    // that limit is enough.
    EXPECT_EQ(solvePar2System(1000, missing, exponents, solution, {}, par2SolveWork(300)),
              Par2SolveResult::Singular);
    EXPECT_EQ(solvePar2System(1000, missing, exponents, solution, {}, 2 * par2SolveWork(300)),
              Par2SolveResult::Solved);
}

TEST(Gf16MatrixTest, NothingMissingIsAnEmptySolution) {
    Par2Solution solution;
    ASSERT_EQ(solvePar2System(5, {}, {}, solution), Par2SolveResult::Solved);
    EXPECT_EQ(solution.missingCount, 0u);
    EXPECT_TRUE(solution.chosen.empty());
}

TEST(Gf16MatrixTest, RefusesArgumentsThatFormNoSystem) {
    Par2Solution solution;
    // Each call breaks one rule: index 4 with inputs 0 to 3, a missing index named twice, fewer
    // equations than missing slices, too many inputs. Too few equations is Invalid, while enough
    // equations with too few independent among them is Singular.
    EXPECT_EQ(solvePar2System(4, {4}, {0}, solution), Par2SolveResult::Invalid);
    EXPECT_EQ(solvePar2System(4, {2, 2}, {0, 1}, solution), Par2SolveResult::Invalid);
    EXPECT_EQ(solvePar2System(4, {1, 2}, {0}, solution), Par2SolveResult::Invalid);
    EXPECT_EQ(solvePar2System(kPar2MaxInputSlices + 1, {0}, {0}, solution), Par2SolveResult::Invalid);
}

} // namespace
} // namespace vorlan
