// SPDX-License-Identifier: MIT
#include "par2/create_plan.h"

#include <algorithm>
#include <string>

namespace vorlan {
namespace {

// Turns file lengths and a request into the layout of a recovery set. shapePar2Set drives it: it
// settles the slice size first, since the input slice count depends on it, then derives the
// recovery slice count from that and splits it over the recovery files. Problems are reported as
// text in the caller's error string. The naming functions stand apart and only format the numbers
// they are given.
std::uint64_t totalSlices(const std::vector<std::uint64_t>& lengths, std::uint64_t sliceSize) {
    std::uint64_t total = 0;
    for (const std::uint64_t length : lengths) total += slicesOf(length, sliceSize);
    return total;
}

// Sizes 1, 2, 4 and so on, the last cut to what is left: 10 gives 1, 2, 4, 3. They add up to
// count, and 0 gives no sizes.
std::vector<std::uint32_t> doubling(std::uint32_t count) {
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t size = 1; count != 0; size *= 2) {
        sizes.push_back(std::min(size, count));
        count -= sizes.back();
    }
    return sizes;
}

std::string zeroPadded(std::uint32_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

} // namespace

std::uint64_t slicesOf(std::uint64_t length, std::uint64_t sliceSize) {
    // Rounds up without adding to length first, so a huge length cannot overflow: 10 bytes in
    // slices of 4 make 2 + 1 = 3. sliceSize must not be 0.
    return length / sliceSize + (length % sliceSize != 0 ? 1 : 0);
}

std::optional<std::uint64_t> sliceSizeForCount(const std::vector<std::uint64_t>& lengths,
                                               std::uint32_t sliceCount, std::string& error) {
    // Each file with data takes at least one slice at any size, so a smaller count could never be
    // reached.
    const auto withData = static_cast<std::uint64_t>(
        std::count_if(lengths.begin(), lengths.end(), [](std::uint64_t length) { return length != 0; }));
    if (sliceCount == 0 || sliceCount < withData) {
        error = "The block count (" + std::to_string(sliceCount) +
                ") cannot be smaller than the number of files (" + std::to_string(withData) + ")";
        return std::nullopt;
    }
    // The slice count falls as the size grows: search the multiples of 4
    // between 4 and the largest file rounded up, where one slice each fits.
    const std::uint64_t largest = lengths.empty() ? 0 : *std::max_element(lengths.begin(), lengths.end());
    std::uint64_t low = 1;
    // The bounds count units of 4 bytes, and high is kept at a size that fits. For lengths 10 and
    // 5 and at most 3 slices, high starts at 3; 8 bytes give 2 + 1 slices and fit, 4 bytes give 3
    // + 2 and do not, so the result is 8.
    std::uint64_t high = std::max<std::uint64_t>(largest / 4 + 1, 1);
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (totalSlices(lengths, middle * 4) <= sliceCount) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low * 4;
}

std::uint32_t recoveryCountForPercent(std::uint64_t inputSlices, std::uint32_t percent) {
    // Rounded to the nearest, but a share asked for is never none, as
    // par2 does (1 % of 40 blocks is 1 block).
    const auto count = static_cast<std::uint32_t>((inputSlices * percent + 50) / 100);
    return count == 0 && percent > 0 && inputSlices > 0 ? 1 : count;
}

std::vector<std::uint32_t> recoveryFileSizes(RecoveryFileScheme scheme,
                                             std::uint32_t recoveryCount,
                                             std::optional<std::uint32_t> fileCount,
                                             std::uint64_t largestFileSlices, std::string& error) {
    // Comes before the file count checks, so with nothing to store any file count is accepted. The
    // result is empty here as on failure; only error tells them apart.
    if (recoveryCount == 0) return {};
    if (fileCount && *fileCount == 0) {
        error = "The number of recovery files must be at least 1";
        return {};
    }
    if (fileCount && *fileCount > recoveryCount) {
        error = "There cannot be more recovery files (" + std::to_string(*fileCount) +
                ") than recovery blocks (" + std::to_string(recoveryCount) + ")";
        return {};
    }
    switch (scheme) {
    case RecoveryFileScheme::Doubling: {
        if (!fileCount) return doubling(recoveryCount);
        // Files of base, 2 base, 4 base ... slices, the last taking what is
        // left: the smallest power-of-two base for which the doubling files
        // hold every slice.
        const std::uint32_t files = *fileCount;
        // Even with base 1, the files before the last hold 2^(files - 1) - 1 slices and the last
        // needs one more: 4 files need at least 8. Testing for 32 first keeps the shift within 64
        // bits.
        if (files > 32 || (std::uint64_t{1} << (files - 1)) > recoveryCount) {
            error = std::to_string(files) + " recovery files of doubling sizes need more than " +
                    std::to_string(recoveryCount) + " recovery blocks; use -u for equal sizes";
            return {};
        }
        // The slices that the files hold together at base 1. For 20 slices in 3 files span is 7,
        // and base goes 1, 2, 4 because 14 is too few and 28 enough: the files get 4, 8 and the
        // remaining 8.
        const std::uint64_t span = (std::uint64_t{1} << files) - 1;
        std::uint64_t base = 1;
        while (base * span < recoveryCount) base *= 2;
        std::vector<std::uint32_t> sizes;
        std::uint64_t left = recoveryCount;
        for (std::uint32_t f = 0; f + 1 < files; ++f) {
            sizes.push_back(static_cast<std::uint32_t>(base << f));
            left -= base << f;
        }
        sizes.push_back(static_cast<std::uint32_t>(left));
        return sizes;
    }
    case RecoveryFileScheme::Uniform: {
        const std::uint32_t files =
            fileCount ? *fileCount : static_cast<std::uint32_t>(doubling(recoveryCount).size());
        std::vector<std::uint32_t> sizes(files, recoveryCount / files);
        // The remainder goes to the first files, one slice each: 11 slices in 4 files give 3, 3,
        // 3, 2.
        for (std::uint32_t f = 0; f < recoveryCount % files; ++f) ++sizes[f];
        return sizes;
    }
    case RecoveryFileScheme::Limited: {
        // Doubling files up to the largest power of two within the limit,
        // then as many files of the limit as keep the doubling part within
        // that reach.
        const std::uint64_t limit = std::max<std::uint64_t>(largestFileSlices, 1);
        std::uint64_t power = 1;
        while (power * 2 <= limit) power *= 2;
        // What 1, 2, 4 up to power add up to. With a limit of 10, power is 8 and reach 15; 40
        // slices need (25 + 9) / 10 = 3 full files, and the other 10 become 1, 2, 4, 3. As reach
        // is at least limit, the full files never take more than recoveryCount.
        const std::uint64_t reach = 2 * power - 1;
        std::uint64_t fullFiles = 0;
        if (recoveryCount > reach) fullFiles = (recoveryCount - reach + limit - 1) / limit;
        std::vector<std::uint32_t> sizes =
            doubling(static_cast<std::uint32_t>(recoveryCount - fullFiles * limit));
        sizes.insert(sizes.end(), fullFiles, static_cast<std::uint32_t>(limit));
        return sizes;
    }
    }
    return {};
}

std::string par2IndexName(const std::string& baseName) { return baseName + ".par2"; }

std::string par2VolumeName(const std::string& baseName, std::uint32_t firstExponent,
                           std::uint32_t count, std::uint32_t exponentEnd,
                           std::uint32_t largestCount) {
    // The widths come from values of the whole set, so its names line up: exponent 7 and count 8,
    // with an end of 100 and a largest count of 32, give ".vol007+08.par2".
    return baseName + ".vol" + zeroPadded(firstExponent, std::to_string(exponentEnd).size()) + "+" +
           zeroPadded(count, std::to_string(largestCount).size()) + ".par2";
}

std::optional<Par2Shape> shapePar2Set(const std::vector<std::uint64_t>& lengths,
                                      const std::vector<bool>& recoverable,
                                      const Par2ShapeRequest& request, std::string& error) {
    Par2Shape shape;
    if (request.sliceSize) {
        shape.sliceSize = *request.sliceSize;
    } else if (const std::optional<std::uint64_t> size =
                   sliceSizeForCount(lengths, request.sliceCount, error)) {
        shape.sliceSize = *size;
    } else {
        return std::nullopt;
    }
    // Must come before the slices are counted below, which divides by this size.
    if (shape.sliceSize == 0 || shape.sliceSize % 4 != 0) {
        error = "The block size must be a multiple of 4 above 0";
        return std::nullopt;
    }
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // Unprotected files add no input slices, though sliceSizeForCount did count them when
        // choosing the size. recoverable needs an entry for each length.
        if (!recoverable[i]) continue;
        const std::uint64_t slices = slicesOf(lengths[i], shape.sliceSize);
        shape.inputSlices += slices;
        largest = std::max(largest, slices);
    }
    if (shape.inputSlices > kMaxInputSlices) {
        error = "The files make " + std::to_string(shape.inputSlices) + " blocks of " +
                std::to_string(shape.sliceSize) +
                " bytes; at most 32768 can be protected: choose a larger block size";
        return std::nullopt;
    }
    shape.recoveryCount = request.recoveryCount.value_or(
        recoveryCountForPercent(shape.inputSlices, request.percent));
    // An empty list can also mean that no recovery slices were asked for, so failure is read from
    // error, which must not hold older text.
    error.clear();
    shape.recoveryFileSizes =
        recoveryFileSizes(request.scheme, shape.recoveryCount, request.fileCount, largest, error);
    if (!error.empty()) return std::nullopt;
    return shape;
}

} // namespace vorlan
