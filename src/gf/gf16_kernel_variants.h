// SPDX-License-Identifier: MIT
#pragma once

#include "gf/gf16_kernel.h"

namespace vorlan {

// The kernels of the instruction-set files, each compiled with its own flags.
// nullptr when the compiler could not target that set; whether the CPU runs
// one is decided by cpuFeatures().
const Gf16Kernel* avx2Gf16Kernel();
const Gf16Kernel* avx512Gf16Kernel();
const Gf16Kernel* gfniGf16Kernel();

// The table kernel, always present.
const Gf16Kernel& portableGf16Kernel();

} // namespace vorlan
