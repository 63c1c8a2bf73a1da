// SPDX-License-Identifier: MIT
// Affine kernel, 64 bytes (32 words) per step. Multiplication by a constant
// is a linear map of the 16 bits of a word: four 8x8 bit matrices, from the
// low and the high byte of the source to the low and the high byte of the
// product. GF2P8AFFINEQB applies one 8x8 matrix per 64-bit group of bytes, so
// each 128-bit lane of the source is shuffled into its 8 low bytes and its 8
// high bytes (one group each), and once more the other way round. With the
// matrices (low to low, high to high) on the first and (high to low, low to
// high) on the second, two affine steps and an exclusive or give the
// product's low and high bytes in the same shuffled order, and one shuffle
// puts them back in word order.
#include "gf/gf16_kernel_variants.h"

#if defined(__GFNI__) && defined(__AVX512BW__) && defined(__AVX512F__)

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "gf/gf16_kernel_tables.h"
#include "gf/gf16_kernel_tiled.h"

namespace vorlan {

namespace {

// The 8x8 bit matrix, in GF2P8AFFINEQB's layout (row i in byte 7 - i), that
// maps source bits [sourceBit, sourceBit + 8) to product bits
// [productBit, productBit + 8) given the product of every source bit.
//
// The eight product bytes are the block's columns; a bit transpose (three
// exchanges of bit groups) makes them rows, and the row of product bit i
// goes to byte 7 - i. A repair prepares one block set per source and output,
// millions of them, so this is kept to a few dozen operations.
std::uint64_t affineBlock(const std::uint16_t basis[16], int sourceBit, int productBit) {
    std::uint64_t x = 0;
    for (int j = 0; j < 8; ++j) {
        x |= static_cast<std::uint64_t>((basis[sourceBit + j] >> productBit) & 0xFFu) << (8 * j);
    }
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    x ^= t ^ (t << 28);
    return __builtin_bswap64(x);
}

// A 512-bit vector whose four 128-bit lanes are each `first`, `second`.
__m512i repeatInLanes(std::uint64_t first, std::uint64_t second) {
    const auto a = static_cast<long long>(first);
    const auto b = static_cast<long long>(second);
    return _mm512_set_epi64(b, a, b, a, b, a, b, a);
}

// Byte shuffles within each lane (byte indices, little-endian in each half).
constexpr std::uint64_t kEvenBytes = 0x0E0C0A0806040200;  // 0, 2, ..., 14
constexpr std::uint64_t kOddBytes = 0x0F0D0B0907050301;   // 1, 3, ..., 15
constexpr std::uint64_t kInterleaveFirst = 0x0B030A0209010800;   // 0, 8, 1, 9, ...
constexpr std::uint64_t kInterleaveSecond = 0x0F070E060D050C04;  // ..., 7, 15

struct GfniOps {
    static constexpr std::size_t kWidth = 64;
    static constexpr std::size_t kGroup = 8;

    struct Coefficient {
        std::uint64_t lowToLow, highToHigh, highToLow, lowToHigh;
    };
    struct Table {
        __m512i same;   // per lane: low to low, high to high
        __m512i cross;  // per lane: high to low, low to high
    };
    struct Source {
        __m512i sorted;   // per lane: 8 low bytes, 8 high bytes
        __m512i swapped;  // per lane: 8 high bytes, 8 low bytes
    };

