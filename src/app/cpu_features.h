// SPDX-License-Identifier: MIT
#pragma once

namespace vorlan {

// Instruction sets the CPU has and the operating system saves the state of
// (AVX and AVX-512 registers are only usable when XGETBV says the OS keeps
// them across context switches). All false on other architectures.
struct CpuFeatures {
    bool ssse3 = false;
    bool pclmul = false;    // PCLMULQDQ with SSE4.1
    bool avx2 = false;
    bool avx512bw = false;  // with AVX-512F and VL
    bool gfni = false;      // GF2P8AFFINEQB on 512-bit registers (also needs avx512bw)
    bool vpclmul = false;   // VPCLMULQDQ on 512-bit registers (also needs avx512bw and pclmul)
};

// Detected once, on first use; thread-safe.
const CpuFeatures& cpuFeatures();

} // namespace vorlan
