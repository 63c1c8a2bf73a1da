// SPDX-License-Identifier: MIT
#include "cli/terminal_view.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "app/display_text.h"
#include "app/file_system.h"
#include "cli/interrupt.h"
#include "cli/terminal_size.h"
#include "set/file_status.h"

namespace vorlan::cli {
namespace {

// Lets the controller run without a window by turning its view calls into text on standard error.
// The progress line stays open at its end and is redrawn in place, so code that prints whole lines
// calls clearProgress first, and progressShown_ tells whether there is anything to erase.
// Interrupts are polled: dispatchEvents and runMonitorLoop pass them to the controller as
// stopCommand, and ask answers No once one has arrived.
constexpr const char* kCancelQuestion = "Are you sure you wish to cancel?";
constexpr const char* kRenameIntroduction =
    "There were files found with the wrong names. These files can be renamed to help complete "
    "your set of data files:";
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr auto kTimerPollInterval = std::chrono::milliseconds(50);
constexpr int kDefaultColumns = 80;

// A message box's text ends its own lines; the terminal adds one break after.
std::string asLines(const std::string& text) {
    if (!text.empty() && text.back() == '\n') return text;
    return text + "\n";
}

// Case, trailing spaces and a carriage return do not matter, so "YES \r" is a Yes; anything else,
// an empty line or a leading space included, is a No.
bool isYes(std::string answer) {
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\r')) answer.pop_back();
    return answer == "y" || answer == "yes";
}

} // namespace

TerminalView::TerminalView(TerminalIo io, ViewChoices choices)
    : io_(std::move(io)), choices_(std::move(choices)) {
    // Reads the members, because both parameters have been moved from by now.
    if (choices_.par2Transcript) transcript_.emplace(io_.out, io_.err, *choices_.par2Transcript);
}

SetJournal& TerminalView::journal() {
    if (transcript_) return *transcript_;
    return silentJournal();
}

void TerminalView::showMessage(const std::string& text, MessageIcon icon) {
    // Kept before the tests below, so the report also has the messages that are held or silenced.
    messages_.push_back(text);
    if (holding_) return;
    if (choices_.quiet && icon != MessageIcon::Error) return;
    clearProgress();
    io_.err << asLines(text) << std::flush;
}

bool TerminalView::askYesNo(const std::string& text, MessageIcon) {
    // Found by its exact text, so kCancelQuestion has to match the controller's wording. Without
    // this line ask would answer No after an interrupt and so refuse the very stop that was
    // requested.
    if (text == kCancelQuestion && interruptRequested()) return true;
    messages_.push_back(text);
    return ask(text);
}

// Prints the question with its answer; Ctrl-C answers every later question No.
bool TerminalView::ask(const std::string& question) {
    clearProgress();
    const bool print = !choices_.quiet && !transcript_;
    // A question that ends its own last line gets the choices on a line of
    // their own.
    const std::string prompt =
        question + (!question.empty() && question.back() == '\n' ? "[y/N] " : " [y/N] ");
    bool yes = false;
    if (interruptRequested()) {
        if (print) io_.err << prompt << "n (interrupted)\n";
    } else if (choices_.answerYes) {
        if (print) io_.err << prompt << "y (" << choices_.answerYesBecause << ")\n";
        yes = true;
    } else if (!io_.readAnswer) {
        if (print) io_.err << prompt << "n (standard input is not a terminal; --yes answers Yes)\n";
    } else {
        // Printed even when quiet or under a transcript, since the person must see what they are
        // answering.
        io_.err << prompt << std::flush;
        const std::optional<std::string> answer = io_.readAnswer();
        // Without an answer no line break was typed, so the prompt's line is ended here.
        if (!answer) io_.err << '\n';
        yes = answer && isYes(*answer);
    }
    io_.err << std::flush;
    if (yes) ++yesAnswers_;
    return yes;
}

bool TerminalView::confirmRenames(const std::vector<std::string>& currentNames,
                                  const std::vector<std::string>& newNames) {
    // par2's r renames without a word beyond its transcript.
    if (!choices_.quiet && !transcript_) {
        clearProgress();
        io_.err << kRenameIntroduction << '\n';
        if (currentNames.size() == newNames.size()) {
            for (std::size_t i = 0; i < currentNames.size(); ++i) {
                io_.err << "  " << displayName(currentNames[i]) << "  ->  "
                        << displayName(newNames[i]) << '\n';
            }
        }
    }
    const bool accepted = ask("Rename these files?");
    // The loop indexes both lists by one counter, so pairs are recorded only when the lengths
    // agree; the answer is returned either way.
    if (accepted && currentNames.size() == newNames.size()) {
        for (std::size_t i = 0; i < currentNames.size(); ++i) {
            acceptedRenames_.emplace_back(currentNames[i], newNames[i]);
        }
    }
    return accepted;
}

void TerminalView::setProgressPosition(int position) {
    progressPosition_ = position;
    if (transcript_) transcript_->progress(position);
    drawProgress(false);
}

void TerminalView::setProgressText(const std::string& text) {
    // The step names the file being read: one line, shown escaped.
    const std::string shown = displayName(text);
    const bool changed = shown != progressText_;
    progressText_ = shown;
    // A changed text is drawn at once, while a repeated one waits for the redraw interval.
    drawProgress(changed);
}

void TerminalView::drawProgress(bool force) {
    if (!showsProgress()) return;
    // Asking clears the resize flag, so the answer must be used here or the redraw for the new
    // width is lost.
    if (terminalResized()) force = true;
    const auto now = ProgressLine::Clock::now();
    const int columns = io_.columns ? io_.columns() : 0;
    const std::string line = progressLine_.render(progressText_, progressPosition_, now,
                                                  columns > 0 ? columns : kDefaultColumns);
    // Limits redraws to one per 100 ms: after a draw at 0 ms, an update at 60 ms is skipped and
    // one at 100 ms is drawn. The line is rendered before this test, so progressLine_ is given
    // each position even when nothing is drawn.
    if (!force && progressShown_ && now - lastDrawn_ < kRedrawInterval) return;
    lastDrawn_ = now;
    // Carriage return and erase-to-end-of-line redraw the line in place.
    io_.err << '\r' << line << "\x1b[K" << std::flush;
    progressShown_ = true;
}

template <typename Record>
void TerminalView::printFinished(const std::vector<Record>& files, std::vector<FileStatus>& seen) {
    // seen matches files by index; new entries start as Unknown, so a file is told only once its
    // status differs from that.
    seen.resize(files.size(), FileStatus::Unknown);
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Record& file = files[i];
        if (file.status == seen[i]) continue;
        seen[i] = file.status;
        if (file.status == FileStatus::Unknown) {
            // Only the first file to go back to Unknown starts the clock. It is shared by data and
            // PAR files, so the rate is an average over the whole reading.
            if (!readingSince_) readingSince_ = now;
            continue;
        }
        std::string line = "  " + std::string(statusLabel(file.status));
        // Pads or cuts to 12 characters, two of indent and ten of label, so that the names line
        // up.
        line.resize(12, ' ');
        line += displayName(file.name) + " -- (" + displayName(file.statusText) + ")";
        // Record types without a size field add nothing to the byte count.
        if constexpr (requires { file.size; }) bytesFinished_ += file.size;
        if (readingSince_) {
            const double seconds = std::chrono::duration<double>(now - *readingSince_).count();
            // Too short a time would give a meaningless rate. Otherwise 50 MB finished after 2
            // seconds show as 25 MB per second.
            if (seconds > 0.05) {
                line += " -- reading at " +
                        formatSize(static_cast<std::uint64_t>(
                            static_cast<double>(bytesFinished_) / seconds)) +
                        "/s";
            }
        }
        clearProgress();
        io_.err << line << '\n';
    }
}

