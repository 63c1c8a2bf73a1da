// SPDX-License-Identifier: MIT
// The window operations that check a loaded set: the missing-file scan, the
// check pass and the state memory, each carried out by the set itself.

#include "app/settings_store.h"
#include "ops/set_controller.h"

namespace vorlan {

bool SetController::saveArchiveState() {
    if (!set_) return false;
    SettingsStore store = SettingsStore::forCurrentUser();
    return set_->saveState(store);
}

bool SetController::restoreArchiveState() {
    if (!set_) return false;
    SettingsStore store = SettingsStore::forCurrentUser();
    return set_->restoreState(store);
}

bool SetController::hasInvalidRecoverable() const { return set_ && set_->hasInvalidRecoverable(); }

void SetController::scanMissingFiles() {
    if (set_) set_->scanMissingFiles(*this);
}

bool SetController::checkSet() { return checkPass(false); }

bool SetController::checkUnknownFiles() { return checkPass(true); }

bool SetController::hasUncheckedFiles() const { return set_ && set_->hasUncheckedFiles(); }

bool SetController::checkPass(bool unknownOnly) { return set_ && set_->check(*this, unknownOnly); }

} // namespace vorlan
