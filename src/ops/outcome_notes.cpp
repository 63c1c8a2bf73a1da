// SPDX-License-Identifier: MIT
#include "ops/outcome_notes.h"

namespace vorlan {
namespace {

// Turns status counts, or one file's status, into the sentence shown when a check or repair ends.
// The functions only build text and keep no state. checkOutcome lists the damage first and then a
// verdict, borrowing notRepairableNote when recovery data is lacking, while the single-file
// functions take their wording from statusWord.
std::string counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string statusWord(FileStatus status) {
    switch (status) {
    case FileStatus::Valid: return "valid";
    case FileStatus::Corrupt: return "damaged";
    case FileStatus::Missing: return "missing";
    case FileStatus::Misnamed: return "misnamed";
    case FileStatus::Error: return "unreadable";
    // Covers Unknown and whatever other status has no word above.
    default: return "not checked";
    }
}

} // namespace

std::string notRepairableNote(std::uint32_t need, NeedUnit unit) {
    const std::string more = unit == NeedUnit::Blocks
                                 ? counted(need, "more block", "more blocks")
                                 : counted(need, "more recovery volume", "more recovery volumes");
    return "Not repairable: " + more + " needed";
}

std::string checkOutcome(const StatusCounts& counts, NeedUnit unit, bool repairable) {
    // Unreadable files count as damaged here: 1 corrupt, 1 error and 1 missing give "2 damaged, 1
    // missing".
    const std::uint32_t damaged = counts.corrupt + counts.error;
    std::string found;
    // Zero counts are skipped and the comma goes in only before a later entry, so the calls below
    // fix the order of the text.
    const auto add = [&found](std::uint32_t count, const char* word) {
        if (count == 0) return;
        if (!found.empty()) found += ", ";
        found += std::to_string(count) + " " + word;
    };
    add(damaged, "damaged");
    add(counts.missing, "missing");
    add(counts.misnamed, "misnamed");
    add(counts.unknown, "not checked");
    if (found.empty()) return "Check finished: every data file is valid.";
    const std::string head = "Check finished: " + found;
    // A shortage is tested before the other verdicts, so a need of 3 blocks ends the note with
    // "Not repairable: 3 more blocks needed" whatever `repairable` says.
    if (counts.need > 0) return head + ". " + notRepairableNote(counts.need, unit);
    // Every recoverable file is valid, so the damage listed lies outside the recoverable ones.
    if (counts.validRecoverable == counts.recoverable) {
        return head + "; none of them is recoverable.";
    }
    return head + (repairable ? "; repair possible" : "; not repairable");
}

std::string repairOutcome(const StatusCounts& counts) {
    // Unsigned, so validRecoverable must not exceed recoverable or the difference wraps. With 5
    // recoverable and 3 valid, 2 are reported.
    const std::uint32_t damaged = counts.recoverable - counts.validRecoverable;
    if (damaged == 0) return "Repair finished: every data file is valid.";
    return "Repair finished: " + std::to_string(damaged) +
           (damaged == 1 ? " data file is still not valid." : " data files are still not valid.");
}

std::string singleCheckOutcome(const std::string& name, FileStatus status) {
    return "Checked " + name + ": it is " + statusWord(status) + ".";
}

std::string singleRepairOutcome(const std::string& name, FileStatus status) {
    if (status == FileStatus::Valid) return "Repaired " + name + ": it is valid.";
    return name + " was not repaired: it is " + statusWord(status) + ".";
}

} // namespace vorlan
