// SPDX-License-Identifier: MIT
#pragma once

#include "ops/set_controller.h"
#include "par1/par1_set.h"

namespace vorlan::testing {

// The PAR 1 set a controller holds, for tests that look at its own records;
// an empty set when none (or a set of another format) is loaded.
inline const ParitySet& paritySetOf(const SetController& controller) {
    static const ParitySet kNone;
    const auto* set = dynamic_cast<const Par1Set*>(controller.set());
    return set != nullptr ? set->parity() : kNone;
}

} // namespace vorlan::testing
