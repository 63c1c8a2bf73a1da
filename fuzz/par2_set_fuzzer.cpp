// SPDX-License-Identifier: MIT
// PAR 2.0 set assembly, and the check of what it assembled, on arbitrary
// bytes written as two PAR 2.0 files of one directory (the first input byte
// says where the input is cut in two). A loaded set must name only safe,
// distinct paths, agree with itself on slice counts, and point at recovery
// data inside its files; a refused set is empty and says why.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <sys/stat.h>

#include "fuzz_check.h"
#include "par2/member_path.h"
#include "par2/par2_check.h"
#include "par2/par2_format.h"
#include "par2/par2_set.h"
#include "scratch_directory.h"

using namespace vorlan;
using vorlan::fuzz::require;

namespace {

std::uint64_t fileSize(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

void checkLoaded(const Par2Set& set) {
    require(set.sliceSize != 0 && set.sliceSize % 4 == 0 && set.sliceSize <= kMaxSliceSize,
            "an unusable slice size was taken");
    std::set<std::string> names;
    std::uint64_t inputs = 0;
    for (const Par2Member& member : set.members) {
        require(isSafeMemberPath(member.name), "a member path is not safe");
        require(names.insert(member.name).second, "two members share a path");
        const std::uint64_t slices = member.size / set.sliceSize + (member.size % set.sliceSize != 0);
        if (member.recoverable) {
            require(member.slices.size() == slices, "a member's checksums do not match its length");
            require(member.firstInputSlice == inputs, "input slices are not numbered in order");
            inputs += slices;
        } else {
            require(member.slices.empty() || member.slices.size() == slices,
                    "a member's checksums do not match its length");
        }
    }
    require(inputs == set.inputSliceCount && inputs <= par2_format::kMaxInputSlices,
            "the input slice count is wrong");
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < set.recoverySlices.size(); ++i) {
        const Par2RecoverySlice& slice = set.recoverySlices[i];
        require(slice.exponent < 65535, "an exponent was not reduced");
        require(i == 0 || slice.exponent > previous, "exponents are not distinct and ascending");
        previous = slice.exponent;
        require(slice.file < set.recoveryFiles.size(), "a recovery slice in no file");
        const std::uint64_t size = fileSize(set.recoveryFilePath(set.recoveryFiles[slice.file]));
        require(slice.dataOffset + set.sliceSize <= size, "recovery data runs past its file");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const fuzz::ScratchDirectory scratch;
    const std::size_t cut = std::min<std::size_t>(size - 1, static_cast<std::size_t>(data[0]) * 16);
    scratch.write("set.par2", data + 1, cut);
    scratch.write("set.vol0+1.par2", data + 1 + cut, size - 1 - cut);

    Par2Set set;
    std::string error;
    if (!set.load(scratch.path() + "/set.par2", error)) {
        require(!error.empty(), "a refused set does not say why");
        require(set.members.empty() && set.recoverySlices.empty(), "a refused set is not empty");
        return 0;
    }
    checkLoaded(set);
    // Members named like the PAR files are checked against them: the slice
    // search then runs over hostile bytes with hostile checksums.
    if (set.sliceSize <= 4096) {
        Par2Check check;
        check.run(set);
        require(check.missingBlocks <= set.inputSliceCount, "more blocks missing than the set has");
        for (const Par2Member& member : set.members) {
            require(member.blocksIntact <= member.blockCount(), "more blocks intact than a member has");
        }
    }
    return 0;
}
