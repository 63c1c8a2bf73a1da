// SPDX-License-Identifier: MIT
#include "gf/gf16_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gf/gf16_field.h"
#include "support/scoped_environment.h"

namespace vorlan {
namespace {

// Checks that the listed kernels, which multiply 16-bit field words by a coefficient and add them
// to an output, give the same bytes as the portable one at the front of the list. That one is
// itself held against gf16Multiply and then serves as the reference. A test fills regions with
// random bytes, runs the portable kernel on a copy of the outputs and the tested kernel on the
// regions, and compares. The copy has to be taken first, because kernels add to what the output
// already holds. The last tests cover the self check and the choice of kernel.
const Gf16Kernel& portable() { return *availableGf16Kernels().front(); }

// A region that ends exactly where its heap allocation ends, `offset` bytes
// after the allocation's start, so that an over-read or over-write past the
// end is an AddressSanitizer error and misalignment is exercised.
class EdgeRegion {
public:
    // The bytes start uninitialised, so fill() has to run before data() or bytes() is read.
    EdgeRegion(std::size_t length, std::size_t offset)
        : storage_(new std::uint8_t[offset + length]), data_(storage_.get() + offset),
          length_(length) {}
    std::uint8_t* data() { return data_; }
    std::vector<std::uint8_t> bytes() const { return {data_, data_ + length_}; }
    void fill(std::mt19937& random) {
        for (std::size_t i = 0; i < length_; ++i) {
            data_[i] = static_cast<std::uint8_t>(random());
        }
    }

private:
    // Must stay declared before data_, since members are initialised in declaration order and
    // data_ is computed from storage_.get().
    std::unique_ptr<std::uint8_t[]> storage_;
    std::uint8_t* data_;
    std::size_t length_;
};

// Across the vector widths (32, 64, 128 bytes), odd lengths included.
const std::size_t kLengths[] = {0,   1,   2,   3,   15,  16,   17,   31,   32,    33,   63,
                                64,  65,  127, 128, 129, 130,  255,  256,  257,   510,  4097,
                                8191, 8192, 8194, 65536, 65537};

// Draws each of 0, 1, 0xFFFF and a value below 256 about once in eight, and any 16-bit value
// otherwise. Plain random draws would hit 0 or 1 about twice in 65536, so cases a kernel may
// shortcut would hardly be run.
std::vector<std::uint16_t> randomCoefficients(std::mt19937& random, std::size_t count) {
    std::vector<std::uint16_t> coefficients(count);
    for (auto& coefficient : coefficients) {
        const auto pick = random() % 8;
        coefficient = static_cast<std::uint16_t>(pick == 0   ? 0
                                                 : pick == 1 ? 1
                                                 : pick == 2 ? 0xFFFF
                                                 : pick == 3 ? random() % 256
                                                             : random());
    }
    return coefficients;
}

TEST(Gf16KernelTest, PortableKernelMultipliesEveryWordLikeTheField) {
    ASSERT_STREQ(portable().name, "portable");
    std::vector<std::uint8_t> in(2 * 65536);
    // The counter is wider than the word, as a 16-bit one would wrap before reaching 65536. Word x
    // is stored low byte first: 0x1234 becomes 0x34, 0x12.
    for (std::uint32_t x = 0; x < 65536; ++x) {
        in[2 * x] = static_cast<std::uint8_t>(x & 0xFF);
        in[2 * x + 1] = static_cast<std::uint8_t>(x >> 8);
    }
    for (std::uint16_t coefficient : std::vector<std::uint16_t>{0, 1, 2, 0x100B, 0x8000, 0xFFFF, 0x1234}) {
        std::vector<std::uint8_t> out(in.size(), 0x5A);
        portable().mulAdd(out.data(), in.data(), in.size(), coefficient);
        for (std::uint32_t x = 0; x < 65536; ++x) {
            const auto word = static_cast<std::uint16_t>(out[2 * x] | out[2 * x + 1] << 8);
            // The non-zero start tells adding from overwriting. Addition in the field is XOR, so
            // with coefficient 0 the word stays 0x5A5A, and with coefficient 1 the word 0x1234
            // gives 0x5A5A ^ 0x1234 = 0x486E.
            ASSERT_EQ(word, 0x5A5A ^ gf16Multiply(static_cast<std::uint16_t>(x), coefficient))
                << coefficient << " * " << x;
        }
    }
}

TEST(Gf16KernelTest, AnOddLastByteIsALowByteWithAZeroHighByte) {
    const std::uint8_t in[3] = {0x34, 0x12, 0xC5};
    std::uint8_t out[3] = {0, 0, 0};
    portable().mulAdd(out, in, 3, 0x8001);
    EXPECT_EQ(out[0] | out[1] << 8, gf16Multiply(0x1234, 0x8001));
    // The lone 0xC5 is taken as the word 0x00C5, whose product here is 0xC349; the output has no
    // room for the high byte 0xC3, so only 0x49 is stored.
    EXPECT_EQ(out[2], gf16Multiply(0x00C5, 0x8001) & 0xFF);
}

class EveryGf16KernelTest : public ::testing::TestWithParam<const Gf16Kernel*> {};

TEST_P(EveryGf16KernelTest, MulAddMatchesPortableAtEveryLengthAndAlignment) {
    const Gf16Kernel& kernel = *GetParam();
    std::mt19937 random(1234);
    for (std::size_t length : kLengths) {
        for (std::size_t offset : {0u, 1u, 2u, 5u}) {
            const std::size_t coefficientCount = length > 1000 ? 3 : 10;
            for (std::uint16_t coefficient : randomCoefficients(random, coefficientCount)) {
                EdgeRegion in(length, offset);
                // Offsets 0, 1, 2 and 5 give output offsets 3, 4, 5 and 2, so input and output
                // never share an alignment, not even to two bytes.
                EdgeRegion out(length, (offset * 7 + 3) % 6);
                in.fill(random);
                out.fill(random);
                std::vector<std::uint8_t> expected = out.bytes();
                portable().mulAdd(expected.data(), in.data(), length, coefficient);
                kernel.mulAdd(out.data(), in.data(), length, coefficient);
                ASSERT_EQ(out.bytes(), expected) << kernel.name << " length " << length
                                                 << " offset " << offset << " coefficient "
                                                 << coefficient;
            }
        }
    }
}

TEST_P(EveryGf16KernelTest, MulAddMultiMatchesPortableForManyOutputs) {
    const Gf16Kernel& kernel = *GetParam();
    std::mt19937 random(99);
    // Output counts across register groups and batches of any kernel.
    for (std::size_t outputCount : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 17u, 33u, 70u}) {
        for (std::size_t length : kLengths) {
            if (outputCount > 9 && length > 1000) {
                continue;
            }
            const std::vector<std::uint16_t> coefficients = randomCoefficients(random, outputCount);
            EdgeRegion in(length, outputCount % 3);
            in.fill(random);
            std::vector<std::unique_ptr<EdgeRegion>> outputs;
            std::vector<std::uint8_t*> pointers;
            std::vector<std::vector<std::uint8_t>> expected;
            for (std::size_t k = 0; k < outputCount; ++k) {
                outputs.push_back(std::make_unique<EdgeRegion>(length, k % 4));
                outputs.back()->fill(random);
                pointers.push_back(outputs.back()->data());
                expected.push_back(outputs.back()->bytes());
                portable().mulAdd(expected.back().data(), in.data(), length, coefficients[k]);
            }
            kernel.mulAddMulti(pointers.data(), coefficients.data(), outputCount, in.data(),
                               length);
            for (std::size_t k = 0; k < outputCount; ++k) {
                ASSERT_EQ(outputs[k]->bytes(), expected[k])
                    << kernel.name << " outputs " << outputCount << " length " << length
                    << " output " << k << " coefficient " << coefficients[k];
            }
        }
    }
}

// Sums of many sources: every register group and strip boundary of any
// kernel, odd lengths, and each output checked against the portable
// single-source kernel applied source by source.
TEST_P(EveryGf16KernelTest, MulAddTileMatchesPortableForManySourcesAndOutputs) {
    const Gf16Kernel& kernel = *GetParam();
    std::mt19937 random(7);
    struct Shape {
        std::size_t inputs, outputs, length;
    };
    // Several lengths sit at or just past multiples of 4096: 2 * 4096 + 130 = 8322 leaves a
    // remainder, and 12289 = 3 * 4096 + 1 ends in half a word. Length 0 must leave the output
    // alone.
    for (const Shape shape : {Shape{1, 1, 0}, Shape{1, 1, 1}, Shape{2, 9, 255}, Shape{3, 17, 4096},
                              Shape{8, 5, 2 * 4096 + 130}, Shape{5, 33, 12289}, Shape{16, 3, 65537},
                              Shape{37, 11, 2 * 2048 + 70}}) {
        // One coefficient for each pair, grouped by source: source j and output k use index j *
        // outputs + k. In the shape with 2 sources and 9 outputs, source 1 and output 4 use
        // coefficients[13].
        const std::vector<std::uint16_t> coefficients = randomCoefficients(random, shape.inputs * shape.outputs);
        std::vector<std::unique_ptr<EdgeRegion>> inputs;
        std::vector<const std::uint8_t*> sources;
        for (std::size_t j = 0; j < shape.inputs; ++j) {
            inputs.push_back(std::make_unique<EdgeRegion>(shape.length, j % 5));
            inputs.back()->fill(random);
            sources.push_back(inputs.back()->data());
        }
        std::vector<std::unique_ptr<EdgeRegion>> outputs;
        std::vector<std::uint8_t*> pointers;
        std::vector<std::vector<std::uint8_t>> expected;
        for (std::size_t k = 0; k < shape.outputs; ++k) {
            outputs.push_back(std::make_unique<EdgeRegion>(shape.length, k % 4));
            outputs.back()->fill(random);
            pointers.push_back(outputs.back()->data());
            expected.push_back(outputs.back()->bytes());
            for (std::size_t j = 0; j < shape.inputs; ++j) {
                portable().mulAdd(expected.back().data(), sources[j], shape.length,
                                  coefficients[j * shape.outputs + k]);
            }
        }
        kernel.mulAddTile(pointers.data(), shape.outputs, sources.data(), shape.inputs, coefficients.data(),
                          shape.length);
        for (std::size_t k = 0; k < shape.outputs; ++k) {
            ASSERT_EQ(outputs[k]->bytes(), expected[k]) << kernel.name << " sources " << shape.inputs
                                                       << " length " << shape.length << " output " << k;
        }
    }
}

TEST_P(EveryGf16KernelTest, PassesTheSelfCheckAndCanBeForcedByName) {
    const Gf16Kernel& kernel = *GetParam();
    EXPECT_TRUE(passesGf16KernelSelfCheck(kernel));
    EXPECT_EQ(&chooseGf16Kernel(kernel.name), &kernel);
    // Held in a named variable so that the setting lasts until the chooser below has read it; a
    // temporary would be destroyed at the end of this line.
    const testing::ScopedEnvironment forced("VORLAN_GF16_KERNEL", std::string(kernel.name));
    EXPECT_EQ(&gf16KernelMenu().chooseFromEnvironment(), &kernel);
}

// The kernel's name becomes the test's suffix. GoogleTest accepts only letters, digits and
// underscores there and needs the suffixes to differ, so the names of listed kernels have to keep
// to that.
INSTANTIATE_TEST_SUITE_P(Available, EveryGf16KernelTest,
                         ::testing::ValuesIn(availableGf16Kernels()),
                         [](const auto& parameter) { return std::string(parameter.param->name); });

TEST(Gf16KernelTest, SelfCheckRefusesWrongBytesAndWritesPastTheEnd) {
    // Products in GF(2^8) halves instead of GF(2^16): right for some words only.
    const Gf16Kernel wrongProduct{
        "wrong",
        [](std::uint8_t* out, const std::uint8_t* in, std::size_t length, std::uint16_t c) {
            for (std::size_t i = 0; i < length; ++i) {
                // Treats each byte as a word of its own and drops the product's high byte.
                // Coefficients 0 and 1 still come out right, but the word 0x0080 times 2 is 0x0100
                // in the field and gives 0 here.
                out[i] ^= static_cast<std::uint8_t>(gf16Multiply(in[i], c));
            }
        },
        [](std::uint8_t* const* outputs, const std::uint16_t* c, std::size_t count,
           const std::uint8_t* in, std::size_t length) {
            for (std::size_t k = 0; k < count; ++k) {
                for (std::size_t i = 0; i < length; ++i) {
                    outputs[k][i] ^= static_cast<std::uint8_t>(gf16Multiply(in[i], c[k]));
                }
            }
        },
        nullptr};
    EXPECT_FALSE(passesGf16KernelSelfCheck(wrongProduct));

    // Static storage lets the lambdas name it without a capture; only captureless lambdas convert
    // to plain function pointers.
    static const Gf16Kernel* reference = &portable();
    const Gf16Kernel overrun{
        "overrun",
        [](std::uint8_t* out, const std::uint8_t* in, std::size_t length, std::uint16_t c) {
            reference->mulAdd(out, in, length, c);
        },
        [](std::uint8_t* const* outputs, const std::uint16_t* c, std::size_t count,
           const std::uint8_t* in, std::size_t length) {
            reference->mulAddMulti(outputs, c, count, in, length);
            // The bytes inside the region are the reference's own, so this flip shows only to a
            // check that looks past length.
            outputs[0][length] ^= 1;  // one byte too far, as a vector tail might
        },
        nullptr};
    EXPECT_FALSE(passesGf16KernelSelfCheck(overrun));

    // Right one source at a time, wrong only when summing several.
    const Gf16Kernel tileOverrun{
        "tile-overrun", reference->mulAdd, reference->mulAddMulti,
        [](std::uint8_t* const* outputs, std::size_t outputCount, const std::uint8_t* const* inputs,
           std::size_t inputCount, const std::uint16_t* c, std::size_t length) {
            reference->mulAddTile(outputs, outputCount, inputs, inputCount, c, length);
            // The single and multi functions are the reference's own, so the flipped byte behind
            // the last output is the one place where this kernel's results differ from a right
            // one.
            outputs[outputCount - 1][length] ^= 1;
        }};
    EXPECT_FALSE(passesGf16KernelSelfCheck(tileOverrun));
    // The control case: the same three functions without the stray write pass, which ties the
    // refusal above to that write and not to how the kernel was put together.
    EXPECT_TRUE(passesGf16KernelSelfCheck(
        Gf16Kernel{"tile-right", reference->mulAdd, reference->mulAddMulti, reference->mulAddTile}));
}

// What VORLAN_GF16_KERNEL holds and what is chosen: the fastest without a
// name, else the named kernel, else the portable one.
TEST(Gf16KernelTest, TheEnvironmentForcesAKernelAndAnUnknownNameFallsBack) {
    const std::vector<const Gf16Kernel*> kernels = availableGf16Kernels();
    struct Case {
        std::optional<std::string> value;
        const Gf16Kernel* chosen;
    };
    // An empty string counts as unset. Where the list holds only the portable kernel, front and
    // back are the same object and the four rows expect the same result.
    const Case cases[] = {
        {std::nullopt, kernels.back()},
        {"", kernels.back()},
        {"portable", &portable()},
        {"no-such-kernel", &portable()},
    };
    for (const Case& c : cases) {
        const testing::ScopedEnvironment environment("VORLAN_GF16_KERNEL", c.value);
        EXPECT_EQ(&gf16KernelMenu().chooseFromEnvironment(), c.chosen) << c.value.value_or("(unset)");
        EXPECT_EQ(&chooseGf16Kernel(c.value ? c.value->c_str() : nullptr), c.chosen);
    }
    const Gf16Kernel& active = activeGf16Kernel();
    EXPECT_NE(std::find(kernels.begin(), kernels.end(), &active), kernels.end());
}

} // namespace
} // namespace vorlan
