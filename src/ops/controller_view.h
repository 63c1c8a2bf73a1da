// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/user_interface.h"
#include "set/create_request.h"
#include "set/set_journal.h"

namespace vorlan {

// The two completion sounds. A front end may play the same beep for both;
// the kinds stay apart so that tests can tell which one an operation chose.
enum class CompletionSound { Information, Warning };

// The command buttons of the main window whose enabling follows the loaded
// set and the busy state. Help and About are never disabled and are not
// listed; Stop and Pause have their own calls.
struct CommandButtonStates {
    bool load = false;
    bool create = false;
    bool prefs = false;
    bool close = false;
    bool check = false;
    bool checkAll = false;
    bool fixNames = false;
    bool downloadMonitor = false;
    bool repair = false;

    bool operator==(const CommandButtonStates&) const = default;
};

// The outer left, top and width of the main window, stored on Close.
struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
};

// Texts of the open-file dialog of Load, shared by every front end.
namespace par_file_dialog {
inline constexpr std::string_view title = "Choose a PAR file";
inline constexpr std::string_view parFilesFilterName = "PAR files (par, par2, p01, p02...)";
// Glob patterns of the first filter: *.par, *.p01 ... *.p30 and *.par2.
inline std::vector<std::string> parFilesPatterns() {
    std::vector<std::string> patterns{"*.par", "*.par2"};
    for (int volume = 1; volume <= 30; ++volume) {
        patterns.push_back((volume < 10 ? "*.p0" : "*.p") + std::to_string(volume));
    }
    return patterns;
}
inline constexpr std::string_view allFilesFilterName = "All files (*.*)";
inline constexpr std::string_view allFilesPattern = "*.*";
inline constexpr std::string_view defaultExtension = "par";
} // namespace par_file_dialog

// Everything the set controller shows to or asks of the person, beyond the
// messages and the progress band of UserInterface. The Qt window, the
// terminal front end and the tests' scripted double implement it. Every call
// comes from the thread that runs the controller; modal dialogs take plain
// data in and hand plain data back, and run their own event loop while open.
class ControllerView : public UserInterface {
public:
    virtual void playSound(CompletionSound sound) = 0;

    // Stop has setStopEnabled in UserInterface; Pause's enabling is separate
    // from its check state.
    virtual void setPauseEnabled(bool enabled) = 0;
    virtual void setCommandButtons(const CommandButtonStates& states) = 0;
    // Busy: the progress band (text, bar, Pause, Stop) shows and its text and
    // bar are enabled; idle: the band is hidden and disabled. The whole
    // window is redrawn.
    virtual void setBusyLayout(bool busy) = 0;

    // The "PAR file:" field.
    virtual void setParFileText(const std::string& text) = 0;
    // The file maps and the summary line changed: repaint them (the view
    // reads the controller's set and counts).
    virtual void refreshMaps() = 0;

    // The download monitor's two-part bar: shown in place of the progress
    // bar while `visible`; fractions as computed (the view caps each at 1 and
    // draws the light part at least as long as the dark one).
    virtual void setMonitorBarVisible(bool visible) = 0;
    virtual void showMonitorProgress(float usableFraction, float receivedFraction) = 0;
    // The monitor's one-shot timer: arming replaces a pending shot; when it
    // fires the view calls SetController::monitorTick. Cancelling reports
    // whether a shot was pending.
    virtual void startMonitorTimer(std::chrono::milliseconds delay) = 0;
    virtual bool cancelMonitorTimer() = 0;

    // Load's open-file dialog (texts in par_file_dialog). No value: cancelled.
    virtual std::optional<std::string> chooseParFile(const std::string& initialDirectory) = 0;
    // The Create parity archive dialog, with `paths` (files, and folders
    // whose files it adds) in its list. No value: anything but Create.
    virtual std::optional<CreateRequest> runCreateDialog(const std::vector<std::string>& paths) = 0;
    // The same dialog again after a create from `failed` wrote nothing, with
    // the files and choices of that request, so nothing entered is lost.
    // Front ends without a dialog return no value.
    virtual std::optional<CreateRequest> reopenCreateDialog(const CreateRequest& failed) {
        (void)failed;
        return std::nullopt;
    }
    // The rename confirmation dialog; true only for Rename.
    virtual bool confirmRenames(const std::vector<std::string>& currentNames,
                                const std::vector<std::string>& newNames) = 0;
    // The preferences dialog; it writes the settings itself.
    virtual void runPreferences() = 0;

    // File associations of the desktop. A front end without them reports
    // itself associated and registers nothing.
    virtual bool isAssociated() = 0;
    virtual void associateFileTypes() = 0;

    // Shows `folder` in the desktop's file manager; false when that could
    // not be started. Front ends without one return false.
    virtual bool openFolder(const std::string& folder) {
        (void)folder;
        return false;
    }

    // False when the text could not be placed on the clipboard.
    virtual bool setClipboardText(const std::string& text) = 0;

    virtual WindowPlacement windowPlacement() = 0;

    // A short note that a repair or create ended well, shown in the window's
    // status area until the next operation starts; nothing to dismiss.
    // Front ends that report outcomes their own way ignore it.
    virtual void showConfirmation(const std::string& text) { (void)text; }

    // Where the set's operations tell what they did, step by step; a front
    // end that tells it as it happens gives its own.
    virtual SetJournal& journal() { return silentJournal(); }
};

} // namespace vorlan
