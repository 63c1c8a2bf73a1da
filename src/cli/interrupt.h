// SPDX-License-Identifier: MIT
#pragma once

namespace vorlan::cli {

// Ctrl-C, SIGTERM and SIGHUP. The handler only records the request; the
// terminal view turns it into the controller's Stop at the next event
// dispatch, so the running operation unwinds as Stop makes it (engines
// remove their partial outputs). One request ends the run: it is never
// cleared while the process runs, and the first signal names the exit
// status (128 + its number: 130, 143, 129).
//
// Should the run not have noticed the request a moment after it came (a
// system call that blocks, a long step that reports no progress), a watchdog
// ends the process with that status; a run that noticed it (asked
// interruptRequested) gets a few seconds to unwind first. Nothing is lost by it: every file is written as
// a temporary and published all or nothing, exactly so that a process
// killed at any moment leaves whole files; the watchdog removes the
// temporaries still alive before it ends the process, and the next run
// removes those a harder kill left.

// Installs the handlers (system calls are restarted, so file I/O in the
// engines is not cut short by the signal) and starts the watchdog. Later
// signals do not end the process at once either: a quick second press must
// not cut short the clean-up the first one started.
void installInterruptHandler();
// Asked on the thread that runs the operation; a true answer tells the
// watchdog the run is unwinding.
bool interruptRequested();
// The exit status of a run stopped by the request: 128 + the signal.
int interruptExitStatus();
// What the handler does for Ctrl-C; also lets in-process tests stand in for
// it (no watchdog runs in them).
void requestInterrupt();
// For in-process tests only: forgets a request.
void clearInterruptForTesting();

} // namespace vorlan::cli
