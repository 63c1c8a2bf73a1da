// SPDX-License-Identifier: MIT
#include "gf/gf_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gf/galois_field.h"
#include "support/scoped_environment.h"

namespace vorlan {
namespace {

// Checks the byte-wide field kernels: the portable one, front of the list, is compared with
// GaloisField for all 65536 products and then serves as the reference for each listed kernel. A
// test fills heap blocks with random bytes, runs the portable kernel on a copy of the outputs and
// the tested kernel on the blocks, and compares. The copy has to be taken first, since kernels add
// to what the output holds. The last tests give faulty kernels to the self check and choose
// kernels by argument and by environment variable.
const GfKernel& portable() { return *availableGfKernels().front(); }

// A block that ends exactly where its heap allocation ends, `offset` bytes
// after the allocation's (aligned) start, so an over-read or over-write past
// the end is an AddressSanitizer error and misalignment is exercised.
class EdgeBlock {
public:
    EdgeBlock(std::size_t length, std::size_t offset)
        : storage_(new std::uint8_t[offset + length]), data_(storage_.get() + offset),
          length_(length) {}
    std::uint8_t* data() { return data_; }
    std::vector<std::uint8_t> bytes() const { return {data_, data_ + length_}; }
    void fill(std::mt19937& random) {
        for (std::size_t i = 0; i < length_; ++i) {
            data_[i] = static_cast<std::uint8_t>(random());
        }
    }
    void assign(const std::vector<std::uint8_t>& bytes) {
        if (!bytes.empty()) {
            std::memcpy(data_, bytes.data(), bytes.size());
        }
    }

private:
    // Has to come before data_ in the class, because the constructor computes data_ from this
    // pointer and members are initialised in the order declared.
    std::unique_ptr<std::uint8_t[]> storage_;
    std::uint8_t* data_;
    std::size_t length_;
};

const std::size_t kLengths[] = {0,   1,   15,  16,  17,  31,    32,   33,
                                63,  64,  65,  127, 128, 129,   8191, 8193,
                                65536, 65537};

std::vector<std::uint8_t> randomCoefficients(std::mt19937& random, std::size_t count) {
    std::vector<std::uint8_t> coefficients(count);
    for (std::size_t k = 0; k < count; ++k) {
        // 0 and 1 are the special cases; the rest random.
        const auto pick = random() % 6;
        // Picks 0 and 1 give those values and picks 2 to 5 a random byte, so each special case
        // makes up at least about a sixth of the draws.
        coefficients[k] = static_cast<std::uint8_t>(pick == 0 ? 0 : pick == 1 ? 1 : random());
    }
    return coefficients;
}

TEST(GfKernelTest, PortableKernelMultipliesLikeTheField) {
    GaloisField field(8);
    std::string error;
    // The field is set up before any multiply; ASSERT ends the test here on failure, so no product
    // is compared against a field that is not ready.
    ASSERT_TRUE(field.setUp(error));
    ASSERT_STREQ(portable().name, "portable");
    std::vector<std::uint8_t> in(256);
    for (unsigned x = 0; x < 256; ++x) {
        in[x] = static_cast<std::uint8_t>(x);
    }
    // The counter is unsigned, not a byte: a byte would wrap from 255 to 0 and the loop would not
    // end.
    for (unsigned coefficient = 0; coefficient < 256; ++coefficient) {
        std::vector<std::uint8_t> out(256, 0x5A);
        portable().mulAdd(out.data(), in.data(), in.size(), static_cast<std::uint8_t>(coefficient));
        for (unsigned x = 0; x < 256; ++x) {
            // The 0x5A start shows that products are added, not stored: coefficient 0 leaves 0x5A,
            // and coefficient 1 with x = 0x0F gives 0x5A ^ 0x0F = 0x55.
            ASSERT_EQ(out[x], 0x5A ^ field.multiply(x, coefficient)) << coefficient << " * " << x;
        }
    }
}

class EveryKernelTest : public ::testing::TestWithParam<const GfKernel*> {};

TEST_P(EveryKernelTest, MulAddMatchesPortableAtEveryLengthAndAlignment) {
    const GfKernel& kernel = *GetParam();
    std::mt19937 random(1234);
    for (std::size_t length : kLengths) {
        for (std::size_t offset : {0u, 1u, 3u}) {
            const std::size_t coefficientCount = length > 1000 ? 3 : 12;
            for (std::uint8_t coefficient : randomCoefficients(random, coefficientCount)) {
                EdgeBlock in(length, offset);
                // Input offsets 0, 1 and 3 pair with output offsets 2, 4 and 3, so both differing
                // and equal misalignment are run.
                EdgeBlock out(length, (offset * 7 + 2) % 5);
                in.fill(random);
                out.fill(random);
                std::vector<std::uint8_t> expected = out.bytes();
                portable().mulAdd(expected.data(), in.data(), length, coefficient);
                kernel.mulAdd(out.data(), in.data(), length, coefficient);
                // int{coefficient} makes the message show a number, as a std::uint8_t would be
                // streamed as a character.
                ASSERT_EQ(out.bytes(), expected) << kernel.name << " length " << length
                                                 << " offset " << offset << " coefficient "
                                                 << int{coefficient};
            }
        }
    }
}

TEST_P(EveryKernelTest, MulAddMultiMatchesPortableForManyOutputs) {
    const GfKernel& kernel = *GetParam();
    std::mt19937 random(99);
    // Output counts across the register groups (4, 8) and the batch of 32.
    for (std::size_t outputCount : {0u, 1u, 3u, 5u, 9u, 10u, 33u}) {
        for (std::size_t length : kLengths) {
            // Of the counts listed only 33 is above 10, so it alone skips the long blocks; 9 and
            // 10 outputs still run at 65537 bytes.
            if (outputCount > 10 && length > 1000) {
                continue;
            }
            const std::vector<std::uint8_t> coefficients = randomCoefficients(random, outputCount);
            EdgeBlock in(length, outputCount % 3);
            in.fill(random);
            std::vector<std::unique_ptr<EdgeBlock>> outputs;
            std::vector<std::uint8_t*> pointers;
            std::vector<std::vector<std::uint8_t>> expected;
            for (std::size_t k = 0; k < outputCount; ++k) {
                outputs.push_back(std::make_unique<EdgeBlock>(length, k % 4));
                outputs.back()->fill(random);
                pointers.push_back(outputs.back()->data());
                expected.push_back(outputs.back()->bytes());
                // Expected bytes are built one output at a time through mulAdd, so mulAddMulti is
                // checked against the single-output function and not against the portable kernel's
                // own multi version.
                portable().mulAdd(expected.back().data(), in.data(), length, coefficients[k]);
            }
            kernel.mulAddMulti(pointers.data(), coefficients.data(), outputCount, in.data(),
                               length);
            for (std::size_t k = 0; k < outputCount; ++k) {
                ASSERT_EQ(outputs[k]->bytes(), expected[k])
                    << kernel.name << " outputs " << outputCount << " length " << length
                    << " output " << k << " coefficient " << int{coefficients[k]};
            }
        }
    }
}

TEST_P(EveryKernelTest, PassesTheSelfCheckAndCanBeForcedByName) {
    const GfKernel& kernel = *GetParam();
    EXPECT_TRUE(passesGfKernelSelfCheck(kernel));
    EXPECT_EQ(&chooseGfKernel(kernel.name), &kernel);
    const testing::ScopedEnvironment forced("VORLAN_GF_KERNEL", std::string(kernel.name));
    EXPECT_EQ(&gfKernelMenu().chooseFromEnvironment(), &kernel);
}

// Two kernels with the same name would give two tests the same name, which GoogleTest refuses.
INSTANTIATE_TEST_SUITE_P(Available, EveryKernelTest, ::testing::ValuesIn(availableGfKernels()),
                         [](const auto& parameter) { return std::string(parameter.param->name); });

TEST(GfKernelTest, SelfCheckRefusesWrongBytesAndWritesPastTheEnd) {
    const GfKernel wrongProduct{
        "wrong",
        [](std::uint8_t* out, const std::uint8_t* in, std::size_t length, std::uint8_t c) {
            for (std::size_t i = 0; i < length; ++i) {
                // Integer and field products agree where nothing carries or overflows, as in 0x40
                // * 2 = 0x80. They part at 3 * 3, which is 9 as integers but 5 in the field, where
                // addition is XOR and the middle terms cancel.
                out[i] ^= static_cast<std::uint8_t>(in[i] * c);  // integer, not field, product
            }
        },
        [](std::uint8_t* const* outputs, const std::uint8_t* c, std::size_t count,
           const std::uint8_t* in, std::size_t length) {
            for (std::size_t k = 0; k < count; ++k) {
                for (std::size_t i = 0; i < length; ++i) {
                    outputs[k][i] ^= static_cast<std::uint8_t>(in[i] * c[k]);
                }
            }
        }};
    EXPECT_FALSE(passesGfKernelSelfCheck(wrongProduct));

    // Static so that the lambdas below can use it without capturing it.
    static const GfKernel* reference = &portable();
    const GfKernel overrun{
        "overrun",
        [](std::uint8_t* out, const std::uint8_t* in, std::size_t length, std::uint8_t c) {
            reference->mulAdd(out, in, length, c);
        },
        [](std::uint8_t* const* outputs, const std::uint8_t* c, std::size_t count,
           const std::uint8_t* in, std::size_t length) {
            reference->mulAddMulti(outputs, c, count, in, length);
            // Flipping a bit, unlike storing a fixed value, changes the byte whatever it held
            // before.
            outputs[0][length] ^= 1;  // one byte too far, as a vector tail might
        }};
    EXPECT_FALSE(passesGfKernelSelfCheck(overrun));
}

// What VORLAN_GF_KERNEL holds and what is chosen: the fastest without a
// name, else the named kernel, else the portable one.
TEST(GfKernelTest, TheEnvironmentForcesAKernelAndAnUnknownNameFallsBack) {
    const std::vector<const GfKernel*> kernels = availableGfKernels();
    struct Case {
        std::optional<std::string> value;
        const GfKernel* chosen;
    };
    const Case cases[] = {
        {std::nullopt, kernels.back()},
        {"", kernels.back()},
        {"portable", &portable()},
        {"no-such-kernel", &portable()},
    };
    for (const Case& c : cases) {
        const testing::ScopedEnvironment environment("VORLAN_GF_KERNEL", c.value);
        EXPECT_EQ(&gfKernelMenu().chooseFromEnvironment(), c.chosen) << c.value.value_or("(unset)");
        // The same table is applied to the direct call, where null takes the place of an unset
        // variable.
        EXPECT_EQ(&chooseGfKernel(c.value ? c.value->c_str() : nullptr), c.chosen);
    }
    const GfKernel& active = activeGfKernel();
    EXPECT_NE(std::find(kernels.begin(), kernels.end(), &active), kernels.end());
}

} // namespace
} // namespace vorlan
