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

const Gf16Kernel& portable() { return *availableGf16Kernels().front(); }

// Recovery slices as the format defines them, word by word with the
// portable kernel: sum over inputs of constant_i^exponent * input_i.
std::vector<Slice> encode(const std::vector<Slice>& inputs,
                          const std::vector<std::uint32_t>& exponents) {
    const std::vector<std::uint16_t> constants = par2InputConstants(inputs.size());
    std::vector<Slice> recovery;
    for (std::uint32_t exponent : exponents) {
        Slice slice(inputs.front().size(), 0);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            portable().mulAdd(slice.data(), inputs[i].data(), slice.size(),
                              par2EncodingCoefficient(constants[i], exponent));
        }
        recovery.push_back(std::move(slice));
    }
    return recovery;
}

std::vector<Slice> decode(const Par2DecodingMatrix& matrix, const std::vector<Slice>& inputs,
                          const std::vector<std::uint32_t>& missing,
                          const std::vector<Slice>& recovery) {
    const std::size_t m = missing.size();
    std::vector<Slice> rebuilt(m, Slice(inputs.front().size(), 0));
    std::vector<std::uint8_t*> outputs;
    for (Slice& slice : rebuilt) {
        outputs.push_back(slice.data());
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (std::find(missing.begin(), missing.end(), i) == missing.end()) {
            activeGf16Kernel().mulAddMulti(outputs.data(), matrix.inputColumn(i), m,
                                           inputs[i].data(), inputs[i].size());
        }
    }
    for (std::size_t j = 0; j < m; ++j) {
        activeGf16Kernel().mulAddMulti(outputs.data(), matrix.recoveryColumn(j), m,
                                       recovery[j].data(), recovery[j].size());
    }
    return rebuilt;
}

TEST(Gf16MatrixTest, EncodingCoefficientIsTheConstantToTheExponent) {
    EXPECT_EQ(par2EncodingCoefficient(2, 0), 1);
    EXPECT_EQ(par2EncodingCoefficient(2, 16), 4107);  // x^16 = 0x100B
    EXPECT_EQ(par2EncodingCoefficient(4107, 3), gf16Multiply(4107, gf16Multiply(4107, 4107)));
}

TEST(Gf16MatrixTest, RebuildsDroppedSlicesFromRandomRecoverySlices) {
    struct Shape {
        std::size_t inputs, missing, sliceBytes;
        std::uint32_t maxExponent;
    };
    const Shape shapes[] = {{1, 1, 64, 4},     {2, 2, 6, 3},      {10, 3, 130, 40},
                            {40, 10, 512, 100}, {200, 20, 68, 65534}, {7, 7, 100, 10},
                            {300, 1, 20, 2}};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        for (const Shape& shape : shapes) {
            std::mt19937 random(seed * 1000 + static_cast<unsigned>(shape.inputs));
            std::vector<Slice> inputs(shape.inputs, Slice(shape.sliceBytes));
            for (Slice& slice : inputs) {
                for (auto& byte : slice) {
                    byte = static_cast<std::uint8_t>(random());
                }
            }
            std::vector<std::uint32_t> order(shape.inputs);
            std::iota(order.begin(), order.end(), 0u);
            std::shuffle(order.begin(), order.end(), random);
            const std::vector<std::uint32_t> missing(order.begin(),
                                                     order.begin() + shape.missing);
            std::vector<std::uint32_t> exponents;
            while (exponents.size() < shape.missing) {
                const auto e = static_cast<std::uint32_t>(random() % (shape.maxExponent + 1));
                if (std::find(exponents.begin(), exponents.end(), e) == exponents.end()) {
                    exponents.push_back(e);
                }
            }
            const std::vector<Slice> recovery = encode(inputs, exponents);

            Par2DecodingMatrix matrix;
            ASSERT_EQ(buildPar2DecodingMatrix(shape.inputs, missing, exponents, matrix),
                      Par2DecodingResult::Solved)
                << "seed " << seed << " inputs " << shape.inputs;
            const std::vector<Slice> rebuilt = decode(matrix, inputs, missing, recovery);
            for (std::size_t k = 0; k < missing.size(); ++k) {
                ASSERT_EQ(rebuilt[k], inputs[missing[k]])
                    << "seed " << seed << " inputs " << shape.inputs << " missing slice "
                    << missing[k];
            }
            for (std::uint32_t index : missing) {
                for (std::size_t k = 0; k < shape.missing; ++k) {
                    ASSERT_EQ(matrix.input(index, k), 0);
                }
            }
        }
    }
}

TEST(Gf16MatrixTest, NothingMissingIsAnEmptySolution) {
    Par2DecodingMatrix matrix;
    ASSERT_EQ(buildPar2DecodingMatrix(5, {}, {}, matrix), Par2DecodingResult::Solved);
    EXPECT_EQ(matrix.inputCount, 5u);
    EXPECT_EQ(matrix.missingCount, 0u);
}

TEST(Gf16MatrixTest, ExponentsThatGiveEqualRowsAreSingular) {
    Par2DecodingMatrix matrix;
    EXPECT_EQ(buildPar2DecodingMatrix(10, {1, 4}, {3, 3}, matrix), Par2DecodingResult::Singular);
    // c^e repeats with period 65535.
    EXPECT_EQ(buildPar2DecodingMatrix(10, {1, 4}, {7, 7 + 65535}, matrix),
              Par2DecodingResult::Singular);
    EXPECT_EQ(matrix.missingCount, 0u);  // untouched
    // The same inputs with usable exponents.
    EXPECT_EQ(buildPar2DecodingMatrix(10, {1, 4}, {7, 8}, matrix), Par2DecodingResult::Solved);
}

TEST(Gf16MatrixTest, RefusesArgumentsThatFormNoSystem) {
    Par2DecodingMatrix matrix;
    EXPECT_EQ(buildPar2DecodingMatrix(4, {4}, {0}, matrix), Par2DecodingResult::Invalid);
    EXPECT_EQ(buildPar2DecodingMatrix(4, {2, 2}, {0, 1}, matrix), Par2DecodingResult::Invalid);
    EXPECT_EQ(buildPar2DecodingMatrix(4, {1, 2}, {0}, matrix), Par2DecodingResult::Invalid);
    EXPECT_EQ(buildPar2DecodingMatrix(kPar2MaxInputSlices + 1, {0}, {0}, matrix),
              Par2DecodingResult::Invalid);
}

} // namespace
} // namespace vorlan
