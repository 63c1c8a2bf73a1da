// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

namespace vorlan {

// The icon a message box carries. Tests and the terminal front end use it to
// tell an error from a notice.
enum class MessageIcon { Information, Warning, Error, Question };

// What the core needs of whoever faces the person: modal OK messages, Yes/No
// questions, the progress band (bar, text, Stop and Pause) and event dispatch.
// The window, the terminal front end and the tests' scripted double implement
// it. Every call comes from the thread that runs the operation.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    // Shows `text` (line breaks as given) and returns once it is acknowledged.
    virtual void showMessage(const std::string& text, MessageIcon icon) = 0;
    // Asks a Yes/No question; true means Yes.
    virtual bool askYesNo(const std::string& text, MessageIcon icon) = 0;

    virtual void setProgressRange(int low, int high) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual void setProgressText(const std::string& text) = 0;
    virtual void setStopEnabled(bool enabled) = 0;
    virtual void setPauseChecked(bool checked) = 0;

    // Handles at most `maxEvents` pending events without waiting; button
    // handlers (Stop, Pause) may run inside this call.
    virtual void dispatchEvents(int maxEvents) = 0;
    // Blocks the calling thread while paused; a front end may dispatch events
    // meanwhile, a test double may return at once.
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;
};

} // namespace vorlan