    static void prepare(Coefficient& coefficient, std::uint16_t c) {
        std::uint16_t basis[16];
        buildGf16Basis(basis, c);
        coefficient.lowToLow = affineBlock(basis, 0, 0);
        coefficient.highToHigh = affineBlock(basis, 8, 8);
        coefficient.highToLow = affineBlock(basis, 8, 0);
        coefficient.lowToHigh = affineBlock(basis, 0, 8);
    }
    static Table load(const Coefficient& c) {
        return {repeatInLanes(c.lowToLow, c.highToHigh), repeatInLanes(c.highToLow, c.lowToHigh)};
    }
    static Source split(const std::uint8_t* in) {
        const __m512i sort = repeatInLanes(kEvenBytes, kOddBytes);
        const __m512i swap = repeatInLanes(kOddBytes, kEvenBytes);
        const __m512i words = _mm512_loadu_si512(in);
        return {_mm512_shuffle_epi8(words, sort), _mm512_shuffle_epi8(words, swap)};
    }
    static void accumulate(std::uint8_t* out, const Source& source, const Table& table) {
        const __m512i unsort = repeatInLanes(kInterleaveFirst, kInterleaveSecond);
        const __m512i product =
            _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(source.sorted, table.same, 0),
                             _mm512_gf2p8affine_epi64_epi8(source.swapped, table.cross, 0));
        _mm512_storeu_si512(out, _mm512_xor_si512(_mm512_loadu_si512(out),
                                                  _mm512_shuffle_epi8(product, unsort)));
    }
};

// Sums of many sources: each output's product is kept in a register across
// all the sources, in the shuffled byte order the affine steps give (a
// shuffle commutes with exclusive or), and put back in word order, added to
// the output and stored once. Per source and output that leaves two affine
// steps and one three-way exclusive or; the tables come from L1.
constexpr std::size_t kTileGroup = 8;     // outputs summed in registers at once
constexpr std::size_t kTileStrip = 2048;  // bytes of each source kept in L1 across the groups
// Sources summed before the group's outputs are updated: their tables (128
// bytes per source and output) stay in L1 across the strip.
constexpr std::size_t kTileSources = 16;
// Bytes of all the sources together run group by group (see gfniMulAddTile).
constexpr std::size_t kTileReachBytes = std::size_t{512} << 10;

struct alignas(64) TileTable {
    __m512i same;
    __m512i cross;
};

// acc[g] = the shuffled sum over the sources of tables[j * stride + g] * source j, 64 bytes.
template <std::size_t G>
void sumGroup(__m512i acc[G], const TileTable* tables, std::size_t stride, const std::uint8_t* const* sources,
              std::size_t sourceCount, std::size_t offset) {
    const __m512i sort = repeatInLanes(kEvenBytes, kOddBytes);
    const __m512i swap = repeatInLanes(kOddBytes, kEvenBytes);
    for (std::size_t g = 0; g < G; ++g) {
        acc[g] = _mm512_setzero_si512();
    }
    for (std::size_t j = 0; j < sourceCount; ++j) {
        const __m512i words = _mm512_loadu_si512(sources[j] + offset);
        const __m512i sorted = _mm512_shuffle_epi8(words, sort);
        const __m512i swapped = _mm512_shuffle_epi8(words, swap);
        const TileTable* row = tables + j * stride;
#pragma GCC unroll 8
        for (std::size_t g = 0; g < G; ++g) {
            acc[g] = _mm512_ternarylogic_epi64(acc[g], _mm512_gf2p8affine_epi64_epi8(sorted, row[g].same, 0),
                                               _mm512_gf2p8affine_epi64_epi8(swapped, row[g].cross, 0), 0x96);
        }
    }
}

template <std::size_t G>
void tileGroup(std::uint8_t* const* outputs, const TileTable* tables, std::size_t stride,
               const std::uint8_t* const* sources, std::size_t sourceCount, std::size_t offset,
               std::size_t length) {
    const __m512i unsort = repeatInLanes(kInterleaveFirst, kInterleaveSecond);
    for (std::size_t i = offset; i < offset + length; i += 64) {
        __m512i acc[G];
        sumGroup<G>(acc, tables, stride, sources, sourceCount, i);
#pragma GCC unroll 8
        for (std::size_t g = 0; g < G; ++g) {
            _mm512_storeu_si512(outputs[g] + i, _mm512_xor_si512(_mm512_loadu_si512(outputs[g] + i),
                                                                 _mm512_shuffle_epi8(acc[g], unsort)));
        }
    }
}

template <std::size_t G>
void tileGroupUpTo(std::size_t count, std::uint8_t* const* outputs, const TileTable* tables, std::size_t stride,
                   const std::uint8_t* const* sources, std::size_t sourceCount, std::size_t offset,
                   std::size_t length) {
    if constexpr (G > 1) {
        if (count < G) {
            tileGroupUpTo<G - 1>(count, outputs, tables, stride, sources, sourceCount, offset, length);
            return;
        }
    }
    tileGroup<G>(outputs, tables, stride, sources, sourceCount, offset, length);
}

void gfniMulAddTile(std::uint8_t* const* outputs, std::size_t outputCount, const std::uint8_t* const* inputs,
                    std::size_t inputCount, const std::uint16_t* coefficients, std::size_t length) {
    if (outputCount == 0 || inputCount == 0) {
        return;
    }
    TileTable* const tables = gf16_tiled::threadScratch<TileTable>(inputCount * outputCount);
    for (std::size_t i = 0; i < inputCount * outputCount; ++i) {
        GfniOps::Coefficient c;
        GfniOps::prepare(c, coefficients[i]);
        const GfniOps::Table table = GfniOps::load(c);
        tables[i] = {table.same, table.cross};
    }
    // A reach of the sources that stays in L2 is run group by group, each
    // group strip by strip: a group's tables are then read from memory once
    // per reach, not once per strip (with many outputs the tables of a whole
    // call are megabytes, more than the sources and outputs of a reach).
    const std::size_t whole = length - length % 64;
    const std::size_t reach = std::max(kTileStrip, kTileReachBytes / inputCount / kTileStrip * kTileStrip);
    for (std::size_t first = 0; first < whole; first += reach) {
        const std::size_t end = whole - first < reach ? whole : first + reach;
        for (std::size_t g = 0; g < outputCount; g += kTileGroup) {
            const std::size_t size = outputCount - g < kTileGroup ? outputCount - g : kTileGroup;
            for (std::size_t offset = first; offset < end; offset += kTileStrip) {
                const std::size_t strip = end - offset < kTileStrip ? end - offset : kTileStrip;
                for (std::size_t j = 0; j < inputCount; j += kTileSources) {
                    const std::size_t sources = inputCount - j < kTileSources ? inputCount - j : kTileSources;
                    tileGroupUpTo<kTileGroup>(size, outputs + g, tables + j * outputCount + g, outputCount,
                                              inputs + j, sources, offset, strip);
                }
            }
        }
    }
    if (whole == length) {
        return;
    }
    // The last partial vector: zero-padded copies of the sources, the products
    // of whose low bytes are those of the partial words.
    const std::size_t rest = length - whole;
    gf16_tiled::OwnedArray<GfniOps, TileTable> padded(inputCount);  // 128 bytes each, aligned
    gf16_tiled::OwnedArray<GfniOps, const std::uint8_t*> sources(inputCount);
    for (std::size_t j = 0; j < inputCount; ++j) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(&padded.items[j]);
        std::memset(bytes, 0, 64);
        std::memcpy(bytes, inputs[j] + whole, rest);
        sources.items[j] = bytes;
    }
    const __m512i unsort = repeatInLanes(kInterleaveFirst, kInterleaveSecond);
    for (std::size_t k = 0; k < outputCount; ++k) {
        __m512i acc[1];
        sumGroup<1>(acc, tables + k, outputCount, sources.items, inputCount, 0);
        alignas(64) std::uint8_t product[64];
        _mm512_store_si512(product, _mm512_shuffle_epi8(acc[0], unsort));
        for (std::size_t i = 0; i < rest; ++i) {
            outputs[k][whole + i] ^= product[i];
        }
    }
}

const Gf16Kernel kKernel{"gfni", gf16_tiled::mulAdd<GfniOps>, gf16_tiled::mulAddMulti<GfniOps>, gfniMulAddTile};

} // namespace

const Gf16Kernel* gfniGf16Kernel() { return &kKernel; }

} // namespace vorlan

#else

namespace vorlan {
const Gf16Kernel* gfniGf16Kernel() { return nullptr; }
} // namespace vorlan

#endif
