// SPDX-License-Identifier: MIT
// The per-file context menu: its items as data and the actions behind them.

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "app/display_text.h"
#include "app/file_system.h"
#include "ops/outcome_notes.h"
#include "ops/set_controller.h"

namespace vorlan {
namespace {

// Builds the context menu of one file in either map and carries out the command chosen from it.
// openFileMenu stores the map and index it was opened for, and runFileMenuCommand, which is given
// only the command, reads them back and tests them against the current records. Checking and
// repairing run between two setBusy calls, then save the archive state and show a note built from
// the file's new status. Deleting asks first and leaves the busy state alone.
FileMenuItem nameItem(const std::string& name) { return {std::nullopt, name, false, false}; }
FileMenuItem separator() { return {std::nullopt, {}, false, true}; }
// Whether the item is enabled is settled when the menu is built and does not follow later changes.
FileMenuItem commandItem(FileMenuCommand command, const char* text, bool enabled) {
    return {command, text, enabled, false};
}

} // namespace

// An index outside the chosen map's records gives an empty menu and leaves the remembered file as
// it was.
std::vector<FileMenuItem> SetController::openFileMenu(FileMap map, std::size_t index) {
    std::vector<FileMenuItem> menu;
    if (map == FileMap::Data) {
        const std::vector<MemberRecord> members = memberRecords();
        if (index >= members.size()) return menu;
        const MemberRecord& file = members[index];
        // Repair is offered for a recoverable file that is not valid, and only when the status
        // count's need is zero. While busy, the test stops before counting.
        const bool repairable = !busy_ && countStatuses().need == 0 &&
                                file.status != FileStatus::Valid && file.recoverable;
        menu = {nameItem(file.name),
                separator(),
                commandItem(FileMenuCommand::CheckDataFile, "Check this file", !busy_),
                commandItem(FileMenuCommand::RepairDataFile, "Repair this file", repairable),
                commandItem(FileMenuCommand::CopyDataFileName, "Copy filename to clipboard", true),
                commandItem(FileMenuCommand::OpenDataFileFolder, "Open containing folder", true),
                separator(),
                commandItem(FileMenuCommand::DeleteDataFile, "Delete this file",
                            !busy_ && file.status != FileStatus::Missing),
                separator(),
                commandItem(FileMenuCommand::Cancel, "Cancel", true)};
    } else {
        const std::vector<RecoveryFileRecord> recoveryFiles = recoveryFileRecords();
        if (index >= recoveryFiles.size()) return menu;
        const RecoveryFileRecord& file = recoveryFiles[index];
        menu = {nameItem(file.name),
                separator(),
                commandItem(FileMenuCommand::CheckParityFile, "Check this file", !busy_),
                commandItem(FileMenuCommand::CopyParityFileName, "Copy filename to clipboard",
                            true),
                commandItem(FileMenuCommand::OpenParityFileFolder, "Open containing folder", true),
                separator(),
                commandItem(FileMenuCommand::DeleteParityFile, "Delete this file",
                            !busy_ && file.status != FileStatus::Missing),
                separator(),
                commandItem(FileMenuCommand::Cancel, "Cancel", true)};
    }
    // Stored only after the range check, for runFileMenuCommand to pick up.
    menuFileMap_ = map;
    menuFileIndex_ = index;
    return menu;
}

// Fetches the records afresh and does not rely on what the menu showed.
void SetController::runFileMenuCommand(FileMenuCommand command) {
    // The set may have changed since the menu was opened (a load that ran
    // meanwhile): an index that no longer names a file does nothing.
    const std::size_t index = menuFileIndex_;
    const std::vector<MemberRecord> members = memberRecords();
    const std::vector<RecoveryFileRecord> recoveryFiles = recoveryFileRecords();
    // The map must match as well as the range, so a data command does nothing after a menu opened
    // on a parity file. The folder cases below use set_ without a test of their own and depend on
    // this check.
    const bool onData = menuFileMap_ == FileMap::Data && index < members.size();
    const bool onParity = menuFileMap_ == FileMap::Parity && index < recoveryFiles.size();
    switch (command) {
    // Busy is tested again here because an operation may have started after the item was enabled.
    case FileMenuCommand::CheckDataFile:
        if (onData && !busy_) checkSingleFile(FileMap::Data, index);
        break;
    case FileMenuCommand::CheckParityFile:
        if (onParity && !busy_) checkSingleFile(FileMap::Parity, index);
        break;
    case FileMenuCommand::RepairDataFile:
        if (onData && !busy_) repairSingleFile(index);
        break;
    case FileMenuCommand::DeleteDataFile:
        if (onData && !busy_) deleteSingleFile(FileMap::Data, index);
        break;
    case FileMenuCommand::DeleteParityFile:
        if (onParity && !busy_) deleteSingleFile(FileMap::Parity, index);
        break;
    // Copying a name and opening a folder do not look at the busy state, just as their menu items
    // are always enabled.
    case FileMenuCommand::CopyDataFileName:
        if (onData) copyFileName(members[index].name);
        break;
    case FileMenuCommand::CopyParityFileName:
        if (onParity) copyFileName(recoveryFiles[index].name);
        break;
    case FileMenuCommand::OpenDataFileFolder:
        if (onData) openContainingFolder(set_->memberPath(index));
        break;
    case FileMenuCommand::OpenParityFileFolder:
        if (onParity) openContainingFolder(set_->recoveryFilePath(index));
        break;
    case FileMenuCommand::Cancel:
        break;
    }
}

// The record is read after checkOne has run, so the note tells the new status. The index is tested
// again first, and without a file at that place no note is shown.
void SetController::checkSingleFile(FileMap map, std::size_t index) {
    setBusy(true);
    if (set_) set_->checkOne(*this, map, index);
    setBusy(false);
    saveArchiveState();
    if (map == FileMap::Data && index < memberCount()) {
        const MemberRecord file = memberRecords()[index];
        view_.showConfirmation(singleCheckOutcome(displayName(file.name), file.status));
    } else if (map == FileMap::Parity && index < recoveryFileRecords().size()) {
        const RecoveryFileRecord file = recoveryFileRecords()[index];
        view_.showConfirmation(singleCheckOutcome(displayName(file.name), file.status));
    }
}

// The index must name a data file; runFileMenuCommand sees to that.
void SetController::repairSingleFile(std::size_t index) {
    setBusy(true);
    view_.setProgressText("Repairing data file...");
    // The second check runs only if the recovery reported success and the set asks for one. What
    // follows runs in either case.
    if (recoverDataFiles(static_cast<int>(index)) && set_->checkAfterRepair()) {
        view_.setProgressText("Checking data file...");
        set_->checkOne(*this, FileMap::Data, index);
    }
    setBusy(false);
    view_.playSound(CompletionSound::Information);
    saveArchiveState();
    // The wording comes from the file's status now, not from what recoverDataFiles returned, so a
    // failed repair is told through the same note.
    if (index < memberCount()) {
        const MemberRecord file = memberRecords()[index];
        view_.showConfirmation(singleRepairOutcome(displayName(file.name), file.status));
    }
}

// The index must be in range, as at() throws otherwise. Name and path are both taken before the
// question is asked.
void SetController::deleteSingleFile(FileMap map, std::size_t index) {
    const bool onData = map == FileMap::Data;
    const std::string name = onData ? memberRecords().at(index).name
                                    : recoveryFileRecords().at(index).name;
    const std::string path = onData ? set_->memberPath(index) : set_->recoveryFilePath(index);
    // A No leaves at once, with nothing deleted, saved or redrawn.
    if (!view_.askYesNo("Are you sure you wish to delete this file?\n\n" + displayName(name),
                        MessageIcon::Question)) {
        return;
    }
    // Only files of the set's directory are deleted, whatever the names and
    // links the set's files give.
    const int error =
        !set_->mayDelete(map, index) ? EINVAL : (::unlink(path.c_str()) == 0 ? 0 : errno);
    // A file the set does not let go is never unlinked and is reported as EINVAL, through the same
    // message as a system error. errno is read straight after unlink, before another call can
    // overwrite it.
    if (error != 0) {
        view_.showMessage(fileFailureText("An error occurred while trying to delete the file...",
                                          path, std::strerror(error)),
                          MessageIcon::Error);
    } else {
        // The set is told only once the file is really gone, and the maps are repainted after that
        // because the view reads the set.
        set_->markDeleted(map, index);
        view_.refreshMaps();
    }
    // Done after a failed deletion too; only a No to the question skips it.
    saveArchiveState();
    updateCommandButtons(true);
}

// Takes the path of a file and opens its directory. ControllerView's default openFolder returns
// false, so a front end that does not override it shows this message.
void SetController::openContainingFolder(const std::string& path) {
    const std::string folder = directoryOf(path);
    if (!view_.openFolder(folder)) {
        view_.showMessage("Unable to open the folder " + displayName(folder), MessageIcon::Error);
    }
}

// The name goes to the clipboard as the record holds it, without displayName and without its
// directory.
void SetController::copyFileName(const std::string& name) {
    if (!view_.setClipboardText(name)) {
        view_.showMessage("Cannot open the Clipboard", MessageIcon::Error);
    }
}

} // namespace vorlan
