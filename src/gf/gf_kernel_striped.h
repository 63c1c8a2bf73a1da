// SPDX-License-Identifier: MIT
#pragma once

// The loop shared by the SIMD kernels, included by each instruction-set file
// with its own `Ops` (defined in that file's anonymous namespace, so every
// instantiation stays private to the file and its compiler flags).
//
// mulAddMulti makes one pass over the source for many outputs: the source is
// cut into strips that stay in L1, and within a strip the outputs go in
// groups whose coefficient tables fit in registers; each source vector is
// loaded (and split) once per group and applied to every output of the group.
// The last partial vector of each output goes to Ops::tail.
//
// Ops provides:
//   kWidth, kGroup                       vector bytes, outputs per group
//   Coefficient                          per-output tables in memory
//   prepare(Coefficient&, uint8_t)       builds them for a coefficient
//   Table load(const Coefficient&)       the tables in registers
//   Source split(const uint8_t* in)      loads kWidth source bytes
//   accumulate(uint8_t* out, const Source&, const Table&)
//                                        out[0..kWidth) ^= product
//   tail(uint8_t* out, const uint8_t* in, size_t n, const Coefficient&)
//                                        the same for n < kWidth bytes
// No standard library templates are used here: their instantiations would be
// shared with code compiled for the baseline instruction set.

#include <cstddef>
#include <cstdint>

namespace vorlan::striped {

constexpr std::size_t kStrip = 8192;  // source bytes per strip
constexpr std::size_t kBatch = 32;    // outputs whose tables are prepared at once

template <class Ops, std::size_t G>
void groupMulAdd(std::uint8_t* const* outputs, const typename Ops::Coefficient* coefficients,
                 std::size_t offset, const std::uint8_t* in, std::size_t length) {
    typename Ops::Table tables[G];
    for (std::size_t g = 0; g < G; ++g) {
        tables[g] = Ops::load(coefficients[g]);
    }
    std::size_t i = 0;
    for (; i + Ops::kWidth <= length; i += Ops::kWidth) {
        const typename Ops::Source source = Ops::split(in + i);
#pragma GCC unroll 16
        for (std::size_t g = 0; g < G; ++g) {
            Ops::accumulate(outputs[g] + offset + i, source, tables[g]);
        }
    }
    if (i < length) {
        for (std::size_t g = 0; g < G; ++g) {
            Ops::tail(outputs[g] + offset + i, in + i, length - i, coefficients[g]);
        }
    }
}

template <class Ops, std::size_t G>
void groupMulAddUpTo(std::size_t count, std::uint8_t* const* outputs,
                     const typename Ops::Coefficient* coefficients, std::size_t offset,
                     const std::uint8_t* in, std::size_t length) {
    if constexpr (G > 1) {
        if (count < G) {
            groupMulAddUpTo<Ops, G - 1>(count, outputs, coefficients, offset, in, length);
            return;
        }
    }
    groupMulAdd<Ops, G>(outputs, coefficients, offset, in, length);
}

template <class Ops>
void mulAddMulti(std::uint8_t* const* outputs, const std::uint8_t* coefficients,
                 std::size_t outputCount, const std::uint8_t* in, std::size_t length) {
    std::uint8_t* active[kBatch];
    typename Ops::Coefficient prepared[kBatch];
    for (std::size_t first = 0; first < outputCount; first += kBatch) {
        const std::size_t last = first + kBatch < outputCount ? first + kBatch : outputCount;
        std::size_t count = 0;
        for (std::size_t k = first; k < last; ++k) {
            if (coefficients[k] != 0) {  // a zero coefficient adds nothing
                active[count] = outputs[k];
                Ops::prepare(prepared[count], coefficients[k]);
                ++count;
            }
        }
        for (std::size_t offset = 0; offset < length; offset += kStrip) {
            const std::size_t strip = length - offset < kStrip ? length - offset : kStrip;
            for (std::size_t g = 0; g < count; g += Ops::kGroup) {
                const std::size_t size = count - g < Ops::kGroup ? count - g : Ops::kGroup;
                groupMulAddUpTo<Ops, Ops::kGroup>(size, active + g, prepared + g, offset,
                                                  in + offset, strip);
            }
        }
    }
}

template <class Ops>
void mulAdd(std::uint8_t* out, const std::uint8_t* in, std::size_t length,
            std::uint8_t coefficient) {
    mulAddMulti<Ops>(&out, &coefficient, 1, in, length);
}

} // namespace vorlan::striped
