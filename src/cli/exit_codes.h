// SPDX-License-Identifier: MIT
#pragma once

namespace vorlan::cli {

// The process exit status, the same for every subcommand where it applies.
enum class ExitCode : int {
    Ok = 0,             // every data file Valid; for create, the set was written
    Repairable = 1,     // damaged, and the volumes present can rebuild it
    Unrepairable = 2,   // too few volumes, singular, or a non-recoverable file damaged
    Usage = 3,          // the command line could not be understood
    LoadFailed = 4,     // the PAR file cannot be loaded
    RepairFailed = 5,
    CreateFailed = 6,   // also: an output could not be written
    // Ctrl-C, SIGTERM or SIGHUP stopped the operation as Stop does; the
    // process status is 128 + the signal (130, 143, 129).
    Interrupted = 130,
};

inline int toInt(ExitCode code) { return static_cast<int>(code); }

} // namespace vorlan::cli
