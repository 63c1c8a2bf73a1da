// SPDX-License-Identifier: MIT
#include "app/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdint>

namespace vorlan {

namespace {

#if defined(__x86_64__) || defined(__i386__)

std::uint64_t readExtendedControlRegister0() {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    // XGETBV with ECX = 0, spelt as bytes so no compiler flag is needed.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

CpuFeatures detect() {
    CpuFeatures features;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return features;
    }
    features.ssse3 = (ecx & bit_SSSE3) != 0;
    // SSE state is always saved on x86-64, so these need no XGETBV.
    features.pclmul = (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
    const bool osSavesState = (ecx & bit_OSXSAVE) != 0;
    const bool avx = (ecx & bit_AVX) != 0;
    if (!osSavesState || !avx) {
        return features;
    }
    const std::uint64_t saved = readExtendedControlRegister0();
    const bool ymmSaved = (saved & 0x6) == 0x6;     // SSE and AVX state
    const bool zmmSaved = (saved & 0xE6) == 0xE6;  // plus opmask and both ZMM halves
    if (!ymmSaved) {
        return features;
    }
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) {
        return features;
    }
    features.avx2 = (ebx & bit_AVX2) != 0;
    const bool avx512f = (ebx & bit_AVX512F) != 0;
    const bool avx512bw = (ebx & bit_AVX512BW) != 0;
    const bool avx512vl = (ebx & bit_AVX512VL) != 0;
    features.avx512bw = zmmSaved && avx512f && avx512bw && avx512vl;
    features.gfni = features.avx512bw && (ecx & bit_GFNI) != 0;
    features.vpclmul = features.avx512bw && features.pclmul && (ecx & bit_VPCLMULQDQ) != 0;
    return features;
}

#else

CpuFeatures detect() { return CpuFeatures{}; }

#endif

} // namespace

const CpuFeatures& cpuFeatures() {
    static const CpuFeatures features = detect();
    return features;
}

} // namespace vorlan
