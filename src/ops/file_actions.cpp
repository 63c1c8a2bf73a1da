// SPDX-License-Identifier: MIT
// The per-file context menu: its items as data and the actions behind them.

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "app/display_text.h"
#include "ops/rename_plan.h"
#include "ops/set_controller.h"

namespace vorlan {
namespace {

constexpr const char* kCancelledDuringValidation = "Unknown - user cancelled during validation";

FileMenuItem nameItem(const std::string& name) { return {std::nullopt, name, false, false}; }
FileMenuItem separator() { return {std::nullopt, {}, false, true}; }
FileMenuItem commandItem(FileMenuCommand command, const char* text, bool enabled) {
    return {command, text, enabled, false};
}

} // namespace

std::vector<FileMenuItem> SetController::openFileMenu(FileMap map, std::size_t index) {
    std::vector<FileMenuItem> menu;
    if (map == FileMap::Data) {
        if (index >= paritySet_.dataFiles.size()) return menu;
        const DataFile& file = paritySet_.dataFiles[index];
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
        if (index >= paritySet_.parityFiles.size()) return menu;
        const ParityFile& file = paritySet_.parityFiles[index];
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
    const bool onData = menuFileMap_ == FileMap::Data && index < paritySet_.dataFiles.size();
    const bool onParity =
        menuFileMap_ == FileMap::Parity && index < paritySet_.parityFiles.size();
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
        if (onData) copyFileName(paritySet_.dataFiles[index].name);
        break;
    case FileMenuCommand::CopyParityFileName:
        if (onParity) copyFileName(paritySet_.parityFiles[index].name);
        break;
    case FileMenuCommand::Cancel:
        break;
    }
}

void SetController::checkSingleFile(FileMap map, std::size_t index) {
    setBusy(true);
    if (map == FileMap::Data) {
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
    if (recoverDataFiles(static_cast<int>(index))) {
        view_.setProgressText("Checking data file...");
        checkDataFile(index, 1, 0);
    }
    setBusy(false);
    view_.playSound(CompletionSound::Information);
    saveArchiveState();
}

void SetController::deleteSingleFile(FileMap map, std::size_t index) {
    const bool onData = map == FileMap::Data;
    const std::string name =
        onData ? paritySet_.dataFiles[index].name : paritySet_.parityFiles[index].name;
    const std::string path =
        onData ? paritySet_.dataFiles[index].fullPath() : paritySet_.parityFiles[index].fullPath();
    if (!view_.askYesNo("Are you sure you wish to delete this file?\n\n" + displayName(name),
                        MessageIcon::Question)) {
        return;
    }
    // A name that is not one plain component never reaches the file system:
    // only files of the set's directory are deleted.
    const int error = !isBareFileName(name) ? EINVAL : (::unlink(path.c_str()) == 0 ? 0 : errno);
    if (error != 0) {
        view_.showMessage(fileFailureText("An error occurred while trying to delete the file...",
                                          path, std::strerror(error)),
                          MessageIcon::Error);
    } else if (onData) {
        paritySet_.dataFiles[index].status = FileStatus::Missing;
        paritySet_.dataFiles[index].statusText = "Deleted";
    } else {
        paritySet_.parityFiles[index].status = FileStatus::Missing;
        paritySet_.parityFiles[index].statusText = "Deleted";
    }
    if (error == 0) view_.refreshMaps();
    saveArchiveState();
    updateCommandButtons(true);
}

void SetController::copyFileName(const std::string& name) {
    if (!view_.setClipboardText(name)) {
        view_.showMessage("Cannot open the Clipboard", MessageIcon::Error);
    }
}

} // namespace vorlan
