// SPDX-License-Identifier: MIT
#include "gf/gf_kernel.h"

#include <cstring>

#include "app/cpu_features.h"
#include "gf/gf_kernel_tables.h"
#include "gf/gf_kernel_variants.h"

namespace vorlan {

namespace {

// Multiplies a block by a coefficient one byte at a time through a 256-entry product table, and
// picks between this portable kernel and the instruction-set ones. The portable kernel doubles as
// the reference: the self-check computes its expected bytes with it. One menu, built on first use,
// holds the kernels with their CPU flags and the check, and the listing, choosing and
// active-kernel functions all go through it.
void portableMulAdd(std::uint8_t* out, const std::uint8_t* in, std::size_t length,
                    std::uint8_t coefficient) {
    if (coefficient == 0) {
        return;
    }
    std::uint8_t table[256];
    buildProductTable(table, coefficient);
    for (std::size_t i = 0; i < length; ++i) {
        out[i] ^= table[in[i]];
    }
}

void portableMulAddMulti(std::uint8_t* const* outputs, const std::uint8_t* coefficients,
                         std::size_t outputCount, const std::uint8_t* in, std::size_t length) {
    // Each output takes its own pass over the input and builds its own table, while the striped
    // kernels share each loaded source vector among a group of outputs.
    for (std::size_t k = 0; k < outputCount; ++k) {
        portableMulAdd(outputs[k], in, length, coefficients[k]);
    }
}

const GfKernel kPortable{"portable", portableMulAdd, portableMulAddMulti};

} // namespace

const GfKernel& portableGfKernel() { return kPortable; }

bool passesGfKernelSelfCheck(const GfKernel& kernel) {
    // 63 = 32 + 16 + 8 + 4 + 2 + 1 bytes reaches every tail width; a guard
    // byte on each side catches writes outside the block.
    constexpr std::size_t kLength = 63;
    constexpr std::uint8_t kGuard = 0xA5;
    // With the zero in third place, a kernel that drops zero coefficients must still pair 0x8E
    // with the fourth output and leave the third unchanged.
    constexpr std::uint8_t kCoefficients[] = {0x53, 1, 0, 0x8E};
    constexpr std::size_t kOutputs = sizeof kCoefficients;

    std::uint8_t in[kLength];
    for (std::size_t i = 0; i < kLength; ++i) {
        in[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    std::uint8_t expected[kOutputs][kLength];
    std::uint8_t actual[kOutputs][kLength + 2];
    for (std::size_t k = 0; k < kOutputs; ++k) {
        for (std::size_t i = 0; i < kLength; ++i) {
            // Outputs start from a pattern rather than zeros, so a kernel that overwrites instead
            // of XORing gives other bytes.
            expected[k][i] = static_cast<std::uint8_t>(i * 101 + k);
        }
        portableMulAdd(expected[k], in, kLength, kCoefficients[k]);
    }
    auto matches = [&](std::size_t k) {
        return actual[k][0] == kGuard && actual[k][kLength + 1] == kGuard &&
               std::memcmp(actual[k] + 1, expected[k], kLength) == 0;
    };
    auto reset = [&] {
        for (std::size_t k = 0; k < kOutputs; ++k) {
            actual[k][0] = kGuard;
            actual[k][kLength + 1] = kGuard;
            for (std::size_t i = 0; i < kLength; ++i) {
                actual[k][i + 1] = static_cast<std::uint8_t>(i * 101 + k);
            }
        }
    };

    reset();
    for (std::size_t k = 0; k < kOutputs; ++k) {
        kernel.mulAdd(actual[k] + 1, in, kLength, kCoefficients[k]);
        if (!matches(k)) {
            return false;
        }
    }
    // The outputs need their starting bytes back: XORing the same products in a second time would
    // cancel them and never match `expected`.
    reset();
    std::uint8_t* outputs[kOutputs];
    for (std::size_t k = 0; k < kOutputs; ++k) {
        outputs[k] = actual[k] + 1;
    }
    kernel.mulAddMulti(outputs, kCoefficients, kOutputs, in, kLength);
    for (std::size_t k = 0; k < kOutputs; ++k) {
        if (!matches(k)) {
            return false;
        }
    }
    return true;
}

const KernelMenu<GfKernel>& gfKernelMenu() {
    static const KernelMenu<GfKernel> menu = [] {
        const CpuFeatures& cpu = cpuFeatures();
        // An entry is a null pointer when its file was compiled without the instruction set,
        // whatever the CPU flag beside it says.
        return KernelMenu<GfKernel>("VORLAN_GF_KERNEL", kPortable, passesGfKernelSelfCheck,
                                    {{ssse3GfKernel(), cpu.ssse3},
                                     {avx2GfKernel(), cpu.avx2},
                                     {avx512GfKernel(), cpu.avx512bw},
                                     {gfniGfKernel(), cpu.gfni}});
    }();
    return menu;
}

std::vector<const GfKernel*> availableGfKernels() { return gfKernelMenu().available(); }

const GfKernel& chooseGfKernel(const char* requestedName) {
    return gfKernelMenu().choose(requestedName);
}

const GfKernel& activeGfKernel() {
    static const GfKernel& chosen = gfKernelMenu().chooseFromEnvironment();
    return chosen;
}

} // namespace vorlan
