// SPDX-License-Identifier: MIT
#include "par2/solve_plan.h"

#include <algorithm>

#include "app/file_system.h"
#include "gf/gf16_matrix.h"
#include "par2/pass_stretch.h"

namespace vorlan {

namespace {

constexpr std::uint64_t kPassWorkingSet = std::uint64_t{24} << 20;
constexpr std::uint64_t kCheapStretch = std::uint64_t{16} << 10;

} // namespace

Par2SolvePlan planPar2Solve(std::uint64_t missing, std::uint64_t sliceSize, std::uint64_t memoryBudget) {
    Par2SolvePlan plan;
    if (missing == 0) return plan;
    const std::string blocks = std::to_string(missing) + (missing == 1 ? " missing block" : " missing blocks");
    if (missing > kMaxSolvedTogether) {
        plan.refusal = "This repair would solve " + blocks + " at once; a repair solves at most " +
                       std::to_string(kMaxSolvedTogether) +
                       " together, as the work grows with the cube of their number";
        return plan;
    }
    plan.work = par2SolveWork(missing);
    plan.matrixBytes = par2SolveBytes(missing);
    // The coefficients of a batch of sources, for the kernel and for the pass.
    const std::uint64_t fixed = plan.matrixBytes + 2 * kRebuildBatchSources * missing * 2;
    const std::uint64_t buffers = 2 * missing + kRebuildBatchSources;
    // The passes' buffers are held to about kPassWorkingSet however large
    // the budget: a narrow stretch keeps the outputs each batch adds into
    // near the cores, and the page cache gives the sources' stretches back
    // cheaply (a repair of 250 blocks of 260 KB took 2.5 s in 36 MB this way,
    // 3.1 s in 205 MB with whole slices). Each pass works out all the
    // sources' coefficients again, so a stretch stays at kCheapStretch or
    // wider where the budget allows.
    const std::uint64_t left =
        std::min(memoryBudget > fixed ? memoryBudget - fixed : 0,
                 std::max(kPassWorkingSet, buffers * kCheapStretch));
    plan.stretch = passStretch(sliceSize, buffers, 0, left);
    plan.memory = fixed + buffers * plan.stretch;
    // However small the budget, a repair may take the small working set.
    const std::uint64_t allowed = std::max(memoryBudget, kSmallWorkingSet);
    if (plan.memory > allowed) {
        plan.refusal = "This repair needs " + formatSize(plan.memory) + " of memory to solve " + blocks +
                       "; the limit is " + formatSize(allowed) +
                       " (the memory share of the preferences, --memory)";
    }
    return plan;
}

std::uint64_t par2SolveWorkLimit(std::uint64_t missing) {
    // Room for as many dependent equations again as the system has, and
    // never less than what the largest system allowed takes by itself.
    return std::max(2 * par2SolveWork(missing), par2SolveWork(kMaxSolvedTogether) / 16);
}

} // namespace vorlan
