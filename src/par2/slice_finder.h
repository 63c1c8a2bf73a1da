// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "io/block_file.h"
#include "par2/par2_set.h"

namespace vorlan {

// A slice of a member, by member index in the set and slice number.
struct SliceKey {
    std::uint32_t member = 0;
    std::uint32_t slice = 0;
};

// A slice found whole in a file: the bytes at `offset` (the slice's length
// of them; a short last slice is padded with zeros) hash to its checksums.
struct FoundSlice {
    SliceKey key;
    std::uint64_t offset = 0;
};

// The slice checksums of a set, indexed by CRC32 for finding slices at any
// offset of any file. A slice is either full (the slice size of bytes) or
// the short last slice of its member, whose checksums cover its bytes
// followed by zeros up to the slice size.
class SliceIndex {
public:
    explicit SliceIndex(const Par2Set& set);

    struct Tail {
        std::uint64_t length;  // bytes of data, less than the slice size
        std::uint32_t crc;
        Md5Digest md5;
        SliceKey key;
    };

    std::uint64_t sliceSize() const { return sliceSize_; }
    // The full slices with this CRC (null when none).
    const std::vector<SliceKey>* fullWithCrc(std::uint32_t crc) const;
    const Md5Digest& md5Of(const SliceKey& key) const;
    const std::vector<Tail>& tails() const { return tails_; }
    const std::vector<std::uint64_t>& tailLengths() const { return tailLengths_; }
    bool empty() const { return full_.empty() && tails_.empty(); }
    bool hasFull() const { return !full_.empty(); }

private:
    const Par2Set& set_;
    std::uint64_t sliceSize_;
    std::unordered_map<std::uint32_t, std::vector<SliceKey>> full_;
    // One bit per value of a CRC's low 16 bits, set when a full slice has
    // it: the window sliding past damage asks at every byte, and this
    // answers most of those asks without the map.
    std::vector<std::uint64_t> crcFilter_ = std::vector<std::uint64_t>(1024, 0);
    std::vector<Tail> tails_;
    std::vector<std::uint64_t> tailLengths_;  // distinct, ascending
};

// Finds the slices of a set in one file: first where they belong when the
// file is in order, then, past damage, at any offset by moving a window of
// the slice size over the file one byte at a time with a rolling CRC32,
// each CRC hit confirmed by MD5. So slices survive bytes inserted or cut
// before them. A short last slice is looked for right after the full slices
// found, at the start and at the end of the file. The file is read in
// pieces; memory does not grow with the slice size or the file.
//
// False with `error` set when the file cannot be opened or read; a missing
// or empty file finds nothing. Every slice found was confirmed by its MD5,
// so a file another program is writing may be read (`whileWritten`): what
// it holds at the time of the read is what was found.
bool findSlices(const std::string& path, const SliceIndex& index, std::vector<FoundSlice>& found,
                std::string& error, WhileWritten whileWritten = WhileWritten::Refuse);

} // namespace vorlan
