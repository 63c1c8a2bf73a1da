// SPDX-License-Identifier: MIT
#include "set/rename_plan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "app/display_text.h"
#include "app/file_faults.h"
#include "app/file_system.h"
#include "io/write_activity.h"
#include "set/file_status.h"
#include "app/stored_names.h"

namespace vorlan {

namespace {

constexpr int kTemporaryNameAttempts = 100;
// 255 bytes less the eight digits and the underscore.
constexpr std::size_t kLongestTemporaryStem = 255 - 9;

// Moving a file aside retries with a new temporary name when another entry
// takes the drawn one between the existence test and the rename.
constexpr int kMoveAsideAttempts = 100;

constexpr const char* kReassurance =
    "Don't worry, your files are all still there, some of them may\n"
    "just have strange names.";

std::string temporaryNameFailure() {
    return std::string("Unable to get a temporary name, cannot finish rename process.\n\n") +
           kReassurance;
}

// The file that could not be renamed is named on the line below the first.
std::string renameFailure(int error, const std::string& source) {
    return std::string("Unable to rename a file, cannot finish rename process.\n") +
           displayName(source) + "\n\n" + "The error returned was: " + std::strerror(error) +
           "\n" + "\n" + kReassurance;
}

std::string unsafeNameFailure(const std::string& name) {
    return "Unable to rename a file, cannot finish rename process.\n\nThe name \"" +
           displayName(name) +
           "\" is not a plain file name.\n\nNo file was renamed.";
}

void validatePlan(const RenamePlan& plan) {
    if (plan.currentNames.size() != plan.properNames.size()) {
        throw RenameError(
            "Unable to rename a file, cannot finish rename process.\n\nThe rename plan is "
            "inconsistent.\n\nNo file was renamed.");
    }
    for (const auto* names : {&plan.currentNames, &plan.properNames}) {
        for (const std::string& name : *names) {
            if (!isBareFileName(name)) throw RenameError(unsafeNameFailure(name));
        }
    }
}

// Stop and Pause stay disabled while files are half renamed, and come back
// on every way out.
class StopPauseDisabled {
public:
    explicit StopPauseDisabled(const StopPauseEnabler& enable) : enable_(enable) {
        if (enable_) enable_(false);
    }
    ~StopPauseDisabled() {
        if (enable_) enable_(true);
    }
    StopPauseDisabled(const StopPauseDisabled&) = delete;
    StopPauseDisabled& operator=(const StopPauseDisabled&) = delete;

private:
    const StopPauseEnabler& enable_;
};

void report(ProgressCallback progress, void* context, const char* text) {
    // The renames cannot be cancelled: the answer is ignored.
    if (progress != nullptr) progress(context, text, 0.0f);
}

// Moves the file at `properName` to a fresh temporary name and returns it.
std::string moveAside(const std::string& directory, const std::string& properName) {
    const std::string source = joinPath(directory, properName);
    for (int attempt = 0; attempt < kMoveAsideAttempts; ++attempt) {
        std::string temporary = makeTemporaryName(directory, properName);
        if (temporary.empty()) throw RenameError(temporaryNameFailure());
        const int error = renameWithoutReplacing(source, joinPath(directory, temporary));
        if (error == 0) return temporary;
        if (error != EEXIST) throw RenameError(renameFailure(error, source));
    }
    throw RenameError(temporaryNameFailure());
}

// Takes out of `plan` every rename that would move a file another process
// may be writing: the file itself, the file in the way of its proper name,
// and, in turn, every rename whose proper name such a file keeps occupied.
// Returns the names left out, each with its reason.
std::string leaveOutHeldFiles(const std::string& directory, RenamePlan& plan) {
    std::vector<std::string> refusals;  // by name; empty: may be moved
    std::vector<std::string> held;
    const auto refusalOf = [&](const std::string& name) -> std::string {
        for (std::size_t k = 0; k < held.size(); ++k) {
            if (held[k] == name) return refusals[k];
        }
        const WriteActivity activity = writeActivity(joinPath(directory, name));
        std::string refusal;
        // Only a regular file has a writer to lose; anything else moves.
        if (activity != WriteActivity::None && isRegularFile(joinPath(directory, name))) {
            refusal = writeActivityRefusal(activity);
        }
        held.push_back(name);
        refusals.push_back(refusal);
        return refusal;
    };
    std::vector<bool> blocked(plan.size(), false);
    std::string leftOut;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            if (blocked[i]) continue;
            std::string reason = refusalOf(plan.currentNames[i]);
            const std::string& proper = plan.properNames[i];
            if (reason.empty() && fileExists(joinPath(directory, proper))) {
                bool stays = !refusalOf(proper).empty();
                for (std::size_t k = 0; !stays && k < plan.size(); ++k) {
                    stays = blocked[k] && plan.currentNames[k] == proper;
                }
                if (stays) {
                    reason = "Its proper name " + proper + " is taken by a file that is left as it is.";
                }
            }
            if (reason.empty()) continue;
            blocked[i] = true;
            changed = true;
            leftOut += plan.currentNames[i] + "\n" + reason + "\n\n";
        }
    }
    RenamePlan kept;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (blocked[i]) continue;
        kept.currentNames.push_back(plan.currentNames[i]);
        kept.properNames.push_back(plan.properNames[i]);
    }
    plan = std::move(kept);
    return leftOut;
}

} // namespace

