// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/kernel_menu.h"

namespace vorlan {

// Block kernels of GF(2^16) (polynomial 0x1100B, see gf16_field.h): multiply
// a region of 16-bit little-endian words by a coefficient and add (exclusive
// or) the products into one or several output regions. Every kernel gives
// the same bytes as the portable split-table kernel; they differ only in
// speed. Lengths are in bytes and need no alignment; an odd last byte is the
// low byte of a word whose high byte is zero, and only its low byte is
// written. Buffers must not overlap.
struct Gf16Kernel {
    const char* name;  // "portable", "avx2", "avx512", "gfni"
    // out[w] ^= coefficient * in[w] for every word w of the region.
    void (*mulAdd)(std::uint8_t* out, const std::uint8_t* in, std::size_t length,
                   std::uint16_t coefficient);
    // outputs[k][w] ^= coefficients[k] * in[w] for k < outputCount: one pass
    // over `in`, each loaded piece of it applied to several outputs.
    void (*mulAddMulti)(std::uint8_t* const* outputs, const std::uint16_t* coefficients,
                        std::size_t outputCount, const std::uint8_t* in, std::size_t length);
    // outputs[k][w] ^= the sum over j < inputCount of
    // coefficients[j * outputCount + k] * inputs[j][w], every region `length`
    // bytes: the work of inputCount mulAddMulti calls, with each output
    // region read and written about once instead of once per input.
    void (*mulAddTile)(std::uint8_t* const* outputs, std::size_t outputCount,
                       const std::uint8_t* const* inputs, std::size_t inputCount,
                       const std::uint16_t* coefficients, std::size_t length);
};

// The kernels of this CPU as a menu (see app/kernel_menu.h), its override
// the environment variable VORLAN_GF16_KERNEL.
const KernelMenu<Gf16Kernel>& gf16KernelMenu();

// The fastest kernel this CPU runs, chosen once and self-checked. The
// environment variable VORLAN_GF16_KERNEL forces one by name; an unknown or
// unsupported name falls back to "portable".
const Gf16Kernel& activeGf16Kernel();
// Every kernel this CPU can run, the portable one first, slowest to fastest.
std::vector<const Gf16Kernel*> availableGf16Kernels();

// The choice activeGf16Kernel() makes for a requested name (nullptr or empty:
// none): that kernel if this CPU runs it and it passes the self-check, else
// "portable"; without a request the fastest kernel that passes.
const Gf16Kernel& chooseGf16Kernel(const char* requestedName);

// Runs `kernel` on a 255-byte region (every tail width, the odd last byte
// included) between guard bytes against the portable kernel: false when it
// gives other bytes or writes outside the region.
bool passesGf16KernelSelfCheck(const Gf16Kernel& kernel);

} // namespace vorlan
