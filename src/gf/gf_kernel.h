// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/kernel_menu.h"

namespace vorlan {

// Block kernels of GF(2^8) with the polynomial 0x11D: multiply a block of
// bytes by a coefficient and add (exclusive or) the products into one or
// several output blocks. Every kernel gives the same bytes as the portable
// product-table kernel; they differ only in speed. Lengths are arbitrary (no
// alignment or multiple of the vector width required); buffers must not
// overlap.
struct GfKernel {
    const char* name;  // "portable", "ssse3", "avx2", "avx512", "gfni"
    // out[i] ^= coefficient * in[i] for i < length.
    void (*mulAdd)(std::uint8_t* out, const std::uint8_t* in, std::size_t length,
                   std::uint8_t coefficient);
    // outputs[k][i] ^= coefficients[k] * in[i] for k < outputCount, i < length:
    // one pass over `in` for many outputs.
    void (*mulAddMulti)(std::uint8_t* const* outputs, const std::uint8_t* coefficients,
                        std::size_t outputCount, const std::uint8_t* in, std::size_t length);
};

// The kernels of this CPU as a menu (see app/kernel_menu.h), its override
// the environment variable VORLAN_GF_KERNEL.
const KernelMenu<GfKernel>& gfKernelMenu();

// The fastest kernel this CPU runs, chosen once and self-checked. The
// environment variable VORLAN_GF_KERNEL forces one by name ("portable" for the
// table kernel); an unknown or unsupported name falls back to "portable".
const GfKernel& activeGfKernel();
// Every kernel this CPU can run, the portable one first, slowest to fastest.
std::vector<const GfKernel*> availableGfKernels();

// The choice activeGfKernel() makes, for a given requested name (nullptr or
// empty: none): the requested kernel if this CPU runs it and it passes the
// self-check, else "portable"; without a request the fastest kernel that
// passes the self-check.
const GfKernel& chooseGfKernel(const char* requestedName);

// Runs `kernel` on a 63-byte block (every tail width) between guard bytes
// against the portable kernel: false when it gives other bytes or writes
// outside the block.
bool passesGfKernelSelfCheck(const GfKernel& kernel);

} // namespace vorlan
