// SPDX-License-Identifier: MIT
// Repair, and the rebuilding of damaged data files it shares with the
// per-file "Repair this file".

#include <exception>
#include <new>
#include <string>

#include "app/options.h"
#include "ops/outcome_notes.h"
#include "ops/set_controller.h"

namespace vorlan {

bool SetController::recoverDataFiles(int index) {
    if (!set_) return false;
    const std::optional<std::size_t> only =
        index >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(index)) : std::nullopt;
    return set_->repair(*this, only, repairRecord_);
}

void SetController::repairCommand() {
    if (readFlag(options::fixBeforeRepair)) {
        quietMode_ = true;
        fixNamesCommand();
        quietMode_ = false;
    }
    setBusy(true);
    bool repaired = false;
    try {
        // The engine rebuilds from checked files only. Files nobody has read
        // yet (Repair right after a load, or the monitor's offer accepted
        // before the volumes were read) are checked first, quietly.
        if (hasUncheckedFiles()) {
            checkUnknownFiles();
            if (reporter_.stopRequested()) {
                setBusy(false);
                view_.showMessage("Operation cancelled", MessageIcon::Information);
                return;
            }
        }
        // The set tells the person itself why it refused or failed. A set
        // whose repair checks what it wrote needs no check after it.
        if (recoverDataFiles(-1)) {
            repaired = true;
            if (set_->checkAfterRepair()) {
                checkCommand();
            } else if (!quietMode_) {
                view_.playSound(hasInvalidRecoverable() ? CompletionSound::Warning
                                                        : CompletionSound::Information);
            }
        }
    } catch (const std::bad_alloc&) {
        endWithMessage("Out of memory");
        return;
    } catch (const std::exception& failure) {
        endWithMessage(failure.what());
        return;
    }
    setBusy(false);
    if (repaired) view_.showConfirmation(repairOutcome(countStatuses()));
}

} // namespace vorlan
