// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/par2_transcript.h"
#include "cli/progress_line.h"
#include "ops/controller_view.h"
#include "ops/set_controller.h"

namespace vorlan::cli {

// Where a run reads and writes. `readAnswer` reads one line typed by the
// person (no value at end of input or on Ctrl-C); null when standard input
// is not a terminal, so every question is answered No.
struct TerminalIo {
    std::ostream& out;
    std::ostream& err;
    std::function<std::optional<std::string>()> readAnswer;
    bool errorIsTerminal = false;  // the progress bar is drawn only then
    // The terminal's width now, asked before each redraw (null or 0: 80).
    std::function<int()> columns;
    // The width of standard output when it is a terminal; null or 0 when it
    // is not (a pipe or a file gets lines as long as they are).
    std::function<int()> outColumns;
};

struct ViewChoices {
    bool quiet = false;     // only messages with the Error icon are printed
    bool answerYes = false; // every question is answered Yes
    std::string answerYesBecause = "--yes";  // shown beside such an answer
    bool verbose = false;   // a line for each file as its check ends
    // par2's transcript on standard output at this level, in place of the
    // progress bar, the per-file lines and the rename dialog's text.
    std::optional<Par2Verbosity> par2Transcript = std::nullopt;
};

// The controller's view for a terminal. Message boxes go to standard error
// and are kept, in order, for the JSON document; questions are asked on the
// terminal; sounds are recorded, not played; the window's maps, buttons and
// fields have nothing to show here. Ctrl-C becomes the controller's Stop.
class TerminalView final : public ControllerView {
public:
    TerminalView(TerminalIo io, ViewChoices choices);

    // The controller that Ctrl-C stops and the monitor timer drives; it must
    // outlive the view's use.
    void attach(SetController& controller) { controller_ = &controller; }

    const std::vector<std::string>& messages() const { return messages_; }
    std::optional<CompletionSound> lastSound() const { return lastSound_; }
    // Questions answered Yes so far (the cancel confirmation of Ctrl-C aside).
    int yesAnswers() const { return yesAnswers_; }
    // The renames the person accepted, as (current name, new name).
    const std::vector<std::pair<std::string, std::string>>& acceptedRenames() const {
        return acceptedRenames_;
    }

    // Held messages are kept but not printed until released; the load of a
    // set holds them so that a failure can be told on one line.
    void holdMessages(bool hold) { holding_ = hold; }
    // Adds a message of the front end itself (already printed by the caller).
    void recordMessage(const std::string& text) { messages_.push_back(text); }

    // What runCreateDialog hands to the controller.
    void setCreateRequest(std::optional<CreateRequest> request) {
        createRequest_ = std::move(request);
    }
    void setWorkBytes(std::uint64_t bytes) { progressLine_.setWorkBytes(bytes); }
    // Which of several sets this is ("set 3 of 12"), shown on the bar.
    void setRunLabel(const std::string& label) { progressLine_.setLabel(label); }
    // Runs the monitor's timer until the controller stops monitoring.
    void runMonitorLoop();
    // Removes the progress bar from the terminal.
    void clearProgress();
    // par2's transcript of the run; null when the choices ask for none.
    Par2Transcript* transcript() { return transcript_ ? &*transcript_ : nullptr; }

    // UserInterface
    void showMessage(const std::string& text, MessageIcon icon) override;
    bool askYesNo(const std::string& text, MessageIcon icon) override;
    void setProgressRange(int, int) override {}
    void setProgressPosition(int position) override;
    void setProgressText(const std::string& text) override;
    void setStopEnabled(bool) override {}
    void setPauseChecked(bool) override {}
    void dispatchEvents(int maxEvents) override;
    void sleepFor(std::chrono::milliseconds duration) override;

    // ControllerView
    void playSound(CompletionSound sound) override { lastSound_ = sound; }
    void setPauseEnabled(bool) override {}
    void setCommandButtons(const CommandButtonStates&) override {}
    void setBusyLayout(bool busy) override;
    void setParFileText(const std::string&) override {}
    void refreshMaps() override;
    void setMonitorBarVisible(bool visible) override;
    void showMonitorProgress(float usableFraction, float receivedFraction) override;
    void startMonitorTimer(std::chrono::milliseconds delay) override;
    bool cancelMonitorTimer() override;
    std::optional<std::string> chooseParFile(const std::string&) override { return std::nullopt; }
    std::optional<CreateRequest> runCreateDialog(const std::vector<std::string>& paths) override;
    bool confirmRenames(const std::vector<std::string>& currentNames,
                        const std::vector<std::string>& newNames) override;
    void runPreferences() override {}
    bool isAssociated() override { return true; }
    void associateFileTypes() override {}
    bool setClipboardText(const std::string&) override { return false; }
    WindowPlacement windowPlacement() override { return {}; }
    SetJournal& journal() override;

private:
    bool ask(const std::string& question);
    void drawProgress(bool force);
    bool showsProgress() const { return io_.errorIsTerminal && !choices_.quiet && !transcript_; }
    template <typename Record>
    void printFinished(const std::vector<Record>& files, std::vector<FileStatus>& seen);

    TerminalIo io_;
    ViewChoices choices_;
    SetController* controller_ = nullptr;
    std::vector<std::string> messages_;
    std::optional<CompletionSound> lastSound_;
    int yesAnswers_ = 0;
    std::vector<std::pair<std::string, std::string>> acceptedRenames_;
    bool holding_ = false;
    std::optional<CreateRequest> createRequest_;
    std::optional<Par2Transcript> transcript_;

    ProgressLine progressLine_;
    std::string progressText_;
    int progressPosition_ = 0;
    bool progressShown_ = false;
    ProgressLine::Clock::time_point lastDrawn_{};

    // What -v has told: the status of each file at the last refresh, and
    // when the reading began, for the rate.
    std::vector<FileStatus> seenData_;
    std::vector<FileStatus> seenParity_;
    std::uint64_t bytesFinished_ = 0;
    std::optional<std::chrono::steady_clock::time_point> readingSince_;

    bool timerArmed_ = false;
    std::chrono::steady_clock::time_point timerDeadline_{};
};

} // namespace vorlan::cli
