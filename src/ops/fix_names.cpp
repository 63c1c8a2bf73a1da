// SPDX-License-Identifier: MIT
// Fix names: the command around the misnamed-file search and the rename plan.

#include <exception>
#include <new>

#include "ops/set_controller.h"

namespace vorlan {
namespace {

// Wraps renaming in two check passes: the first finds misnamed files, the set then renames them,
// and the second brings the statuses up to date. fixNamesSteps reports an early ending by throwing
// FixNamesEnd, which fixNamesCommand turns into a warning or a sound after leaving the busy state.
// Quiet mode silences the sounds only; messages still appear.
constexpr const char* kCancelled = "Operation cancelled";

// Ends the command early with a message (empty: nothing to do).
struct FixNamesEnd {
    std::string message;
};

} // namespace

void SetController::fixNamesCommand() {
    setBusy(true);
    try {
        fixNamesSteps();
    } catch (const FixNamesEnd& end) {
        setBusy(false);
        if (!end.message.empty()) {
            view_.showMessage(end.message, MessageIcon::Warning);
        } else if (!quietMode_) {
            view_.playSound(CompletionSound::Information);
        }
        return;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler must come first for this text to
        // be shown.
        endWithMessage("Out of memory");
        return;
    } catch (const std::exception& failure) {
        endWithMessage(failure.what());
        return;
    }
    setBusy(false);
}

void SetController::fixNamesSteps() {
    const bool allValid = checkSet();
    // Read while still busy, because setBusy(false) clears the stop flag.
    if (reporter_.stopRequested()) throw FixNamesEnd{kCancelled};
    // checkSet also returns false without a set, hence the null test before set_ is used below.
    if (allValid || !set_) throw FixNamesEnd{};

    const RenameOutcome outcome = set_->fixNames(*this, repairRecord_);
    switch (outcome.kind) {
    case RenameOutcome::Kind::NothingToRename:
    case RenameOutcome::Kind::Failed:
        throw FixNamesEnd{outcome.message};
    case RenameOutcome::Kind::Declined:
        throw FixNamesEnd{kCancelled};
    case RenameOutcome::Kind::Renamed:
        break;
    }
    const bool allValidAfter = checkSet();
    if (reporter_.stopRequested()) throw FixNamesEnd{kCancelled};
    // Renamed files can still come with a message; it then replaces the closing sound.
    if (!outcome.message.empty()) throw FixNamesEnd{outcome.message};
    if (!quietMode_) {
        view_.playSound(allValidAfter ? CompletionSound::Information : CompletionSound::Warning);
    }
}

} // namespace vorlan
