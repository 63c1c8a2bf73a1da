#pragma once

namespace vorlan::cli {

// Ctrl-C. The handler only records the request; the terminal view turns it
// into the controller's Stop at the next event dispatch, so the running
// operation unwinds as Stop makes it (engines remove their partial outputs).
// One request ends the run: it is never cleared while the process runs.

// Installs the SIGINT handler (system calls are restarted, so file I/O in
// the engines is not cut short by the signal). Later presses of Ctrl-C do
// not end the process either: a quick second press must not cut short the
// clean-up the first one started.
void installInterruptHandler();
bool interruptRequested();
// What the handler does; also lets in-process tests stand in for Ctrl-C.
void requestInterrupt();
// For in-process tests only: forgets a request.
void clearInterruptForTesting();

} // namespace vorlan::cli