bool isBareFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

int renameByLinking(const std::string& from, const std::string& to) {
    if (sys::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());  // both names hold the same file: drop the new one
        return error;
    }
    return 0;
}

int renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (sys::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    const int error = errno;
    // EINVAL: the file system does not know the flag; ENOSYS: the kernel.
    if (error == EINVAL || error == ENOSYS) return renameByLinking(from, to);
    return error;
}

std::string makeTemporaryName(const std::string& directory, const std::string& name) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        // Each draw gives 15 bits, whatever the library's RAND_MAX.
        const unsigned high = static_cast<unsigned>(std::rand()) & 0x7FFFu;
        const unsigned low = static_cast<unsigned>(std::rand()) & 0x7FFFu;
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", (high << 16) | low);
        // The name is cut (never inside a UTF-8 sequence) so that the whole
        // fits a file name's 255 bytes: a name of that length still gets one.
        std::string candidate = std::string(digits) + "_" + utf8Prefix(name, kLongestTemporaryStem);
        if (!fileExists(joinPath(directory, candidate))) return candidate;
    }
    return {};
}

std::string applyRenamePlan(const std::string& directory, RenamePlan& plan,
                            const RenamedFileHandler& renamed,
                            const StopPauseEnabler& enableStopPause, ProgressCallback progress,
                            void* progressContext) {
    validatePlan(plan);
    const std::string leftOut = leaveOutHeldFiles(directory, plan);
    if (plan.empty()) return leftOut;
    const StopPauseDisabled disabled(enableStopPause);

    // Phase 1: every proper name is cleared, so that phase 2 never meets an
    // occupied name. A file moved aside that the plan renames anyway is
    // followed under its temporary name; any other keeps it. Names are
    // compared exactly: on this file system names differing in case are
    // different files.
    report(progress, progressContext, "Renaming files (1 of 2)...");
    for (const std::string& properName : plan.properNames) {
        if (!fileExists(joinPath(directory, properName))) continue;
        const std::string temporary = moveAside(directory, properName);
        for (std::string& currentName : plan.currentNames) {
            if (currentName == properName) {
                currentName = temporary;
                break;
            }
        }
    }

    // Phase 2: the renames themselves. A name taken since phase 1 makes the
    // rename fail rather than replace that file.
    report(progress, progressContext, "Renaming files (2 of 2)...");
    for (std::size_t j = 0; j < plan.size(); ++j) {
        const std::string source = joinPath(directory, plan.currentNames[j]);
        const int error =
            renameWithoutReplacing(source, joinPath(directory, plan.properNames[j]));
        if (error != 0) throw RenameError(renameFailure(error, source));
        if (renamed) renamed(plan.properNames[j]);
    }
    return leftOut;
}

} // namespace vorlan
