// SPDX-License-Identifier: MIT
// Create: the new set is written in the format the request names, from the
// Create dialog's answers or the terminal's, and loaded when asked.

#include <exception>
#include <new>
#include <optional>

#include "app/options.h"
#include "ops/set_controller.h"
#include "ops/set_formats.h"

namespace vorlan {
namespace {

constexpr const char* kDataFilesElsewhere =
    "In the preferences, you've requested that parity archives should be loaded\n"
    "after creation.\n"
    "\n"
    "However, not all of the data files are in the same directory as your new\n"
    "parity archive. Because of this, your archive may appear incomplete.\n"
    "\n"
    "The archive should be properly tested (by moving all data and parity files\n"
    "into the same directory) before it is considered trustworthy.";

} // namespace

void SetController::createCommand(const std::vector<std::string>& paths) {
    std::optional<CreateRequest> request = view_.runCreateDialog(paths);
    // A create that wrote nothing (it told the person why) goes back to the
    // dialog with everything that was entered.
    while (request) {
        createFromRequest(*request);
        if (!lastCreated_.written.empty()) return;
        request = view_.reopenCreateDialog(*request);
    }
}

void SetController::createFromRequest(const CreateRequest& request, bool rememberAlways) {
    setBusy(true);
    try {
        createSteps(request, rememberAlways);
    } catch (const std::bad_alloc&) {
        endWithMessage("Out of memory");
    } catch (const std::exception& failure) {
        endWithMessage(failure.what());
    }
}

void SetController::createSteps(const CreateRequest& request, bool rememberAlways) {
    lastCreated_ = CreatedSet{};
    const bool loadAfter = readFlag(options::loadAfterCreate) != 0;
    CreatedSet created;
    const bool made = createRecoverySet(request, *this, loadAfter || rememberAlways, created);
    setBusy(false);  // on a failure the set has told the person why
    if (!made) return;
    lastCreated_ = created;
    const std::string note = "Created " + std::to_string(created.written.size()) +
                             (created.written.size() == 1 ? " PAR file in " : " PAR files in ") +
                             request.outputDirectory + ".";
    if (!loadAfter) {
        if (!quietMode_) view_.playSound(CompletionSound::Information);
        view_.showConfirmation(note);
        return;
    }
    if (created.dataFilesElsewhere) view_.showMessage(kDataFilesElsewhere, MessageIcon::Warning);
    commandLineFile_ = created.written.front();
    loadCommand();
    view_.showConfirmation(note);
}

} // namespace vorlan