void TerminalView::refreshMaps() {
    if (!choices_.verbose || controller_ == nullptr || transcript_) return;
    printFinished(controller_->memberRecords(), seenData_);
    printFinished(controller_->recoveryFileRecords(), seenParity_);
    io_.err << std::flush;
}

void TerminalView::clearProgress() {
    if (!progressShown_) return;
    io_.err << "\r\x1b[K" << std::flush;
    progressShown_ = false;
}

void TerminalView::setBusyLayout(bool busy) {
    if (!busy) clearProgress();
}

void TerminalView::dispatchEvents(int) {
    if (controller_ == nullptr || !interruptRequested()) return;
    // The stopRequested test keeps one interrupt from calling stopCommand again at each dispatch.
    if (controller_->busy() && !controller_->progress().stopRequested()) {
        controller_->stopCommand();
    }
}

void TerminalView::sleepFor(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

void TerminalView::setMonitorBarVisible(bool visible) {
    if (!visible) clearProgress();
}

void TerminalView::showMonitorProgress(float usableFraction, float receivedFraction) {
    if (!showsProgress()) return;
    // The view caps both parts at the whole and never draws the light part
    // shorter than the dark one.
    const float usable = std::min(usableFraction, 1.0f);
    // With usable 0.6 and received 0.4 both show 60%; a received of 1.3 shows 100%.
    const float received = std::max(std::min(receivedFraction, 1.0f), usable);
    char line[128];
    std::snprintf(line, sizeof line, "Monitoring downloads...  usable %3.0f%%  received %3.0f%%",
                  static_cast<double>(usable) * 100.0, static_cast<double>(received) * 100.0);
    io_.err << '\r' << line << "\x1b[K" << std::flush;
    // The same flag drawProgress sets, so clearProgress removes this line too.
    progressShown_ = true;
}

void TerminalView::startMonitorTimer(std::chrono::milliseconds delay) {
    // No thread or signal is started: the deadline is only noted, and runMonitorLoop waits for it.
    timerArmed_ = true;
    timerDeadline_ = std::chrono::steady_clock::now() + delay;
}

bool TerminalView::cancelMonitorTimer() {
    const bool wasArmed = timerArmed_;
    timerArmed_ = false;
    return wasArmed;
}

void TerminalView::runMonitorLoop() {
    if (controller_ == nullptr) return;
    while (controller_->monitorActive()) {
        if (!timerArmed_) {
            // A tick always re-arms the timer or ends the monitor; should
            // neither have happened, one more tick ends it cleanly.
            controller_->monitorTick();
            continue;
        }
        // The condition is read anew after each slice and after a stop, so a timer that was
        // cancelled or re-armed meanwhile takes effect.
        while (timerArmed_ && std::chrono::steady_clock::now() < timerDeadline_) {
            if (interruptRequested() && !controller_->progress().stopRequested()) {
                controller_->stopCommand();  // re-arms the timer at once
                continue;
            }
            const auto left = timerDeadline_ - std::chrono::steady_clock::now();
            // Sleeps in slices of at most 50 ms so an interrupt is seen soon: 120 ms left are
            // slept as about 50, 50 and 20.
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(left, kTimerPollInterval));
        }
        controller_->monitorTick();
    }
}

std::optional<CreateRequest> TerminalView::runCreateDialog(const std::vector<std::string>&) {
    std::optional<CreateRequest> request = std::move(createRequest_);
    // A moved-from optional still counts as holding a value, so the reset is what makes a second
    // call return none.
    createRequest_.reset();
    return request;
}

} // namespace vorlan::cli
