// SPDX-License-Identifier: MIT
// The start-up actions: the first-run visit to the preferences, the offer to
// restore the file association, and what the command line asked for: the
// load of a file, or the Create dialog, a check or a repair.

#include <utility>

#include "app/options.h"
#include "ops/set_controller.h"

namespace vorlan {
namespace {

constexpr const char* kFirstRun =
    "Since you haven't set your preferences yet, you will\n"
    "be taken to the preferences dialog. This will only\n"
    "happen the first time you execute the software.\n"
    "\n"
    "You may also visit the preferences dialog by clicking\n"
    "the [Prefs] button.";

constexpr const char* kAssociationOffer =
    "Your preferences have been set to associate PAR files with Vorlan,\n"
    "yet this is currently not the case.\n"
    "\n"
    "Would you like to associate PAR files with Vorlan now?\n";

} // namespace

void SetController::runStartupActions() {
    if (readOption(options::optionsSet) == 0) {
        view_.showMessage(kFirstRun, MessageIcon::Information);
        view_.runPreferences();
        writeOption(options::optionsSet, 1);
    }
    // The file the person asked for is loaded whatever the answer.
    if (readFlag(options::associatePAR) && !view_.isAssociated() &&
        view_.askYesNo(kAssociationOffer, MessageIcon::Question)) {
        view_.associateFileTypes();
    }
    if (startCommand_ == StartCommand::Create) {
        createCommand(startPaths_);
        return;
    }
    // Check or Repair without a file (the desktop entry's actions, started
    // from a menu) ask for one as Load does.
    if (startCommand_ == StartCommand::Load && commandLineFile_.empty()) return;
    loadCommand();
    if (!setLoaded_) return;
    // The load may have run the command already (the options to check or
    // repair after a load): a Stop pressed there is not overruled, and an
    // intact set has nothing to repair.
    if (startCommand_ == StartCommand::Check) {
        if (hasUncheckedFiles() && !checkCancelled()) checkCommand();
    } else if (startCommand_ == StartCommand::Repair) {
        const StatusCounts counts = countStatuses();
        if (hasUncheckedFiles() || counts.validRecoverable < counts.recoverable) repairCommand();
    }
}

void SetController::setStartRequest(StartRequest request) {
    startCommand_ = request.command;
    startPaths_ = std::move(request.paths);
    commandLineFile_.clear();
    if (startCommand_ != StartCommand::Create && !startPaths_.empty()) {
        commandLineFile_ = startPaths_.front();
    }
}

} // namespace vorlan
