// SPDX-License-Identifier: MIT
#include "par2/solve_plan.h"

#include <algorithm>

#include "app/file_system.h"
#include "gf/gf16_matrix.h"
#include "par2/pass_stretch.h"

namespace vorlan {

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
    const std::uint64_t left = memoryBudget > fixed ? memoryBudget - fixed : 0;
    // The batch counted with the outputs: one pass over the sources (each
    // pass works out all their coefficients again) whenever the budget
    // holds the slices whole.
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
