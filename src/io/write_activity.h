// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace vorlan {

// Whether some process holds a file open for writing.
enum class WriteActivity {
    None,     // no process has it open for writing
    Writing,  // some process (this one included) has it open for writing
    Unknown,  // Linux cannot tell this process (see writeActivity)
};

// Asks about the regular file open as `descriptor` (read-only). A read lease
// answers for every process on the machine, but is granted only on the
// owner's files (or with CAP_LEASE) and on file systems that support leases.
// Otherwise the descriptors of every process in /proc are looked through;
// the processes of other users cannot be looked into without privileges, and
// when any of them could not be, a file nobody visible writes is Unknown.
WriteActivity writeActivity(int descriptor);
// Only the lease: cheap, for readers, which may read a file when it cannot
// be told (Unknown for files of other users).
WriteActivity writeActivityByLease(int descriptor);
// Only the look through /proc.
WriteActivity writeActivityByProcesses(int descriptor);
// The same for `path`, opened without blocking and without following a
// final symbolic link; a path that is not a regular file is Unknown.
WriteActivity writeActivity(const std::string& path);

// The text telling why a file is not replaced or renamed, for an activity
// other than None.
std::string writeActivityRefusal(WriteActivity activity);

} // namespace vorlan
