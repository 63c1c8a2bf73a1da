// SPDX-License-Identifier: MIT
#include "cli/verdict.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/display_text.h"

namespace vorlan::cli {
namespace {

// Only a count of exactly 1 takes the singular, so zero reads "0 files damaged".
std::string counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Holds pointers into report.dataFiles, so it must not outlive the report, and that list must not
// change while the tally is in use.
struct SetTally {
    // Counted apart from the two groups below: a misnamed file is also in `held` or in
    // `otherDamage`.
    std::uint64_t misnamed = 0;
    const MemberRecord* damagedUnrecoverable = nullptr;
    std::vector<const MemberRecord*> held;  // open for writing in another program
    std::uint64_t otherDamage = 0;          // not Valid and not held
};

// "5 volumes", "1 block": the set's recovery unit.
std::string recoveryCount(const SetReport& report, std::uint64_t count, const char* before = "") {
    // `before` goes in front of the unit, not the number: "more " with the unit "volume" and a
    // count of 3 gives "3 more volumes". The plural is the unit plus "s".
    const std::string one = before + report.recoveryUnit;
    return counted(count, one.c_str(), (one + "s").c_str());
}

// Sorts each file that is not Valid into held or otherDamage, never both. A Valid file is passed
// over even when another program has it open.
SetTally tallyOf(const SetReport& report) {
    SetTally tally;
    for (const MemberRecord& file : report.dataFiles) {
        if (file.status == FileStatus::Valid) continue;
        if (file.status == FileStatus::Misnamed) ++tally.misnamed;
        if (file.held) {
            tally.held.push_back(&file);
        } else {
            ++tally.otherDamage;
        }
        // Keeps the first one in list order, since the verdict names a single file.
        if (!file.recoverable && tally.damagedUnrecoverable == nullptr) {
            tally.damagedUnrecoverable = &file;
        }
    }
    return tally;
}

// Starts with a space to follow a finished sentence and ends without a period, which would read as
// part of the operand when the command is copied.
std::string runHint(const SetReport& report, const char* command) {
    return std::string(" Run: vorlan-cli ") + command + " " + shellWord(report.operand);
}

// Everything not Valid counts as damaged here, misnamed and held files included. counts.valid must
// not exceed the number of data files, or the unsigned difference wraps.
std::string damagedText(const SetReport& report) {
    const std::uint64_t damaged = report.dataFiles.size() - report.counts.valid;
    return counted(damaged, "file damaged", "files damaged");
}

// The files another program writes: left as they are until it closes them.
std::string heldText(const SetTally& tally) {
    // Needs at least one held file; both callers test for that first. With three, the text reads
    // "NAME and 2 other files are open ...".
    std::string text = displayName(tally.held.front()->name);
    if (tally.held.size() > 1) text += " and " + counted(tally.held.size() - 1, "other file", "other files");
    return text + (tally.held.size() > 1 ? " are" : " is") +
           " open for writing in another program and left as it is";
}

std::string repairableVerdict(const SetReport& report, const SetTally& tally) {
    const std::uint64_t spare = report.recoverySpare;
    const std::string spareText = spare == 0 ? "no " + report.recoveryUnit + " to spare"
                                             : recoveryCount(report, spare) + " to spare";
    const std::string held = tally.held.empty() ? std::string() : " (" + heldText(tally) + ")";
    // Misnamed files call for --fix-names, whose renames need a Yes; where no question can be
    // asked, -y gives that answer in advance.
    return "Repairable: " + damagedText(report) + ", " + spareText + held + "." +
           runHint(report, tally.misnamed == 0   ? "repair"
                           : report.canAsk       ? "repair --fix-names"
                                                 : "repair --fix-names -y");
}

// Tests run from the most specific cause to the least, and the first that fits decides the text.
std::string unrepairableVerdict(const SetReport& report, const SetTally& tally) {
    // Waiting helps only if held files are all that is wrong; a single other damaged file leads to
    // the verdicts below.
    if (!tally.held.empty() && tally.otherDamage == 0) {
        return "Waiting: " + heldText(tally) + "; once it is closed, run: vorlan-cli repair " +
               shellWord(report.operand);
    }
    if (tally.damagedUnrecoverable != nullptr) {
        return "Unrepairable: " + displayName(tally.damagedUnrecoverable->name) +
               " is damaged and not recoverable.";
    }
    if (report.counts.need > 0) {
        return "Unrepairable: " + damagedText(report) + ", " +
               recoveryCount(report, report.counts.need, "more ") + " needed.";
    }
    // The refusal is placed as a sentence of its own and gets its period here, so it should come
    // without one.
    if (!report.repairRefusal.empty()) {
        return "Unrepairable: " + damagedText(report) + ". " + report.repairRefusal + ".";
    }
    return "Unrepairable: " + damagedText(report) +
           "; the recovery data present cannot rebuild them.";
}

} // namespace

// Checks and quotes the displayed form, not the raw word. An empty word becomes '' so that it
// still counts as an argument.
std::string shellWord(const std::string& word) {
    const std::string shown = displayName(word);
    bool plain = !shown.empty();
    for (const char c : shown) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || std::string_view("._/+-=,:@%").find(c) !=
                                                        std::string_view::npos;
        if (!safe) plain = false;
    }
    if (plain) return shown;
    std::string quoted = "'";
    for (const char c : shown) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so this closes them, adds an escaped
            // quote and opens them again: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Stops and failures are settled by exit code first; the remaining codes depend on what was done,
// so created and unchecked sets are handled before any verdict on the files.
std::string verdictLine(const SetReport& report) {
    if (report.dataFiles.empty() && report.parityFiles.empty()) return {};
    const SetTally tally = tallyOf(report);
    switch (report.exitCode) {
    case ExitCode::Interrupted:
        return "Cancelled: the statuses above are those read before the stop.";
    case ExitCode::RepairFailed:
        return "Repair failed: " + damagedText(report) +
               " still; the messages above say why.";
    case ExitCode::Usage:
    case ExitCode::LoadFailed:
    case ExitCode::CreateFailed:
        return {};
    case ExitCode::Ok:
    case ExitCode::Repairable:
    case ExitCode::Unrepairable:
        break;
    }
    if (report.created) {
        return "Created: " + counted(report.created->size(), "PAR file", "PAR files") + " in " +
               displayName(report.directory) + ".";
    }
    // Must come before the Ok test, which would otherwise call files valid that nobody has
    // checked.
    if (!report.checked) {
        return "Not checked: " + counted(report.dataFiles.size(), "data file", "data files") +
               ", " + recoveryCount(report, report.recoveryPresent) + "." +
               runHint(report, "check");
    }
    if (report.exitCode == ExitCode::Ok) {
        return "Complete: " +
               (report.dataFiles.size() == 1
                    ? std::string("the data file is valid.")
                    : "all " + std::to_string(report.dataFiles.size()) + " data files are valid.");
    }
    if (report.exitCode == ExitCode::Repairable) return repairableVerdict(report, tally);
    return unrepairableVerdict(report, tally);
}

std::string par2StatusLines(const SetReport& report) {
    // A creation that failed prints nothing here, whatever its exit code.
    if (report.created) return report.exitCode == ExitCode::Ok ? "Done\n" : std::string();
    // Ok alone does not tell an intact set from a repaired one; at least one recorded action does.
    const bool repaired = report.actions && !report.actions->empty();
    const std::string required = "Repair is required.\n";
    switch (report.exitCode) {
    case ExitCode::Ok:
        if (!repaired) return "All files are correct, repair is not required.\n";
        return required + "Repair is possible.\nRepair complete.\n";
    case ExitCode::Repairable:
        return required + "Repair is possible.\n";
    case ExitCode::Unrepairable:
        // Without a number of missing blocks or volumes, the "You need" line is left out.
        if (report.counts.need == 0) return required + "Repair is not possible.\n";
        // The unit takes its "s" for a count of 1 too, unlike in the verdict.
        return required + "Repair is not possible.\nYou need " + std::to_string(report.counts.need) +
               " more recovery " + report.recoveryUnit + "s to be able to repair.\n";
    case ExitCode::RepairFailed:
        return required + "Repair is possible.\nRepair Failed.\n";
    case ExitCode::Interrupted:
    case ExitCode::Usage:
    case ExitCode::LoadFailed:
    case ExitCode::CreateFailed:
        break;
    }
    return {};
}

} // namespace vorlan::cli
