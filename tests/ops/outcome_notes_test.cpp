// SPDX-License-Identifier: MIT
// The words an operation ends with beside the window's list, for both
// units of need, one and many.

#include <gtest/gtest.h>

#include "ops/outcome_notes.h"

namespace vorlan {
namespace {

// The defaults leave 3 of 5 recoverable files not valid, so a case that omits them describes a set
// with losses; one whose recoverable files are all valid must pass equal numbers, such as 5, 5.
StatusCounts counts(std::uint32_t corrupt, std::uint32_t missing, std::uint32_t need,
                    std::uint32_t recoverable = 5, std::uint32_t validRecoverable = 2) {
    StatusCounts result;
    result.corrupt = corrupt;
    result.missing = missing;
    result.need = need;
    result.recoverable = recoverable;
    result.validRecoverable = validRecoverable;
    // Counts recoverable files alone, so no case here has a valid file outside the parity.
    result.valid = validRecoverable;
    return result;
}

TEST(OutcomeNotesTest, ChecksSayWhatTheyFoundAndWhatARepairCanDo) {
    struct Case {
        StatusCounts counts;
        NeedUnit unit;
        bool repairable;
        std::string words;
    };
    // A need of 0 does not settle the words: with repairable true, 2 of 5 recoverable files valid
    // gives "repair possible", but 4 of 4 gives "none of them is recoverable". A need of 1 takes
    // the singular unit, 3 or 250 the plural.
    const Case cases[] = {
        {counts(0, 0, 0, 5, 5), NeedUnit::Volumes, false, "Check finished: every data file is valid."},
        {counts(2, 1, 0), NeedUnit::Blocks, true, "Check finished: 2 damaged, 1 missing; repair possible"},
        {counts(1, 0, 0), NeedUnit::Blocks, false, "Check finished: 1 damaged; not repairable"},
        {counts(0, 1, 1), NeedUnit::Volumes, false,
         "Check finished: 1 missing. Not repairable: 1 more recovery volume needed"},
        {counts(1, 2, 3), NeedUnit::Volumes, false,
         "Check finished: 1 damaged, 2 missing. Not repairable: 3 more recovery volumes needed"},
        {counts(0, 1, 1), NeedUnit::Blocks, false,
         "Check finished: 1 missing. Not repairable: 1 more block needed"},
        {counts(4, 0, 250), NeedUnit::Blocks, false,
         "Check finished: 4 damaged. Not repairable: 250 more blocks needed"},
        // Only a file outside the parity is damaged.
        {counts(1, 0, 0, 4, 4), NeedUnit::Volumes, true,
         "Check finished: 1 damaged; none of them is recoverable."},
    };
    // A mismatch does not end the loop, and the printed words tell which row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(checkOutcome(c.counts, c.unit, c.repairable), c.words);
    }
}

TEST(OutcomeNotesTest, RepairsSayWhereTheyLeftTheFiles) {
    EXPECT_EQ(repairOutcome(counts(0, 0, 0, 5, 5)), "Repair finished: every data file is valid.");
    EXPECT_EQ(repairOutcome(counts(1, 0, 0, 5, 4)), "Repair finished: 1 data file is still not valid.");
    // Corrupt plus missing and recoverable less valid both give 2 here, and both give 1 in the
    // case above, so these cases do not tell the two ways of counting apart.
    EXPECT_EQ(repairOutcome(counts(1, 1, 0, 5, 3)), "Repair finished: 2 data files are still not valid.");
    EXPECT_EQ(singleRepairOutcome("a.rar", FileStatus::Valid), "Repaired a.rar: it is valid.");
    EXPECT_EQ(singleRepairOutcome("a.rar", FileStatus::Corrupt), "a.rar was not repaired: it is damaged.");
    EXPECT_EQ(singleCheckOutcome("set.p01", FileStatus::Missing), "Checked set.p01: it is missing.");
}

} // namespace
} // namespace vorlan
