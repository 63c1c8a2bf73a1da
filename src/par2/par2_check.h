// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/progress.h"
#include "par2/par2_set.h"
#include "par2/slice_finder.h"

namespace vorlan {

// Where one slice of a member was found whole.
struct SliceLocation {
    std::int32_t source = -1;  // index into Par2Check::sources; -1: not found
    std::uint64_t offset = 0;
    bool found() const { return source >= 0; }
};

struct Par2CheckOptions {
    // Files that may hold slices (a member split in two, joined to another,
    // renamed with a suffix): always scanned.
    std::vector<std::string> extraFiles;
    // Also scan every other file of the directories the members are in.
    bool scanDirectory = false;
    // Only `extraFiles` may hold a member whole (Misnamed): the other files
    // of a damaged member's folder are not looked at for its content, and
    // with scanDirectory are read for slices only.
    bool namedOnly = false;
    // A member already Valid whose file is still the very file found Valid
    // (its checkedAs identity) is not read again.
    bool keepUnchangedValid = false;
    // Told "Validating  --  NAME" before each member (may be null); a false
    // answer stops the check, which then reports `cancelled`.
    ProgressCallback progress = nullptr;
    void* progressContext = nullptr;
    // Told each file's outcome as it is known (may be null).
    SetJournal* journal = nullptr;
};

// Checks every member of a set on disk and finds every intact slice.
//
// A member is Valid (its length and full MD5 match), Missing, Misnamed (its
// whole content is in another file of its directory or an extra file: same
// length, MD5 of the first 16 KiB, then full MD5), Corrupt ("N of M blocks damaged", the intact
// ones found in the member's own file at any offset), or Error (unreadable,
// or its path would lead out of the set's directory through a symbolic
// link). Slices found anywhere count for repair; "need" counts the slices of
// the recovery set found nowhere against the recovery slices present.
class Par2Check {
public:
    // Updates the members' status, text, intact blocks and found name.
    void run(Par2Set& set, const Par2CheckOptions& options = {});

    std::vector<std::string> sources;                 // paths slices were found in
    std::vector<std::vector<SliceLocation>> located;  // [member][slice]

    // Slices of recoverable members that are not Valid, found nowhere.
    std::uint32_t missingBlocks = 0;
    std::uint32_t recoveryBlocks = 0;
    // Some member is not Valid.
    bool repairNeeded = false;
    // Every member of the recovery set can be rebuilt: enough recovery slices
    // for the missing ones, and no member that cannot be read safely.
    bool repairable = false;
    // Why a repair would refuse although the recovery slices suffice in
    // number (more missing slices than one solve takes); empty otherwise.
    std::string refusal;
    bool cancelled = false;
    // How many more recovery slices a repair needs (0 when repairable).
    std::uint32_t need() const { return missingBlocks > recoveryBlocks ? missingBlocks - recoveryBlocks : 0; }
    // True when a run has placed every slice of `set` (found or not): a set
    // whose statuses were only remembered or assumed has not been placed.
    bool placed(const Par2Set& set) const;

private:
    std::int32_t sourceIndex(const std::string& path);

    std::unordered_map<std::string, std::int32_t> sourceIndices_;  // of `sources`
    void record(const std::vector<FoundSlice>& found, std::int32_t source);
};

} // namespace vorlan
