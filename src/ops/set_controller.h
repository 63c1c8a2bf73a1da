// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/progress.h"
#include "ops/controller_view.h"
#include "ops/file_menu.h"
#include "ops/start_request.h"
#include "set/recovery_set.h"
#include "set/repair_record.h"
#include "set/set_host.h"
#include "set/set_records.h"
#include "set/status_counts.h"

namespace vorlan {

// The main window without its widgets: it owns the loaded set and the
// window's flags, and carries every command on the set. It speaks to the
// person only through its ControllerView, on the view's thread. Commands run
// to their end inline; Stop and Pause reach them through the progress
// reporter while the view dispatches events. The busy state is the only guard
// against a second command starting inside the first: front ends disable the
// command buttons as told and refuse drops and closing while busy through the
// handlers below.
//
// Every file the controller writes, renames or deletes lies in the loaded
// set's directory (or, for Create, the chosen output directory) and is named
// by one plain path component.
class SetController : private SetHost {
public:
    // `commandLineFile`: the PAR file to load at start (empty: none).
    explicit SetController(ControllerView& view, std::string commandLineFile = {});
    SetController(const SetController&) = delete;
    SetController& operator=(const SetController&) = delete;

    // What the front end reads to paint the window: the loaded set's files
    // and summary, whatever its format (empty when nothing is loaded).
    std::vector<MemberRecord> memberRecords() const;
    std::vector<RecoveryFileRecord> recoveryFileRecords() const;
    SetSummary summary() const;
    // "Need" counts recovery blocks, not volumes.
    bool needCountsBlocks() const { return summary().needUnit == NeedUnit::Blocks; }
    // The loaded set (null when none is), for what front ends report of it.
    const RecoverySet* set() const { return set_.get(); }
    // A check of the set would be cut off by Stop; and whether a repair of
    // the checked set could rebuild every damaged file.
    bool checkCancelled() const { return set_ && set_->checkCancelled(); }
    bool repairable() const { return set_ && set_->repairable(); }
    // Files beside the set that may hold its blocks, for every check from
    // the next load on (formats that find blocks only in their own files
    // ignore them).
    void setExtraSources(ExtraSources sources);
    // Where the next loads take the member names from when the data files
    // were kept apart from the PAR files; empty: beside them.
    void setMemberBase(std::string directory) { memberBase_ = std::move(directory); }
    // Create without the dialog: the terminal's request. With
    // `rememberAlways` the new set's statuses go into the archive state
    // memory even when it is not loaded after.
    void createFromRequest(const CreateRequest& request, bool rememberAlways = false);
    // What the last create wrote (empty when it failed).
    const CreatedSet& lastCreated() const { return lastCreated_; }
    // A set is loaded: the last Load succeeded. A set may have no PAR file
    // beside the one it was loaded from in its list (a copy named set.par.bak).
    bool setLoaded() const { return setLoaded_; }
    bool busy() const { return busy_; }
    bool monitorActive() const { return monitorActive_; }
    bool quietMode() const { return quietMode_; }
    float monitorUsableFraction() const { return monitorUsableFraction_; }
    float monitorReceivedFraction() const { return monitorReceivedFraction_; }
    const std::string& commandLineFile() const { return commandLineFile_; }
    ProgressReporter& progress() override { return reporter_; }
    // Keep each damaged file a repair replaces, as NAME.1 (NAME.2 ...).
    void setKeepDamaged(bool keep) { repairRecord_.keepDamaged = keep; }
    // What the repairs since the last Load refused or kept, file by file.
    const RepairRecord& repairRecord() const { return repairRecord_; }
    StatusCounts countStatuses() const;
    // The enabling rules of the command buttons for `enable` (and not busy).
    CommandButtonStates commandButtonStates(bool enable) const;

    // Button and window handlers.
    void loadCommand();
    void checkCommand();
    void checkAllCommand();
    void repairCommand();
    // The Create dialog, starting with `paths` (files, and folders whose
    // files it adds) in its list.
    void createCommand(const std::vector<std::string>& paths = {});
    void fixNamesCommand();
    void startMonitorCommand();
    void stopCommand();
    void pauseCommand(bool checked);
    void prefsCommand();
    // Files dropped on the window: a PAR file or a folder first is loaded
    // (only the first); other files open the Create dialog with them, the
    // loaded set staying as it is. Files that are neither are refused with
    // the reason.
    void dropFiles(const std::vector<std::string>& paths);
    // The Close button and the window's close request. False (after telling
    // the person) while an operation runs; true when the window may close,
    // with its placement stored when the settings ask for it.
    bool closeCommand();
    // The monitor timer fired.
    void monitorTick();
    // Runs once, shortly after the window first shows.
    void runStartupActions();
    // What the start-up actions end with, in place of loading the
    // constructor's file: Create opens the dialog with the paths added,
    // Check and Repair load the set and then run that command.
    void setStartRequest(StartRequest request);

    // The context menu of data file or parity file `index` (remembered for
    // runFileMenuCommand); empty when there is no such file.
    std::vector<FileMenuItem> openFileMenu(FileMap map, std::size_t index);
    void runFileMenuCommand(FileMenuCommand command);

    // Window operations shared by the commands.
    void setBusy(bool busy);
    void updateCommandButtons(bool enable);
    // The check pass; true when every file it validated ended Valid.
    bool checkSet();
    // The check pass over the files whose status is Unknown only.
    bool checkUnknownFiles();
    // Some data or PAR file has not been checked (its status is Unknown).
    bool hasUncheckedFiles() const;
    void scanMissingFiles();
    bool hasInvalidRecoverable() const;
    // Rebuilds data file `index`, or every damaged recoverable file for -1.
    bool recoverDataFiles(int index);
    bool saveArchiveState();
    bool restoreArchiveState();

private:
    // SetHost: what the set's operations use of the view.
    UserInterface& ui() override { return view_; }
    void refreshMaps() override { view_.refreshMaps(); }
    SetJournal& journal() override { return view_.journal(); }
    void setStopPauseEnabled(bool enabled) override;
    bool confirmRenames(const std::vector<std::string>& currentNames,
                        const std::vector<std::string>& newNames) override;

    bool checkPass(bool unknownOnly);
    std::size_t memberCount() const;
    void endMonitor();
    bool runMonitorTick(bool& repairRequested);
    void fixNamesSteps();
    void createSteps(const CreateRequest& request, bool rememberAlways);
    void checkSingleFile(FileMap map, std::size_t index);
    void repairSingleFile(std::size_t index);
    void deleteSingleFile(FileMap map, std::size_t index);
    void copyFileName(const std::string& name);
    // The folder of the file at `path`, in the desktop's file manager.
    void openContainingFolder(const std::string& path);
    // Shows a command's failure after leaving the busy state; an empty text
    // ends silently.
    void endWithMessage(const std::string& message);

    ControllerView& view_;
    ProgressReporter reporter_;
    std::unique_ptr<RecoverySet> set_;
    ExtraSources extraSources_;
    std::string memberBase_;
    CreatedSet lastCreated_;
    std::string commandLineFile_;
    StartCommand startCommand_ = StartCommand::Load;
    std::vector<std::string> startPaths_;
    bool setLoaded_ = false;
    bool busy_ = false;
    bool quietMode_ = false;
    bool monitorActive_ = false;
    float monitorUsableFraction_ = 0.0f;
    float monitorReceivedFraction_ = 0.0f;
    RepairRecord repairRecord_;
    FileMap menuFileMap_ = FileMap::Data;
    std::size_t menuFileIndex_ = 0;
};

} // namespace vorlan
