// SPDX-License-Identifier: MIT
#pragma once

// A broken invariant in a fuzz target: print what broke and abort, so
// libFuzzer keeps the input as a crash.

#include <cstdio>
#include <cstdlib>

namespace vorlan::fuzz {

inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace vorlan::fuzz
