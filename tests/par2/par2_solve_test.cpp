// SPDX-License-Identifier: MIT
// What a repair's solve may take: the plan before anything is allocated,
// and repairs of crafted sets (well-formed, hostile counts) that must end
// in a refusal or "cannot rebuild", never in hours of work.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gf/gf16_field.h"
#include "gf/gf16_matrix.h"
#include "par2/par2_check.h"
#include "par2/par2_repair.h"
#include "par2/par2_set.h"
#include "par2/pass_stretch.h"
#include "par2/solve_plan.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(Par2SolvePlanTest, FitsTheBudgetOrSaysWhatItWouldTake) {
    struct Case {
        std::uint64_t missing, sliceSize, budget;
        std::string refusal;  // empty: goes ahead
    };
    const std::vector<Case> cases = {
        {0, 1 << 20, 64 * kMiB, ""},
        {1700, 5000, 2400 * kMiB, ""},
        {1700, 1 << 20, 64 * kMiB, ""},  // narrower passes
        {1, 1 << 30, 0, ""},             // a small working set is always allowed
        {16384, 4, 2400 * kMiB, ""},
        {8000, 4, 64 * kMiB,
         "This repair needs 252.02MB of memory to solve 8000 missing blocks; the limit is 64.00MB "
         "(the memory share of the preferences, --memory)"},
        {4000, 1 << 20, 64 * kMiB,
         "This repair needs 97.19MB of memory to solve 4000 missing blocks; the limit is 64.00MB "
         "(the memory share of the preferences, --memory)"},
        {16385, 4, std::uint64_t{1} << 40,
         "This repair would solve 16385 missing blocks at once; a repair solves at most 16384 together, "
         "as the work grows with the cube of their number"},
        {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0},
         "This repair would solve 18446744073709551615 missing blocks at once; a repair solves at most "
         "16384 together, as the work grows with the cube of their number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.missing << " missing of " << c.sliceSize << " bytes");
        const Par2SolvePlan plan = planPar2Solve(c.missing, c.sliceSize, c.budget);
        EXPECT_EQ(plan.refusal, c.refusal);
        if (!plan.refusal.empty() || c.missing == 0) continue;
        EXPECT_LE(plan.memory, std::max(c.budget, kSmallWorkingSet));
        EXPECT_EQ(plan.matrixBytes, par2SolveBytes(c.missing));
        EXPECT_GT(plan.stretch, 0u);
        EXPECT_LE(plan.stretch, c.sliceSize);
        EXPECT_GE(par2SolveWorkLimit(c.missing), 2 * plan.work);
    }
}

// A set of `inputs` slices of 4 bytes in one member, every slice missing,
// with recovery slices of the given exponents, built in memory: the solve
// is reached before any file is opened.
struct CraftedSet {
    testing::TempDirectory directory;
    Par2Set set;
    Par2Check check;

    CraftedSet(std::uint32_t inputs, const std::vector<std::uint32_t>& exponents) {
        set.directory = directory.path().string();
        set.baseName = "crafted";
        set.sliceSize = 4;
        set.inputSliceCount = inputs;
        Par2Member member;
        member.name = "member.bin";
        member.size = std::uint64_t{inputs} * 4;
        member.slices.resize(inputs);
        member.status = FileStatus::Missing;
        member.statusText = "Missing";
        set.members.push_back(member);
        set.recoveryFiles.push_back(Par2RecoveryFile{"crafted.vol.par2"});
        for (std::uint32_t e : exponents) set.recoverySlices.push_back({e, 0, 0});
        check.located.assign(1, std::vector<SliceLocation>(inputs));
    }
};

TEST(Par2SolveTest, CraftedSetsEndInARefusalOrCannotRebuild) {
    std::vector<std::uint32_t> manyExponents(32768);
    for (std::uint32_t e = 0; e < manyExponents.size(); ++e) manyExponents[e] = e;
    // The last input whose constant has the first one's cube: equations of
    // exponents that are multiples of 3 weigh the two alike.
    const std::vector<std::uint16_t> constants = par2InputConstants(kPar2MaxInputSlices);
    std::uint32_t alike = 1;
    while (gf16Power(constants[alike], 3) != gf16Power(constants[0], 3)) ++alike;
    std::vector<std::uint32_t> multiplesOf3;
    for (std::uint32_t e = 0; e < 65535; e += 3) multiplesOf3.push_back(e);

    struct Case {
        const char* what;
        std::uint32_t inputs;
        const std::vector<std::uint32_t>& exponents;
        std::size_t memoryBudget;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"32768 missing slices", 32768, manyExponents, std::size_t{1} << 40,
         "This repair would solve 32768 missing blocks at once; a repair solves at most 16384 together, "
         "as the work grows with the cube of their number"},
        {"a matrix beyond the budget", 12000, manyExponents, 64 * kMiB,
         "This repair needs 561.13MB of memory to solve 12000 missing blocks; the limit is 64.00MB "
         "(the memory share of the preferences, --memory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CraftedSet crafted(c.inputs, c.exponents);
        Par2RepairOptions options;
        options.memoryBudget = c.memoryBudget;
        std::string error;
        EXPECT_FALSE(repairPar2Set(crafted.set, crafted.check, error, options));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(std::filesystem::is_empty(crafted.directory.path()));
    }
    // The check says so first, rather than "repairable".
    {
        CraftedSet claimed(32768, manyExponents);
        claimed.check.run(claimed.set);
        EXPECT_EQ(claimed.check.missingBlocks, 32768u);
        EXPECT_FALSE(claimed.check.repairable);
        EXPECT_EQ(claimed.check.refusal, cases[0].error);
    }

    // Only two inputs missing, alike for every one of 21845 equations.
    CraftedSet crafted(alike + 1, multiplesOf3);
    for (std::uint32_t k = 1; k < alike; ++k) crafted.check.located[0][k] = {0, 0};
    crafted.check.sources = {"elsewhere"};
    std::string error;
    EXPECT_FALSE(repairPar2Set(crafted.set, crafted.check, error));
    EXPECT_EQ(error, "The recovery blocks present cannot rebuild the missing blocks");
    EXPECT_TRUE(std::filesystem::is_empty(crafted.directory.path()));
}

// A Stop during the solve cancels the repair before any file is made.
TEST(Par2SolveTest, AStopDuringTheSolveCancelsTheRepair) {
    std::vector<std::uint32_t> exponents(400);
    for (std::uint32_t e = 0; e < exponents.size(); ++e) exponents[e] = e;
    CraftedSet crafted(400, exponents);
    struct Seen {
        int solving = 0;
    } seen;
    Par2RepairOptions options;
    options.progressContext = &seen;
    options.progress = [](void* context, const std::string& text, float percent) {
        EXPECT_GE(percent, 0.0f);
        EXPECT_LE(percent, 100.0f);
        if (text != "Solving for the missing blocks...") return true;
        return ++static_cast<Seen*>(context)->solving < 10;
    };
    Par2RepairResult result;
    std::string error;
    EXPECT_FALSE(repairPar2Set(crafted.set, crafted.check, error, options, &result));
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(error, "Operation cancelled");
    EXPECT_EQ(seen.solving, 10);
    EXPECT_TRUE(std::filesystem::is_empty(crafted.directory.path()));
}

} // namespace
} // namespace vorlan
