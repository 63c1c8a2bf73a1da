// SPDX-License-Identifier: MIT
#include "set/set_records.h"

#include <algorithm>

namespace vorlan {

// Tallies recovery volumes and takes one valid volume off the spare count for each damaged
// recoverable member.
VolumeTally volumeTally(const std::vector<MemberRecord>& members,
                        const std::vector<RecoveryFileRecord>& recoveryFiles) {
    VolumeTally tally;
    std::uint64_t valid = 0;
    for (const RecoveryFileRecord& file : recoveryFiles) {
        if (file.volumeNumber == 0) continue;
        ++tally.present;
        if (file.status == FileStatus::Valid) ++valid;
    }
    std::uint64_t damaged = 0;
    for (const MemberRecord& member : members) {
        if (member.recoverable && member.status != FileStatus::Valid) ++damaged;
    }
    // Taking off the smaller count keeps the unsigned subtraction from wrapping: 2 valid and 5
    // damaged leave 0, not a huge number.
    tally.spare = valid - std::min(valid, damaged);
    return tally;
}

} // namespace vorlan
