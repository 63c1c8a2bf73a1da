// Repair, and the rebuilding of damaged data files it shares with the
// per-file "Repair this file".

#include <exception>
#include <new>

#include "app/options.h"
#include "ops/set_controller.h"
#include "rs/recovery_engine.h"

namespace vorlan {

bool SetController::recoverDataFiles(int index) {
    const bool restored = restoreDataFiles(paritySet_, &ProgressReporter::callback, &reporter_,
                                           index, view_);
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
        // The engine tells the person itself why it refused or failed.
        if (recoverDataFiles(-1)) checkCommand();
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
