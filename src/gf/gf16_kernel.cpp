// SPDX-License-Identifier: MIT
#include "gf/gf16_kernel.h"

#include <cstring>

#include "app/cpu_features.h"
#include "gf/gf16_kernel_tables.h"
#include "gf/gf16_kernel_variants.h"

namespace vorlan {

namespace {

// Provides the portable multiply-add kernel, the check that measures other kernels against it, and
// the selection of the kernel to use. The portable entry points build two 256-entry tables per
// coefficient and apply them to the source bytes. The menu is built once from the portable kernel,
// the CPU-specific ones and the self-check; the choosing functions at the end all go through it.
struct SplitTables {
    std::uint16_t low[256];
    std::uint16_t high[256];
};

// Multiplication distributes over exclusive or, so a word's product is that of its low byte
// combined with that of its high byte. With coefficient 1, bytes 34 12 (hex) give 0x0034 ^ 0x1200
// = 0x1234, added back as 34 12.
void applySplitTables(std::uint8_t* out, const std::uint8_t* in, std::size_t length,
                      const SplitTables& tables) {
    std::size_t i = 0;
    for (; i + 2 <= length; i += 2) {
        const std::uint16_t product =
            static_cast<std::uint16_t>(tables.low[in[i]] ^ tables.high[in[i + 1]]);
        out[i] = static_cast<std::uint8_t>(out[i] ^ (product & 0xFFu));
        out[i + 1] = static_cast<std::uint8_t>(out[i + 1] ^ (product >> 8));
    }
    // The absent high byte counts as zero and contributes nothing, so the low table alone
    // suffices.
    if (i < length) {
        out[i] = static_cast<std::uint8_t>(out[i] ^ (tables.low[in[i]] & 0xFFu));
    }
}

void portableMulAdd(std::uint8_t* out, const std::uint8_t* in, std::size_t length,
                    std::uint16_t coefficient) {
    if (coefficient == 0) {
        return;
    }
    SplitTables tables;
    buildGf16SplitTables(tables.low, tables.high, coefficient);
    applySplitTables(out, in, length, tables);
}

// A strip of the source stays in L1 while it is applied to every output.
void portableMulAddMulti(std::uint8_t* const* outputs, const std::uint16_t* coefficients,
                         std::size_t outputCount, const std::uint8_t* in, std::size_t length) {
    // Must stay even: an odd strip would end in the middle of a word, and applySplitTables would
    // treat that byte as the odd last one.
    constexpr std::size_t kStrip = 4096;
    constexpr std::size_t kBatch = 16;  // tables of 16 outputs: 16 KiB
    SplitTables tables[kBatch];
    std::uint8_t* active[kBatch];
    for (std::size_t first = 0; first < outputCount; first += kBatch) {
        // Outputs with coefficient 0 are dropped and the rest packed, so tables[k] and active[k]
        // belong together but k is no longer the output's index. Coefficients 5, 0, 7 leave count
        // = 2, with active holding outputs 0 and 2.
        std::size_t count = 0;
        for (std::size_t k = first; k < outputCount && k < first + kBatch; ++k) {
            if (coefficients[k] != 0) {
                buildGf16SplitTables(tables[count].low, tables[count].high, coefficients[k]);
                active[count++] = outputs[k];
            }
        }
        for (std::size_t offset = 0; offset < length; offset += kStrip) {
            const std::size_t strip = length - offset < kStrip ? length - offset : kStrip;
            for (std::size_t k = 0; k < count; ++k) {
                applySplitTables(active[k] + offset, in + offset, strip, tables[k]);
            }
        }
    }
}

void portableMulAddTile(std::uint8_t* const* outputs, std::size_t outputCount,
                        const std::uint8_t* const* inputs, std::size_t inputCount,
                        const std::uint16_t* coefficients, std::size_t length) {
    for (std::size_t j = 0; j < inputCount; ++j) {
        // Coefficients lie input by input: with 3 outputs, those of input 2 start at index 6. As
        // products are added by exclusive or, the order of the inputs does not affect the result.
        portableMulAddMulti(outputs, coefficients + j * outputCount, outputCount, inputs[j], length);
    }
}

const Gf16Kernel kPortable{"portable", portableMulAdd, portableMulAddMulti, portableMulAddTile};

} // namespace

const Gf16Kernel& portableGf16Kernel() { return kPortable; }

// Runs the three entry points one after another from the same starting bytes and compares each
// with portableMulAdd's result, stopping at the first mismatch.
bool passesGf16KernelSelfCheck(const Gf16Kernel& kernel) {
    // 255 = 128 + 64 + 32 + 16 + 8 + 4 + 2 + 1 bytes reaches every tail width
    // and the odd last byte; a guard byte on each side catches writes outside.
    constexpr std::size_t kLength = 255;
    constexpr std::uint8_t kGuard = 0xA5;
    // Besides general values, 1 must add the source unchanged and 0 must leave the output as it
    // was.
    constexpr std::uint16_t kCoefficients[] = {0x5313, 1, 0, 0x8E01, 0x00F7};
    constexpr std::size_t kOutputs = sizeof kCoefficients / sizeof kCoefficients[0];

    std::uint8_t in[kLength];
    for (std::size_t i = 0; i < kLength; ++i) {
        // The factor 37 is odd, so all 255 source bytes differ and a byte taken from the wrong
        // place shows up.
        in[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    std::uint8_t expected[kOutputs][kLength];
    std::uint8_t actual[kOutputs][kLength + 2];
    for (std::size_t k = 0; k < kOutputs; ++k) {
        for (std::size_t i = 0; i < kLength; ++i) {
            // Outputs start out filled and differ from each other, so a kernel that overwrites
            // instead of adding fails. reset() must use the same formula.
            expected[k][i] = static_cast<std::uint8_t>(i * 101 + k);
        }
        portableMulAdd(expected[k], in, kLength, kCoefficients[k]);
    }
    // Needed before each entry point: the kernels add in place, so a second run over the same
    // bytes would cancel the first.
    auto reset = [&] {
        for (std::size_t k = 0; k < kOutputs; ++k) {
            actual[k][0] = kGuard;
            actual[k][kLength + 1] = kGuard;
            for (std::size_t i = 0; i < kLength; ++i) {
                actual[k][i + 1] = static_cast<std::uint8_t>(i * 101 + k);
            }
        }
    };
    auto allMatch = [&] {
        for (std::size_t k = 0; k < kOutputs; ++k) {
            if (actual[k][0] != kGuard || actual[k][kLength + 1] != kGuard ||
                std::memcmp(actual[k] + 1, expected[k], kLength) != 0) {
                return false;
            }
        }
        return true;
    };

    reset();
    for (std::size_t k = 0; k < kOutputs; ++k) {
        kernel.mulAdd(actual[k] + 1, in, kLength, kCoefficients[k]);
    }
    if (!allMatch()) {
        return false;
    }
    reset();
    std::uint8_t* outputs[kOutputs];
    for (std::size_t k = 0; k < kOutputs; ++k) {
        // These pointers skip the leading guard byte and stay valid through reset(), so the tile
        // call uses them again.
        outputs[k] = actual[k] + 1;
    }
    kernel.mulAddMulti(outputs, kCoefficients, kOutputs, in, kLength);
    if (!allMatch()) {
        return false;
    }
    // The same products as the sum of two sources, the second all zeros.
    reset();
    const std::uint8_t zeros[kLength] = {};
    const std::uint8_t* inputs[2] = {zeros, in};
    std::uint16_t tileCoefficients[2 * kOutputs];
    for (std::size_t k = 0; k < kOutputs; ++k) {
        // Row 0 belongs to the zero source, so its nonzero coefficients must add nothing; row 1,
        // from index 5, carries the real ones. A kernel that mixes up the two rows or their stride
        // gives other bytes.
        tileCoefficients[k] = static_cast<std::uint16_t>(0x1234 + k);
        tileCoefficients[kOutputs + k] = kCoefficients[k];
    }
    kernel.mulAddTile(outputs, kOutputs, inputs, 2, tileCoefficients, kLength);
    return allMatch();
}

const KernelMenu<Gf16Kernel>& gf16KernelMenu() {
    static const KernelMenu<Gf16Kernel> menu = [] {
        const CpuFeatures& cpu = cpuFeatures();
        // The variant functions return null when built without their instruction set, so an entry
        // may hold a null pointer even where the CPU flag is true.
        return KernelMenu<Gf16Kernel>("VORLAN_GF16_KERNEL", kPortable, passesGf16KernelSelfCheck,
                                      {{avx2Gf16Kernel(), cpu.avx2},
                                       {avx512Gf16Kernel(), cpu.avx512bw},
                                       {gfniGf16Kernel(), cpu.gfni}});
    }();
    return menu;
}

std::vector<const Gf16Kernel*> availableGf16Kernels() { return gf16KernelMenu().available(); }

const Gf16Kernel& chooseGf16Kernel(const char* requestedName) {
    return gf16KernelMenu().choose(requestedName);
}

const Gf16Kernel& activeGf16Kernel() {
    // The environment is consulted on the first call only; changing the variable later has no
    // effect on this function.
    static const Gf16Kernel& chosen = gf16KernelMenu().chooseFromEnvironment();
    return chosen;
}

} // namespace vorlan
