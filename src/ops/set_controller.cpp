// SPDX-License-Identifier: MIT
#include "ops/set_controller.h"

#include <unistd.h>

#include <new>
#include <utility>

#include "app/display_text.h"
#include "app/file_system.h"
#include "app/options.h"
#include "ops/set_formats.h"

namespace vorlan {

// Connects the window's handlers to the loaded set. Queries give empty results while no set is
// loaded, so the button rules can run at any time. Operations enter and leave through setBusy,
// which resets the reporter's flags and recomputes the buttons; drops and closing are refused in
// between. Stop and Pause go through the reporter, which running operations consult. The
// constructor only stores the command line file, and loadCommand later takes it and clears it.
SetController::SetController(ControllerView& view, std::string commandLineFile)
    : view_(view), reporter_(view), commandLineFile_(std::move(commandLineFile)) {}

StatusCounts SetController::countStatuses() const {
    return set_ ? set_->counts() : StatusCounts{};
}

std::vector<MemberRecord> SetController::memberRecords() const {
    return set_ ? set_->members() : std::vector<MemberRecord>{};
}

std::vector<RecoveryFileRecord> SetController::recoveryFileRecords() const {
    return set_ ? set_->recoveryFiles() : std::vector<RecoveryFileRecord>{};
}

SetSummary SetController::summary() const { return set_ ? set_->summary() : SetSummary{}; }

std::size_t SetController::memberCount() const { return set_ ? set_->memberCount() : 0; }

// The sources are kept as well as passed on, because loadCommand hands extraSources_ to every set
// it opens.
void SetController::setExtraSources(ExtraSources sources) {
    extraSources_ = std::move(sources);
    if (set_) set_->setExtraSources(extraSources_);
}

void SetController::setStopPauseEnabled(bool enabled) {
    view_.setStopEnabled(enabled);
    view_.setPauseEnabled(enabled);
}

bool SetController::confirmRenames(const std::vector<std::string>& currentNames,
                                   const std::vector<std::string>& newNames) {
    return view_.confirmRenames(currentNames, newNames);
}

CommandButtonStates SetController::commandButtonStates(bool enable) const {
    const bool idle = enable && !busy_;
    const bool hasFiles = memberCount() != 0;
    const StatusCounts counts = countStatuses();
    CommandButtonStates states;
    states.load = states.create = states.prefs = states.close = idle;
    states.check = states.checkAll = states.fixNames = idle && hasFiles;
    // Monitor and Repair exclude each other through `need`. With 2 still needed only the monitor
    // is offered; with none needed and 8 of 10 recoverable files valid, only Repair is.
    states.downloadMonitor = idle && counts.need > 0;
    states.repair = idle && hasFiles && counts.need == 0 &&
                    counts.validRecoverable < counts.recoverable;
    return states;
}

void SetController::updateCommandButtons(bool enable) {
    view_.setCommandButtons(commandButtonStates(enable));
}

// Busy is a flag and not a depth: a command run inside another, as checkCommand is inside
// loadCommand, ends the busy state for both. Callers must read stopRequested() before
// setBusy(false), which clears it.
void SetController::setBusy(bool busy) {
    // A request left from an earlier operation must not reach this one, not
    // even through the report that clears the band.
    reporter_.clearFlags();
    if (busy) {
        reporter_.report("", 0.0f);
        view_.setStopEnabled(true);
        view_.setPauseEnabled(true);
    } else {
        view_.setStopEnabled(false);
        view_.setPauseEnabled(false);
    }
    // Must be set before updateCommandButtons below, which reads busy_ to decide what is enabled.
    busy_ = busy;
    // Cleared again so that a Stop or Pause arriving during the report above does not carry over.
    reporter_.clearFlags();
    view_.setPauseChecked(false);
    view_.setBusyLayout(busy);
    updateCommandButtons(true);
}

void SetController::endWithMessage(const std::string& message) {
    setBusy(false);
    if (!message.empty()) view_.showMessage(message, MessageIcon::Warning);
}

void SetController::stopCommand() {
    reporter_.requestStop();
    view_.setStopEnabled(false);
    // Between ticks nothing polls the stop flag, so a waiting timer is re-armed to fire at once.
    // The tick then sees the request and ends the monitor; otherwise Stop would wait out the whole
    // interval.
    if (monitorActive_ && view_.cancelMonitorTimer()) {
        view_.startMonitorTimer(std::chrono::milliseconds(0));
    }
}

void SetController::pauseCommand(bool checked) { reporter_.setPaused(checked); }

void SetController::prefsCommand() {
    view_.runPreferences();
    // Runs whenever the preferences close with the option on, not only when it was just changed.
    if (readFlag(options::associatePAR)) view_.associateFileTypes();
    view_.refreshMaps();
    updateCommandButtons(true);
}

void SetController::dropFiles(const std::vector<std::string>& paths) {
    if (busy_) {
        view_.showMessage("Please stop the current process before trying to load a new file",
                          MessageIcon::Warning);
        return;
    }
    if (paths.empty() || paths.front().empty()) return;
    // A PAR file, or a folder standing for the set in it, is loaded (the
    // first one dropped).
    if (isDirectory(paths.front()) || isParFile(paths.front())) {
        // loadCommand takes its path from commandLineFile_ when that is not empty, which skips the
        // file dialog.
        commandLineFile_ = paths.front();
        loadCommand();
        return;
    }
    // Other files are data to protect: they start a new set in the Create
    // dialog, and the loaded set stays as it is whatever the person does
    // there. Files that can be neither are named with the reason.
    std::vector<std::string> toProtect;
    std::string refused;
    // Each path gets the first reason that fits, so a vanished file is reported as gone and not as
    // unreadable. Folders pass through unopened, and a PAR file can turn up here only after the
    // first position.
    for (const std::string& path : paths) {
        std::string reason;
        if (isDirectory(path)) {
            toProtect.push_back(path);
            continue;
        }
        if (!fileExists(path)) {
            reason = "it no longer exists";
        } else if (isSpecialFile(path)) {
            reason = "it is not a regular file";
        } else if (isParFile(path)) {
            reason = "it is a PAR file: drop it on its own to load its set";
        } else if (::access(path.c_str(), R_OK) != 0) {
            reason = "it cannot be read";
        } else if (fileLength64(path) == 0) {
            reason = "it is empty";
        } else {
            toProtect.push_back(path);
            continue;
        }
        refused += "\n" + displayName(fileNameOf(path)) + ": " + reason;
    }
    // Dropping a readable, non-empty notes.txt together with a PAR file names the PAR file as left
    // out, then opens Create with notes.txt. If nothing qualifies, the other heading is used and
    // Create stays closed.
    if (!refused.empty()) {
        view_.showMessage(std::string(toProtect.empty()
                                          ? "Nothing was loaded or added from the files dropped; "
                                            "the loaded set is unchanged.\n"
                                          : "Some files dropped were left out of the new set.\n") +
                              refused,
                          MessageIcon::Warning);
    }
    if (!toProtect.empty()) createCommand(toProtect);
}

bool SetController::closeCommand() {
    if (busy_) {
        view_.showMessage("Please cancel your current operation before attempting to close",
                          MessageIcon::Warning);
        return false;
    }
    reporter_.requestStop();
    if (readFlag(options::saveWindowPos)) {
        const WindowPlacement placement = view_.windowPlacement();
        // Options hold unsigned 32-bit values, so a negative position wraps: x = -5 is stored as
        // 4294967291 and must be cast back to signed when read. The height is not stored.
        writeOptions({{options::windowX, static_cast<std::uint32_t>(placement.x)},
                      {options::windowY, static_cast<std::uint32_t>(placement.y)},
                      {options::windowW, static_cast<std::uint32_t>(placement.width)}});
    }
    return true;
}

} // namespace vorlan
