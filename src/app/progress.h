// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "app/user_interface.h"

namespace vorlan {

// Long operations report through this plain function: user data handed back
// unchanged, a text naming the current step and a percentage (0..100, may be
// fractional). It returns false once the person has confirmed a cancel; the
// operation then unwinds. Engines accept a null callback: no progress, no
// cancel.
using ProgressCallback = bool (*)(void* userData, const std::string& text, float percent);

// The state behind the progress band: the Stop and Pause flags of the window
// and the throttling memory of the bar and text. One per front end, living as
// long as it does; it is never reset between operations.
class ProgressReporter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // `clock` tells the time between dispatches (tests give their own).
    explicit ProgressReporter(UserInterface& ui, Clock clock = [] { return std::chrono::steady_clock::now(); });

    // The ProgressCallback: `userData` is a ProgressReporter (null: false).
    static bool callback(void* userData, const std::string& text, float percent);
    bool report(const std::string& text, float percent);

    // Dispatches at most 10 pending events.
    void pumpMessages();

    // The Stop button: requests a cancel, confirmed at the next report.
    void requestStop();
    // The Pause button's check state.
    void setPaused(bool paused);
    // A command clears both flags when it starts.
    void clearFlags();

    bool stopRequested() const { return stopRequested_; }
    bool paused() const { return paused_; }
    UserInterface& ui() { return ui_; }

private:
    UserInterface& ui_;
    bool stopRequested_ = false;
    bool paused_ = false;
    bool rangeSet_ = false;
    float lastPercent_ = 0.0f;
    int lastWholePercent_ = 0;
    std::string lastText_;
    unsigned callCount_ = 0;
    Clock clock_;
    std::chrono::steady_clock::time_point lastPump_;
};

} // namespace vorlan
