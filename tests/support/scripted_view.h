// SPDX-License-Identifier: MIT
#pragma once

// A ControllerView for tests: it records everything the controller shows,
// answers questions and dialogs from scripts, and holds the monitor's timer
// until the test fires it. Nothing is displayed. A question or dialog that
// arrives with its script exhausted fails the running test and gets the
// cautious answer (No, Cancel).

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ops/controller_view.h"

namespace vorlan::testing {

class ScriptedView : public ControllerView {
public:
    struct Message {
        std::string text;
        MessageIcon icon;
    };
    struct RenameConfirmation {
        std::vector<std::string> currentNames;
        std::vector<std::string> newNames;
    };

    // Scripts -----------------------------------------------------------------
    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<std::string>> parFileChoices;
    std::deque<std::optional<CreateRequest>> createRequests;
    std::deque<bool> renameAnswers;
    bool associated = true;
    bool clipboardWorks = true;
    bool folderOpens = true;
    WindowPlacement placement{10, 20, 600};
    // Runs inside every progress text change (the test presses Stop or Pause
    // here, as a person would while the operation runs).
    std::function<void(const std::string&)> onProgressText;
    // Runs inside every event dispatch (a paused operation waits here).
    std::function<void()> onDispatch;
    // Runs inside the preferences dialog (the test edits settings here).
    std::function<void()> onPreferences;

    // Records -----------------------------------------------------------------
    std::vector<Message> messages;
    std::vector<std::string> questions;
    std::vector<CompletionSound> sounds;
    std::vector<std::string> progressTexts;
    std::vector<std::string> confirmations;
    std::vector<CreateRequest> reopenedCreates;
    std::vector<std::string> openedFolders;
    // Runs when the renames are shown for confirmation, before the answer.
    std::function<void()> onConfirmRenames;
    std::vector<bool> busyLayouts;
    std::vector<std::string> initialDirectories;
    std::vector<RenameConfirmation> renameConfirmations;
    std::vector<std::pair<float, float>> monitorProgress;
    CommandButtonStates buttons;
    bool stopEnabled = false;
    bool pauseEnabled = false;
    bool pauseChecked = false;
    bool monitorBarVisible = false;
    std::string parFileText = "No file loaded";
    std::string clipboard;
    int mapRefreshes = 0;
    int dispatches = 0;
    int createDialogs = 0;
    std::vector<std::string> createDialogPaths;  // what the last one started with
    int preferenceVisits = 0;
    int associations = 0;
    // The monitor's pending shot, if any.
    std::optional<std::chrono::milliseconds> monitorTimer;

    // True (and the shot consumed) when the monitor timer was armed.
    bool takeMonitorTimer() {
        if (!monitorTimer) return false;
        monitorTimer.reset();
        return true;
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const Message& message : messages) texts.push_back(message.text);
        return texts;
    }
    void clearRecords() {
        messages.clear();
        questions.clear();
        sounds.clear();
        progressTexts.clear();
        confirmations.clear();
        reopenedCreates.clear();
        busyLayouts.clear();
        renameConfirmations.clear();
        monitorProgress.clear();
    }

    // UserInterface -------------------------------------------------------------
    void showMessage(const std::string& text, MessageIcon icon) override {
        messages.push_back({text, icon});
    }
    bool askYesNo(const std::string& text, MessageIcon) override {
        questions.push_back(text);
        if (yesNoAnswers.empty()) {
            ADD_FAILURE() << "unscripted question: " << text;
            return false;
        }
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    void setProgressRange(int, int) override {}
    void setProgressPosition(int) override {}
    void setProgressText(const std::string& text) override {
        progressTexts.push_back(text);
        if (onProgressText) onProgressText(text);
    }
    void setStopEnabled(bool enabled) override { stopEnabled = enabled; }
    void setPauseChecked(bool checked) override { pauseChecked = checked; }
    void dispatchEvents(int) override {
        ++dispatches;
        if (onDispatch) onDispatch();
    }
    void sleepFor(std::chrono::milliseconds) override {}

    // ControllerView --------------------------------------------------------------
    void playSound(CompletionSound sound) override { sounds.push_back(sound); }
    void setPauseEnabled(bool enabled) override { pauseEnabled = enabled; }
    void setCommandButtons(const CommandButtonStates& states) override { buttons = states; }
    void setBusyLayout(bool busy) override { busyLayouts.push_back(busy); }
    void setParFileText(const std::string& text) override { parFileText = text; }
    void refreshMaps() override { ++mapRefreshes; }
    void setMonitorBarVisible(bool visible) override { monitorBarVisible = visible; }
    void showMonitorProgress(float usable, float received) override {
        monitorProgress.emplace_back(usable, received);
    }
    void startMonitorTimer(std::chrono::milliseconds delay) override { monitorTimer = delay; }
    bool cancelMonitorTimer() override {
        const bool pending = monitorTimer.has_value();
        monitorTimer.reset();
        return pending;
    }
    std::optional<std::string> chooseParFile(const std::string& initialDirectory) override {
        initialDirectories.push_back(initialDirectory);
        if (parFileChoices.empty()) {
            ADD_FAILURE() << "unscripted open-file dialog";
            return std::nullopt;
        }
        std::optional<std::string> choice = parFileChoices.front();
        parFileChoices.pop_front();
        return choice;
    }
    std::optional<CreateRequest> runCreateDialog(const std::vector<std::string>& paths) override {
        ++createDialogs;
        createDialogPaths = paths;
        if (createRequests.empty()) {
            ADD_FAILURE() << "unscripted create dialog";
            return std::nullopt;
        }
        std::optional<CreateRequest> request = createRequests.front();
        createRequests.pop_front();
        return request;
    }
    bool openFolder(const std::string& folder) override {
        openedFolders.push_back(folder);
        return folderOpens;
    }
    // After a create that wrote nothing: recorded, and answered from the
    // same script (none left: the person cancels).
    std::optional<CreateRequest> reopenCreateDialog(const CreateRequest& failed) override {
        reopenedCreates.push_back(failed);
        if (createRequests.empty()) return std::nullopt;
        std::optional<CreateRequest> request = createRequests.front();
        createRequests.pop_front();
        return request;
    }
    bool confirmRenames(const std::vector<std::string>& currentNames,
                        const std::vector<std::string>& newNames) override {
        renameConfirmations.push_back({currentNames, newNames});
        if (onConfirmRenames) onConfirmRenames();
        if (renameAnswers.empty()) {
            ADD_FAILURE() << "unscripted rename confirmation";
            return false;
        }
        const bool answer = renameAnswers.front();
        renameAnswers.pop_front();
        return answer;
    }
    void runPreferences() override {
        ++preferenceVisits;
        if (onPreferences) onPreferences();
    }
    bool isAssociated() override { return associated; }
    void associateFileTypes() override {
        ++associations;
        associated = true;
    }
    bool setClipboardText(const std::string& text) override {
        if (!clipboardWorks) return false;
        clipboard = text;
        return true;
    }
    WindowPlacement windowPlacement() override { return placement; }
    void showConfirmation(const std::string& text) override { confirmations.push_back(text); }
};

} // namespace vorlan::testing
