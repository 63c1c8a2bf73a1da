// SPDX-License-Identifier: MIT
#pragma once

namespace vorlan {

// How many threads a process computes on and how many files it reads at
// once: as many as the machine's cores (up to what each engine uses) unless
// the person asked for fewer, as the terminal's -t and -T do. Set once at
// start, before any work; 0 lifts a limit.
void limitComputeThreads(unsigned threads);
void limitFilesAtOnce(unsigned files);

// The machine's cores, within the -t limit; at least 1.
unsigned computeThreadCount();
// `wanted` files read side by side, within the -T limit; at least 1.
unsigned filesAtOnce(unsigned wanted);

} // namespace vorlan
