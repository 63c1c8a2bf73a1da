// SPDX-License-Identifier: MIT
#pragma once

#include "gf/gf_kernel.h"

namespace vorlan {

// The kernels of the instruction-set files, each compiled with its own flags.
// nullptr when the compiler could not target that set; whether the CPU runs
// one is decided by cpuFeatures().
const GfKernel* ssse3GfKernel();
const GfKernel* avx2GfKernel();
const GfKernel* avx512GfKernel();
const GfKernel* gfniGfKernel();

// The table kernel, always present.
const GfKernel& portableGfKernel();

} // namespace vorlan
