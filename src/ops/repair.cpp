// SPDX-License-Identifier: MIT
// Repair, and the rebuilding of damaged data files it shares with the
// per-file "Repair this file".

#include <exception>
#include <new>

#include "app/options.h"
#include "ops/set_controller.h"
#include "par1/recovery_engine.h"

namespace vorlan {

bool SetController::recoverDataFiles(int index) {
    if (format_ == SetFormat::Par2) return par2RecoverMembers(index);
    const bool restored = restoreDataFiles(paritySet_, &ProgressReporter::callback, &reporter_,
                                           index, view_, &repairRecord_);
    if (restored) view_.refreshMaps();
    return restored;
}

void SetController::repairCommand() {
    if (readFlag(options::fixBeforeRepair)) {
        quietMode_ = true;
        fixNamesCommand();
        quietMode_ = false;
    }
    setBusy(true);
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
        // The engine tells the person itself why it refused or failed. A
        // PAR 2.0 repair has checked the whole set again already.
        if (recoverDataFiles(-1)) {
            if (format_ == SetFormat::Par1) {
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
}

} // namespace vorlan
