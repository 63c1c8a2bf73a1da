// SPDX-License-Identifier: MIT
// The per-file context menu: its items as data and the actions behind them.

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "app/display_text.h"
#include "set/check_texts.h"
#include "set/rename_plan.h"
#include "ops/set_controller.h"
#include "par2/member_path.h"

namespace vorlan {
namespace {

using check_texts::kCancelledDuringValidation;

template <typename Record>
void markDeleted(Record& file) {
    file.status = FileStatus::Missing;
    file.statusText = "Deleted";
}

FileMenuItem nameItem(const std::string& name) { return {std::nullopt, name, false, false}; }
FileMenuItem separator() { return {std::nullopt, {}, false, true}; }
FileMenuItem commandItem(FileMenuCommand command, const char* text, bool enabled) {
    return {command, text, enabled, false};
}

} // namespace

std::vector<FileMenuItem> SetController::openFileMenu(FileMap map, std::size_t index) {
    std::vector<FileMenuItem> menu;
    if (map == FileMap::Data) {
        const std::vector<MemberRecord> members = memberRecords();
        if (index >= members.size()) return menu;
        const MemberRecord& file = members[index];
        const bool repairable = !busy_ && countStatuses().need == 0 &&
                                file.status != FileStatus::Valid && file.recoverable;
        menu = {nameItem(file.name),
                separator(),
                commandItem(FileMenuCommand::CheckDataFile, "Check this file", !busy_),
                commandItem(FileMenuCommand::RepairDataFile, "Repair this file", repairable),
                commandItem(FileMenuCommand::CopyDataFileName, "Copy filename to clipboard", true),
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
                separator(),
                commandItem(FileMenuCommand::DeleteParityFile, "Delete this file",
                            !busy_ && file.status != FileStatus::Missing),
                separator(),
                commandItem(FileMenuCommand::Cancel, "Cancel", true)};
    }
    menuFileMap_ = map;
    menuFileIndex_ = index;
    return menu;
}

void SetController::runFileMenuCommand(FileMenuCommand command) {
    // The set may have changed since the menu was opened (a load that ran
    // meanwhile): an index that no longer names a file does nothing.
    const std::size_t index = menuFileIndex_;
    const std::vector<MemberRecord> members = memberRecords();
    const std::vector<RecoveryFileRecord> recoveryFiles = recoveryFileRecords();
    const bool onData = menuFileMap_ == FileMap::Data && index < members.size();
    const bool onParity = menuFileMap_ == FileMap::Parity && index < recoveryFiles.size();
    switch (command) {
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
    case FileMenuCommand::CopyDataFileName:
        if (onData) copyFileName(members[index].name);
        break;
    case FileMenuCommand::CopyParityFileName:
        if (onParity) copyFileName(recoveryFiles[index].name);
        break;
    case FileMenuCommand::Cancel:
        break;
    }
}

void SetController::checkSingleFile(FileMap map, std::size_t index) {
    setBusy(true);
    if (format_ == SetFormat::Par2) {
        // A PAR 2.0 member's blocks may lie in any file of the set: the
        // whole set is checked.
        checkSet();
    } else if (map == FileMap::Data) {
        checkDataFile(index, 1, 0);
        if (reporter_.stopRequested() && index < paritySet_.dataFiles.size()) {
            paritySet_.dataFiles[index].status = FileStatus::Unknown;
            paritySet_.dataFiles[index].statusText = kCancelledDuringValidation;
        }
    } else {
        checkParityFile(index, 1, 0);
        if (reporter_.stopRequested() && index < paritySet_.parityFiles.size()) {
            paritySet_.parityFiles[index].status = FileStatus::Unknown;
            paritySet_.parityFiles[index].statusText = kCancelledDuringValidation;
        }
    }
    setBusy(false);
    saveArchiveState();
}

void SetController::repairSingleFile(std::size_t index) {
    setBusy(true);
    view_.setProgressText("Repairing data file...");
    if (recoverDataFiles(static_cast<int>(index)) && format_ == SetFormat::Par1) {
        view_.setProgressText("Checking data file...");
        checkDataFile(index, 1, 0);
    }
    setBusy(false);
    view_.playSound(CompletionSound::Information);
    saveArchiveState();
}

void SetController::deleteSingleFile(FileMap map, std::size_t index) {
    const bool onData = map == FileMap::Data;
    const bool par2 = format_ == SetFormat::Par2;
    std::string name;
    std::string path;
    if (par2) {
        name = onData ? par2Set_.members[index].name : par2Set_.recoveryFiles[index].name;
        path = onData ? par2Set_.memberPath(par2Set_.members[index])
                      : par2Set_.recoveryFilePath(par2Set_.recoveryFiles[index]);
    } else {
        name = onData ? paritySet_.dataFiles[index].name : paritySet_.parityFiles[index].name;
        path = onData ? paritySet_.dataFiles[index].fullPath()
                      : paritySet_.parityFiles[index].fullPath();
    }
    if (!view_.askYesNo("Are you sure you wish to delete this file?\n\n" + displayName(name),
                        MessageIcon::Question)) {
        return;
    }
    // Only files of the set's directory are deleted: a PAR 1 name must be
    // one plain component, a PAR 2.0 member path must stay inside the
    // directory whatever its symbolic links say.
    const bool safe = par2 ? isSafeMemberPath(name) && staysInsideDirectory(par2Set_.directory, name)
                           : isBareFileName(name);
    const int error = !safe ? EINVAL : (::unlink(path.c_str()) == 0 ? 0 : errno);
    if (error != 0) {
        view_.showMessage(fileFailureText("An error occurred while trying to delete the file...",
                                          path, std::strerror(error)),
                          MessageIcon::Error);
    } else {
        if (par2 && onData) {
            markDeleted(par2Set_.members[index]);
        } else if (par2) {
            markDeleted(par2Set_.recoveryFiles[index]);
        } else if (onData) {
            markDeleted(paritySet_.dataFiles[index]);
        } else {
            markDeleted(paritySet_.parityFiles[index]);
        }
        view_.refreshMaps();
    }
    saveArchiveState();
    updateCommandButtons(true);
}

void SetController::copyFileName(const std::string& name) {
    if (!view_.setClipboardText(name)) {
        view_.showMessage("Cannot open the Clipboard", MessageIcon::Error);
    }
}

} // namespace vorlan
