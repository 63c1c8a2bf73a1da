// SPDX-License-Identifier: MIT
// Fix names: the command around the misnamed-file search and the rename plan.

#include <exception>
#include <new>

#include "par1/fix_names_scan.h"
#include "par2/par2_renames.h"
#include "set/rename_plan.h"
#include "ops/set_controller.h"

namespace vorlan {
namespace {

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
    if (reporter_.stopRequested()) throw FixNamesEnd{kCancelled};
    if (allValid) throw FixNamesEnd{};
    if (format_ == SetFormat::Par2) {
        par2FixNamesSteps();
        return;
    }

    ReporterFixNamesHost host(reporter_);
    FixNamesScanResult scan =
        scanForMisnamedFiles(paritySet_, &ProgressReporter::callback, &reporter_, host);
    if (!scan.message.empty() || scan.plan.empty()) throw FixNamesEnd{scan.message};

    if (!view_.confirmRenames(scan.plan.currentNames, scan.plan.properNames)) {
        throw FixNamesEnd{kCancelled};
    }
    std::string leftOut;
    try {
        leftOut = applyRenamePlan(
            paritySet_.directory, scan.plan, paritySet_.dataFiles,
            [this](bool enabled) {
                view_.setStopEnabled(enabled);
                view_.setPauseEnabled(enabled);
            },
            &ProgressReporter::callback, &reporter_);
    } catch (const RenameError& failure) {
        view_.refreshMaps();
        throw FixNamesEnd{failure.what()};
    }
    view_.refreshMaps();

    const bool allValidAfter = checkSet();
    if (reporter_.stopRequested()) throw FixNamesEnd{kCancelled};
    if (!leftOut.empty()) throw FixNamesEnd{"Not every file was renamed:\n\n" + leftOut};
    if (!quietMode_) {
        view_.playSound(allValidAfter ? CompletionSound::Information : CompletionSound::Warning);
    }
}

void SetController::par2FixNamesSteps() {
    // The check found each misnamed member's content under its other name.
    Par2Renames renames = par2RenamesOf(par2Set_);
    if (renames.empty()) throw FixNamesEnd{};
    if (!view_.confirmRenames(renames.from, renames.to)) throw FixNamesEnd{kCancelled};
    applyPar2Renames(par2Set_, renames, view_);
    const bool allValidAfter = checkSet();
    if (reporter_.stopRequested()) throw FixNamesEnd{kCancelled};
    if (!quietMode_) {
        view_.playSound(allValidAfter ? CompletionSound::Information : CompletionSound::Warning);
    }
}

} // namespace vorlan
