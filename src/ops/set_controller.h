// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/progress.h"
#include "ops/controller_view.h"
#include "ops/file_menu.h"
#include "par1/parity_set.h"
#include "par2/par2_check.h"
#include "par2/par2_set.h"
#include "par1/recovery_engine.h"
#include "ops/set_formats.h"
#include "set/set_records.h"

namespace vorlan {

// Data file counts by status, and the recovery volumes still needed.
struct StatusCounts {
    std::uint32_t valid = 0;
    std::uint32_t corrupt = 0;
    std::uint32_t misnamed = 0;
    std::uint32_t missing = 0;
    std::uint32_t unknown = 0;  // Unknown and any value outside 1..5
    std::uint32_t error = 0;
    std::uint32_t recoverable = 0;
    std::uint32_t validRecoverable = 0;
    std::uint32_t need = 0;
};

// Counts data files by status, for any record with `status` and
// `recoverable`; `need` is left to the set's format.
template <typename Record>
StatusCounts countByStatus(const std::vector<Record>& files) {
    StatusCounts counts;
    for (const Record& file : files) {
        switch (file.status) {
        case FileStatus::Valid: ++counts.valid; break;
        case FileStatus::Corrupt: ++counts.corrupt; break;
        case FileStatus::Missing: ++counts.missing; break;
        case FileStatus::Misnamed: ++counts.misnamed; break;
        case FileStatus::Error: ++counts.error; break;
        default: ++counts.unknown; break;
        }
        if (file.recoverable) {
            ++counts.recoverable;
            if (file.status == FileStatus::Valid) ++counts.validRecoverable;
        }
    }
    return counts;
}

// Counts the data files of a set by status; `need` is how many more valid
// recovery volumes the damaged recoverable files call for.
StatusCounts countStatuses(const std::vector<DataFile>& dataFiles,
                           const std::vector<ParityFile>& parityFiles);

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
class SetController {
public:
    // `commandLineFile`: the PAR file to load at start (empty: none).
    explicit SetController(ControllerView& view, std::string commandLineFile = {});
    SetController(const SetController&) = delete;
    SetController& operator=(const SetController&) = delete;

    // What the front end reads to paint the window: the loaded set's files
    // whatever its format, and the set itself for the format's own details.
    SetFormat format() const { return format_; }
    std::vector<MemberRecord> memberRecords() const;
    std::vector<RecoveryFileRecord> recoveryFileRecords() const;
    // "Need" counts recovery blocks for PAR 2.0 and volumes for PAR 1.
    bool needCountsBlocks() const { return format_ == SetFormat::Par2; }
    const ParitySet& paritySet() const { return paritySet_; }
    // A set is loaded: the last Load succeeded. A set may have no PAR file
    // beside the one it was loaded from in its list (a copy named set.par.bak).
    bool setLoaded() const { return setLoaded_; }
    bool busy() const { return busy_; }
    bool monitorActive() const { return monitorActive_; }
    bool quietMode() const { return quietMode_; }
    float monitorUsableFraction() const { return monitorUsableFraction_; }
    float monitorReceivedFraction() const { return monitorReceivedFraction_; }
    const std::string& commandLineFile() const { return commandLineFile_; }
    ProgressReporter& progress() { return reporter_; }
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
    void createCommand();
    void fixNamesCommand();
    void startMonitorCommand();
    void stopCommand();
    void pauseCommand(bool checked);
    void prefsCommand();
    // Files dropped on the window; only the first is loaded.
    void dropFiles(const std::vector<std::string>& paths);
    // The Close button and the window's close request. False (after telling
    // the person) while an operation runs; true when the window may close,
    // with its placement stored when the settings ask for it.
    bool closeCommand();
    // The monitor timer fired.
    void monitorTick();
    // Runs once, shortly after the window first shows.
    void runStartupActions();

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
    bool checkDataFile(std::size_t index, std::uint32_t total, std::uint32_t done);
    bool checkParityFile(std::size_t index, std::uint32_t total, std::uint32_t done);
    bool hasInvalidRecoverable() const;
    bool rescanParityFiles();
    // Rebuilds data file `index`, or every damaged recoverable file for -1.
    bool recoverDataFiles(int index);
    bool saveArchiveState();
    bool restoreArchiveState();

private:
    bool checkPass(bool unknownOnly);
    // The PAR 2.0 side of the commands. Each check reads the set again from
    // its PAR files (new recovery files join it) and reads every member not
    // known to be intact: a Valid status stays only on the very file that
    // was read.
    bool par2CheckPass();
    // False after telling the person when no PAR file of the set loads.
    bool reloadPar2Set();
    bool readPar2Members();
    void par2ScanMissingFiles();
    bool par2RecoverMembers(int index);
    void par2FixNamesSteps();
    bool par2MonitorTick(bool& repairRequested, std::chrono::milliseconds interval);
    std::size_t memberCount() const;
    void endMonitor();
    bool runMonitorTick(bool& repairRequested);
    void fixNamesSteps();
    void createSteps(const CreateRequest& request);
    void createPar2Steps(const CreateRequest& request);
    void checkSingleFile(FileMap map, std::size_t index);
    void repairSingleFile(std::size_t index);
    void deleteSingleFile(FileMap map, std::size_t index);
    void copyFileName(const std::string& name);
    // Shows a command's failure after leaving the busy state; an empty text
    // ends silently.
    void endWithMessage(const std::string& message);

    ControllerView& view_;
    ProgressReporter reporter_;
    SetFormat format_ = SetFormat::Par1;
    ParitySet paritySet_;
    Par2Set par2Set_;
    Par2Check par2Check_;
    std::string par2LoadedFrom_;
    std::string commandLineFile_;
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
