// SPDX-License-Identifier: MIT
#pragma once

// The loop shared by the GF(2^16) SIMD kernels, included by each
// instruction-set file with its own `Ops` (defined in that file's anonymous
// namespace, so every instantiation stays private to the file and its
// compiler flags).
//
// mulAddMulti makes one pass over the source for many outputs: the source is
// cut into strips that stay in L1, and within a strip the outputs go in
// groups whose coefficient tables fit in registers; each source vector is
// loaded and split into table indices once per group and its products are
// added to every output of the group. The last partial vector is handled by
// the same vector code on a zero-padded copy, whose low bytes are the
// products of the partial words (an odd last byte included).
//
// Ops provides:
//   kWidth, kGroup                       bytes per step, outputs per group
//   Coefficient                          per-output tables in memory
//   prepare(Coefficient&, uint16_t)      builds them for a coefficient
//   Table load(const Coefficient&)       the tables in registers
//   Source split(const uint8_t* in)      loads kWidth source bytes
//   accumulate(uint8_t* out, const Source&, const Table&)
//                                        out[0..kWidth) ^= product
// No standard library templates are used here: their instantiations would be
// shared with code compiled for the baseline instruction set.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorlan::gf16_tiled {

constexpr std::size_t kStrip = 8192;  // source bytes per strip
constexpr std::size_t kBatch = 32;    // outputs whose tables are prepared at once
constexpr std::size_t kTileStrip = 4096;  // bytes of each source and output per step of mulAddTile

template <class Ops, std::size_t G>
void groupMulAdd(std::uint8_t* const* outputs, const typename Ops::Coefficient* coefficients,
                 std::size_t offset, const std::uint8_t* in, std::size_t length) {
    typename Ops::Table tables[G];
    for (std::size_t g = 0; g < G; ++g) {
        tables[g] = Ops::load(coefficients[g]);
    }
    for (std::size_t i = 0; i < length; i += Ops::kWidth) {
        const typename Ops::Source source = Ops::split(in + i);
#pragma GCC unroll 16
        for (std::size_t g = 0; g < G; ++g) {
            Ops::accumulate(outputs[g] + offset + i, source, tables[g]);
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
void tailMulAdd(std::uint8_t* const* outputs, const typename Ops::Coefficient* coefficients,
                std::size_t count, const std::uint8_t* in, std::size_t length) {
    alignas(64) std::uint8_t source[Ops::kWidth] = {};
    std::memcpy(source, in, length);
    const typename Ops::Source split = Ops::split(source);
    for (std::size_t k = 0; k < count; ++k) {
        alignas(64) std::uint8_t product[Ops::kWidth] = {};
        Ops::accumulate(product, split, Ops::load(coefficients[k]));
        for (std::size_t i = 0; i < length; ++i) {
            outputs[k][i] ^= product[i];
        }
    }
}

template <class Ops>
void mulAddMulti(std::uint8_t* const* outputs, const std::uint16_t* coefficients,
                 std::size_t outputCount, const std::uint8_t* in, std::size_t length) {
    const std::size_t whole = length - length % Ops::kWidth;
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
        for (std::size_t offset = 0; offset < whole; offset += kStrip) {
            const std::size_t strip = whole - offset < kStrip ? whole - offset : kStrip;
            for (std::size_t g = 0; g < count; g += Ops::kGroup) {
                const std::size_t size = count - g < Ops::kGroup ? count - g : Ops::kGroup;
                groupMulAddUpTo<Ops, Ops::kGroup>(size, active + g, prepared + g, offset,
                                                  in + offset, strip);
            }
        }
        if (whole < length) {
            std::uint8_t* tails[kBatch];
            for (std::size_t k = 0; k < count; ++k) {
                tails[k] = active[k] + whole;
            }
            tailMulAdd<Ops>(tails, prepared, count, in + whole, length - whole);
        }
    }
}

// An array freed when it goes out of scope (instantiated per Ops, so it stays
// private to the kernel's file).
template <class Ops, class T>
struct OwnedArray {
    explicit OwnedArray(std::size_t count) : items(new T[count]) {}
    OwnedArray(const OwnedArray&) = delete;
    OwnedArray& operator=(const OwnedArray&) = delete;
    ~OwnedArray() { delete[] items; }
    T* items;
};

// Room for `count` items of T, kept by the calling thread from call to call:
// the tables of a tile call allocated afresh each time left a thread that
// multiplies many batches with megabytes of freed pages in its heap.
template <class T>
T* threadScratch(std::size_t count) {
    thread_local std::vector<T> scratch;
    if (scratch.size() < count) scratch.resize(count);
    return scratch.data();
}

// Many sources into many outputs. Every coefficient table is prepared once
// per call; then, strip by strip, each group of outputs takes the products
// of every source's strip before the next group comes, so the group's strips
// stay in L1 and the sources' strips in L2, and each output goes through
// memory once per call however many sources it sums.
template <class Ops>
void mulAddTile(std::uint8_t* const* outputs, std::size_t outputCount,
                const std::uint8_t* const* inputs, std::size_t inputCount,
                const std::uint16_t* coefficients, std::size_t length) {
    const std::size_t whole = length - length % Ops::kWidth;
    typename Ops::Coefficient* const prepared = threadScratch<typename Ops::Coefficient>(inputCount * outputCount);
    for (std::size_t i = 0; i < inputCount * outputCount; ++i) {
        Ops::prepare(prepared[i], coefficients[i]);
    }
    for (std::size_t offset = 0; offset < whole; offset += kTileStrip) {
        const std::size_t strip = whole - offset < kTileStrip ? whole - offset : kTileStrip;
        for (std::size_t g = 0; g < outputCount; g += Ops::kGroup) {
            const std::size_t size = outputCount - g < Ops::kGroup ? outputCount - g : Ops::kGroup;
            for (std::size_t j = 0; j < inputCount; ++j) {
                groupMulAddUpTo<Ops, Ops::kGroup>(size, outputs + g, prepared + j * outputCount + g,
                                                  offset, inputs[j] + offset, strip);
            }
        }
    }
    if (whole < length) {
        OwnedArray<Ops, std::uint8_t*> tails(outputCount);
        for (std::size_t k = 0; k < outputCount; ++k) {
            tails.items[k] = outputs[k] + whole;
        }
        for (std::size_t j = 0; j < inputCount; ++j) {
            tailMulAdd<Ops>(tails.items, prepared + j * outputCount, outputCount, inputs[j] + whole,
                            length - whole);
        }
    }
}

template <class Ops>
void mulAdd(std::uint8_t* out, const std::uint8_t* in, std::size_t length,
            std::uint16_t coefficient) {
    mulAddMulti<Ops>(&out, &coefficient, 1, in, length);
}

} // namespace vorlan::gf16_tiled
