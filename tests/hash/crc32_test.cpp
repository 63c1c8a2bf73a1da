// SPDX-License-Identifier: MIT
#include "hash/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/scoped_environment.h"

namespace vorlan {
namespace {

// Bit at a time, straight from the polynomial: the reference every kernel
// is held to.
std::uint32_t bitwiseCrc32(const std::uint8_t* data, std::size_t size) {
    // The register starts at all ones, not zero, so that leading zero bytes change the result; the
    // inversion on return is the other half of that convention. With size 0 the loop is skipped
    // and ~0xFFFFFFFF gives 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The polynomial is in its bit-reversed form, so the lowest bit leaves first and the
            // register shifts right. A register of 1 becomes 0 ^ 0xEDB88320, one of 2 simply
            // becomes 1.
            crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
        }
    }
    return ~crc;
}

std::vector<std::uint8_t> randomBytes(std::mt19937& random, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

TEST(Crc32Test, KnownValues) {
    // The check value of the CRC-32 catalogue ("123456789") and values the
    // zlib library gives for the same bytes.
    struct Case {
        // A std::string keeps its own length, so the cases made of zero bytes are hashed in full
        // instead of ending at the first NUL.
        std::string bytes;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(32, '\0'), 0x190A55ADu},
        {std::string(32, '\xFF'), 0xFF6CAB0Bu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(crc32Update(0, c.bytes.data(), c.bytes.size()), c.crc) << '"' << c.bytes << '"';
    }
    // A null pointer is valid input as long as the size is 0; the starting value has to come back
    // unchanged.
    EXPECT_EQ(crc32Update(0, nullptr, 0), 0u);
}

// The parameter is a pointer because a kernel is identified by its address: the test that forces a
// kernel by name compares addresses, not names.
class EveryCrc32KernelTest : public ::testing::TestWithParam<const Crc32Kernel*> {};

TEST_P(EveryCrc32KernelTest, MatchesTheBitwiseCrcAtEveryLengthAndOffset) {
    const Crc32Kernel& kernel = *GetParam();
    std::mt19937 random(2024);
    // The longest length is 300 and the largest offset 63, so the furthest byte read is number 363
    // of these 364.
    const std::vector<std::uint8_t> bytes = randomBytes(random, 300 + 64);
    for (std::size_t length = 0; length <= 300; ++length) {
        // The fourth offset is drawn anew for each length; the fixed seed makes a failing
        // combination come back on the next run.
        for (std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{7},
                                   std::size_t{random() % 64}}) {
            // A buffer that ends where its allocation ends, for ASan.
            std::vector<std::uint8_t> exact(bytes.begin() + offset,
                                            bytes.begin() + offset + length);
            ASSERT_EQ(kernel.update(0, exact.data(), length), bitwiseCrc32(exact.data(), length))
                << kernel.name << " length " << length << " offset " << offset;
        }
    }
    // Large inputs across the folding loops' block sizes.
    for (std::size_t length : {1000u, 4095u, 4096u, 65537u, 1u << 20}) {
        const std::vector<std::uint8_t> big = randomBytes(random, length);
        ASSERT_EQ(kernel.update(0, big.data(), length), bitwiseCrc32(big.data(), length))
            << kernel.name << " length " << length;
    }
}

TEST_P(EveryCrc32KernelTest, ChainedUpdatesEqualOneUpdate) {
    const Crc32Kernel& kernel = *GetParam();
    std::mt19937 random(77);
    const std::vector<std::uint8_t> bytes = randomBytes(random, 5000);
    const std::uint32_t whole = bitwiseCrc32(bytes.data(), bytes.size());
    for (int trial = 0; trial < 200; ++trial) {
        // The modulus is size + 1, so the cut ranges from 0 to 5000 and either part may be empty;
        // an empty update must hand back the CRC it was given.
        const std::size_t cut = random() % (bytes.size() + 1);
        const std::uint32_t first = kernel.update(0, bytes.data(), cut);
        // The finished CRC of the first part goes in as the starting value of the second, so a
        // kernel has to undo the final inversion itself before it carries on.
        EXPECT_EQ(kernel.update(first, bytes.data() + cut, bytes.size() - cut), whole)
            << kernel.name << " cut at " << cut;
    }
}

TEST_P(EveryCrc32KernelTest, PassesTheSelfCheckAndCanBeForcedByName) {
    const Crc32Kernel& kernel = *GetParam();
    EXPECT_TRUE(passesCrc32KernelSelfCheck(kernel));
    const testing::ScopedEnvironment forced("VORLAN_CRC32_KERNEL", std::string(kernel.name));
    EXPECT_EQ(&crc32KernelMenu().chooseFromEnvironment(), &kernel);
}

// The kernel name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores, so a kernel with a hyphen in its name would break this.
INSTANTIATE_TEST_SUITE_P(Available, EveryCrc32KernelTest,
                         ::testing::ValuesIn(availableCrc32Kernels()),
                         [](const auto& parameter) { return std::string(parameter.param->name); });

// A kernel right on whole 16-byte blocks but wrong on the bytes after them,
// as a vector loop with a forgotten tail would be.
TEST(Crc32Test, SelfCheckRefusesAKernelWrongOnTails) {
    // A size of 20 is cut to 16 and a size of 15 to 0, while 32 stays whole, so only inputs that
    // are not multiples of 16 expose it.
    const Crc32Kernel wrongTail{"wrong-tail", [](std::uint32_t crc, const std::uint8_t* data,
                                                 std::size_t size) {
        return crc32KernelMenu().portable().update(crc, data, size - size % 16);
    }};
    EXPECT_FALSE(passesCrc32KernelSelfCheck(wrongTail));
}

// What VORLAN_CRC32_KERNEL holds and what is chosen: the fastest without a
// name, else the named kernel, else the portable one.
TEST(Crc32Test, TheEnvironmentForcesAKernelAndAnUnknownNameFallsBack) {
    const std::vector<const Crc32Kernel*> kernels = availableCrc32Kernels();
    ASSERT_FALSE(kernels.empty());
    // The cases below lean on the order of the list: portable first, fastest last. Where only one
    // kernel is available both ends are the same entry, and every case expects it.
    const Crc32Kernel* portable = kernels.front();
    EXPECT_STREQ(portable->name, "portable");
    struct Case {
        std::optional<std::string> value;
        const Crc32Kernel* chosen;
    };
    const Case cases[] = {
        {std::nullopt, kernels.back()},
        {"", kernels.back()},
        {"portable", portable},
        {"no-such-kernel", portable},
    };
    for (const Case& c : cases) {
        const testing::ScopedEnvironment environment("VORLAN_CRC32_KERNEL", c.value);
        EXPECT_EQ(&crc32KernelMenu().chooseFromEnvironment(), c.chosen) << c.value.value_or("(unset)");
    }
    // Only membership is checked, since which kernel is active can differ from one machine to the
    // next.
    const Crc32Kernel& active = activeCrc32Kernel();
    EXPECT_NE(std::find(kernels.begin(), kernels.end(), &active), kernels.end());
}

} // namespace
} // namespace vorlan
