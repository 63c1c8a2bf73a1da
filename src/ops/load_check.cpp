// SPDX-License-Identifier: MIT
// Load, Check and Check all.

#include <algorithm>
#include <exception>
#include <new>
#include <optional>

#include "app/display_text.h"
#include "app/file_system.h"
#include "app/options.h"
#include "ops/outcome_notes.h"
#include "ops/set_controller.h"
#include "io/staged_file.h"
#include "ops/set_formats.h"

namespace vorlan {
void SetController::loadCommand() {
    std::string path;
    if (commandLineFile_.empty()) {
        std::optional<std::string> chosen = view_.chooseParFile(readLastDirectory());
        if (!chosen) return;
        path = std::move(*chosen);
    } else {
        path = std::move(commandLineFile_);
        commandLineFile_.clear();
    }
    // A folder (dropped, or given on the command line) stands for the set
    // in it; where it holds several, the person picks one there.
    if (isDirectory(path)) {
        std::vector<std::string> problems;
        const std::vector<std::string> sets = findParSets(path, false, problems);
        if (sets.empty()) {
            view_.showMessage(problems.empty() ? "No PAR file in " + displayName(path)
                                               : "Unable to read the folder " + displayName(problems.front()),
                              MessageIcon::Error);
            return;
        }
        if (sets.size() == 1) {
            path = sets.front();
        } else {
            std::optional<std::string> chosen = view_.chooseParFile(path);
            if (!chosen) return;
            path = std::move(*chosen);
        }
    }
    writeLastDirectory(directoryOf(path));

    setBusy(true);
    view_.setStopEnabled(false);
    view_.setPauseEnabled(false);
    view_.setProgressText("Loading...");

    // The format is told by the file's first bytes, whatever its name.
    std::string error;
    set_ = openRecoverySet(path, error, memberBase_, view_.journal());
    setLoaded_ = set_ != nullptr;
    view_.refreshMaps();
    if (!set_) {
        // One box per failure: the reason names the file when there is one.
        view_.showMessage(error.empty() ? std::string("Unable to load file") : error,
                          MessageIcon::Error);
        setBusy(false);
        return;
    }
    set_->setExtraSources(extraSources_);
    const SetSummary loaded = set_->summary();
    // Both come from strangers' files: shown escaped.
    view_.setParFileText(displayName(fileNameOf(path)) + " (created by " +
                         displayName(loaded.createdBy) + ")");
    // Temporaries that a killed create or repair of this set left go now;
    // nothing else in the directory is touched.
    removeStaleStagedFilesBelow(loaded.directory, set_->ownFileNames());
    restoreArchiveState();
    scanMissingFiles();

    if (readFlag(options::repairAfterLoad)) {
        if (!readFlag(options::fixBeforeRepair)) {
            quietMode_ = true;
            checkCommand();
            quietMode_ = false;
        }
        if (hasInvalidRecoverable()) repairCommand();
    } else if (readFlag(options::checkOnLoad)) {
        checkCommand();
    }
    setBusy(false);
}

void SetController::checkCommand() {
    if (readFlag(options::fixAfterCheck)) {
        fixNamesCommand();
        return;
    }
    if (memberCount() == 0) {
        view_.showMessage("No files to check", MessageIcon::Information);
        return;
    }
    setBusy(true);
    bool allValid = false;
    try {
        allValid = checkSet();
    } catch (const std::bad_alloc&) {
        endWithMessage("Out of memory");
        return;
    } catch (const std::exception& failure) {
        endWithMessage(failure.what());
        return;
    }
    const bool stopped = reporter_.stopRequested();
    setBusy(false);
    if (stopped) {
        view_.showMessage("Operation cancelled", MessageIcon::Information);
        return;
    }
    if (!quietMode_) {
        view_.playSound(allValid ? CompletionSound::Information : CompletionSound::Warning);
    }
    view_.showConfirmation(checkOutcome(countStatuses(), summary().needUnit, repairable()));
}

void SetController::checkAllCommand() {
    if (set_) set_->forgetStatuses();
    view_.refreshMaps();
    checkCommand();
}

} // namespace vorlan
