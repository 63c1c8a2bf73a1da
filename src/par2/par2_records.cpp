// SPDX-License-Identifier: MIT
#include "par2/par2_records.h"

namespace vorlan {

// Turns PAR 2.0 members and recovery files into the records the set interface hands out, deriving
// only a member's held flag and block counts from its status.
MemberRecord recordOf(const Par2Member& member) {
    MemberRecord record;
    record.name = member.name;
    record.size = member.size;
    record.recoverable = member.recoverable;
    record.status = member.status;
    record.statusText = member.statusText;
    // A held flag left from an earlier status is dropped unless the status is Error.
    record.held = member.status == FileStatus::Error && member.held;
    const std::uint32_t total = member.blockCount();
    // Valid overrides blocksIntact: of 10 blocks with blocksIntact 4, Valid gives 10, any other
    // status 4.
    record.blocks = BlockCount{total, member.status == FileStatus::Valid ? total
                                                                         : member.blocksIntact};
    return record;
}

RecoveryFileRecord recordOf(const Par2RecoveryFile& file) {
    RecoveryFileRecord record;
    record.name = file.name;
    record.status = file.status;
    record.statusText = file.statusText;
    // Copied whatever the status.
    record.recoveryBlocks = file.recoveryBlocks;
    return record;
}

} // namespace vorlan
