// SPDX-License-Identifier: MIT
#pragma once

#include "par2/par2_set.h"
#include "set/set_records.h"

namespace vorlan {

// A member; its intact blocks count only once it was checked.
MemberRecord recordOf(const Par2Member& member);
RecoveryFileRecord recordOf(const Par2RecoveryFile& file);

} // namespace vorlan
