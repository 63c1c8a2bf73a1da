// SPDX-License-Identifier: MIT
#pragma once

#include "app/file_system.h"

namespace vorlan {

// Whether the status of `record` (a DataFile or ParityFile) still stands for
// the file now at its path: the file its status was read from has not been
// replaced, resized, written or touched since. A status that was not found
// by reading it (given by a rename, by creation) carries nothing to compare
// and stands.
template <typename Record>
bool statusStillHolds(const Record& record) {
    return !record.checkedAs || fileIdentity(record.fullPath()) == record.checkedAs;
}

} // namespace vorlan
