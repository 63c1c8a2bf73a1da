// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

#include "par2/par2_check.h"
#include "par2/par2_set.h"

namespace vorlan {

// Rebuilds every member of the recovery set that a check found not Valid.
// Every intact slice found anywhere is copied; the slices found nowhere are
// computed from as many recovery slices, by solving the GF(2^16) system for
// exactly those inputs (other recovery slices are tried when a choice gives
// a singular system). Each rebuilt file is written to a temporary beside its
// target (missing directories inside the set's directory are created), its
// MD5 is checked, and all are published together or none is. Memory is
// bounded by `memoryBudget` bytes of working buffers whatever the set's
// slice size; slices are streamed from their files.
//
// Afterwards the set is checked again into `check`. False with `error`
// holding the reason; the targets are then untouched.
bool repairPar2Set(Par2Set& set, Par2Check& check, std::string& error,
                   std::size_t memoryBudget = std::size_t{64} << 20);

} // namespace vorlan
