// SPDX-License-Identifier: MIT
#pragma once

// The sizing rules of a new PAR 2.0 set, chosen so that the same request
// gives the same slices, the same recovery files and the same names as the
// common command-line client does.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlan {

// The smallest slice size, a multiple of 4, that cuts files of `lengths`
// into at most `sliceCount` slices (a file of length 0 takes none). No
// value, with `error` set, when `sliceCount` is 0 or below the number of
// files with data.
std::optional<std::uint64_t> sliceSizeForCount(const std::vector<std::uint64_t>& lengths,
                                               std::uint32_t sliceCount, std::string& error);

// Slices of a file of `length` bytes.
std::uint64_t slicesOf(std::uint64_t length, std::uint64_t sliceSize);

// `percent` of `inputSlices`, rounded to the nearest (a half up); at least 1
// when neither is 0.
std::uint32_t recoveryCountForPercent(std::uint64_t inputSlices, std::uint32_t percent);

// How recovery slices are shared among the recovery files.
enum class RecoveryFileScheme {
    Doubling,  // 1, 2, 4, ... slices; with a file count, a doubling base
    Uniform,   // the same count in each file (the first ones one more)
    Limited,   // doubling, no file holding more slices than the largest input file
};

// Slices per recovery file, in exponent order, for `recoveryCount` slices.
// `fileCount` is the number of recovery files asked for (Doubling and
// Uniform; none: as many as plain doubling gives); `largestFileSlices` the
// slices of the largest input file (Limited). Empty with `error` set when
// the request cannot be met. No slices: no recovery file.
std::vector<std::uint32_t> recoveryFileSizes(RecoveryFileScheme scheme,
                                             std::uint32_t recoveryCount,
                                             std::optional<std::uint32_t> fileCount,
                                             std::uint64_t largestFileSlices, std::string& error);

// Input slices a recovery set can have, and the slice count the slice size
// is chosen for when nothing else is asked.
inline constexpr std::uint64_t kMaxInputSlices = 32768;
inline constexpr std::uint32_t kDefaultSliceCount = 2000;

// What is asked of a new set's shape.
struct Par2ShapeRequest {
    // None: the smallest that cuts the files into at most `sliceCount`.
    std::optional<std::uint64_t> sliceSize;
    std::uint32_t sliceCount = kDefaultSliceCount;
    // None: `percent` of the input slices.
    std::optional<std::uint32_t> recoveryCount;
    std::uint32_t percent = 10;
    RecoveryFileScheme scheme = RecoveryFileScheme::Doubling;
    std::optional<std::uint32_t> fileCount;
};

// A new set's slice size and recovery layout.
struct Par2Shape {
    std::uint64_t sliceSize = 0;
    std::uint64_t inputSlices = 0;  // of the recoverable files
    std::uint32_t recoveryCount = 0;
    std::vector<std::uint32_t> recoveryFileSizes;
};

// The shape of a set of files of `lengths` (each above 0), `recoverable`
// telling which are protected. No value, with `error` set, when the request
// cannot be met (more than kMaxInputSlices input slices among them).
std::optional<Par2Shape> shapePar2Set(const std::vector<std::uint64_t>& lengths,
                                      const std::vector<bool>& recoverable,
                                      const Par2ShapeRequest& request, std::string& error);

// "BASE.par2", the index file without recovery slices.
std::string par2IndexName(const std::string& baseName);
// "BASE.volFIRST+COUNT.par2": FIRST zero-padded to the digits of the last
// exponent of the whole set plus one, COUNT to those of the largest count
// of any recovery file of the set.
std::string par2VolumeName(const std::string& baseName, std::uint32_t firstExponent,
                           std::uint32_t count, std::uint32_t exponentEnd,
                           std::uint32_t largestCount);

} // namespace vorlan
