// SPDX-License-Identifier: MIT
#include "app/progress.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace vorlan {

namespace {

constexpr int kMaxEventsPerPump = 10;
constexpr unsigned kCallsPerPeriodicPump = 16;
// Reports far apart (a large file hashed between them) still keep the window
// answering: events are dispatched at least this often.
constexpr auto kLongestWithoutPump = std::chrono::milliseconds(100);
constexpr std::size_t kMaxShownCharacters = 1023;
constexpr auto kPausePollInterval = std::chrono::milliseconds(100);

// The shown text is limited in characters; a cut never splits a UTF-8
// sequence, so the front end always gets valid text.
std::string limitCharacters(std::string text, std::size_t maxCharacters) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (continuation) continue;
        if (characters == maxCharacters) {
            text.resize(i);
            break;
        }
        ++characters;
    }
    return text;
}

// `percent` + 0.5 truncated toward zero, within 0..100. Done in floating
// point first so that no out-of-range value is ever converted to int.
int wholePercentage(float percent) {
    const double rounded = static_cast<double>(percent) + 0.5;
    if (!(rounded > 0.0)) return 0;
    if (rounded >= 100.0) return 100;
    return static_cast<int>(rounded);
}

// The bar takes the percentage truncated as passed; values far outside any
// bar (or infinite) are held within int so the conversion stays defined.
int barPosition(float percent) {
    constexpr double kLimit = 1e9;
    const double value = std::fmax(-kLimit, std::fmin(kLimit, static_cast<double>(percent)));
    return static_cast<int>(value);
}

} // namespace

ProgressReporter::ProgressReporter(UserInterface& ui, Clock clock)
    : ui_(ui), clock_(std::move(clock)), lastPump_(clock_()) {}

bool ProgressReporter::callback(void* userData, const std::string& text, float percent) {
    if (userData == nullptr) return false;
    return static_cast<ProgressReporter*>(userData)->report(text, percent);
}

bool ProgressReporter::report(const std::string& text, float percent) {
    bool pauseHappened = false;
    if (paused_) {
        ui_.setProgressText("Paused...");
        while (paused_ && !stopRequested_) {
            pumpMessages();
            ui_.sleepFor(kPausePollInterval);
        }
        pauseHappened = true;
    }

    if (!rangeSet_) {
        ui_.setProgressRange(0, 100);
        rangeSet_ = true;
    }

    // The bar moves only on a change of more than 0.3, and the text only when
    // it or the whole percentage changed (or a pause overwrote it), so that
    // engines can report per buffer without flooding the window.
    bool showText = false;
    if (std::fabs(static_cast<double>(lastPercent_) - static_cast<double>(percent)) > 0.3) {
        lastPercent_ = percent;
        const int whole = wholePercentage(percent);
        ui_.setProgressPosition(barPosition(percent));
        if (whole != lastWholePercent_) {
            lastWholePercent_ = whole;
            showText = true;
        }
    }
    if (!showText) showText = pauseHappened || text != lastText_;
    if (showText) {
        lastText_ = text;
        std::string shown = text;
        if (lastWholePercent_ != 0) {
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%d%% - ", lastWholePercent_);
            shown = prefix + text;
        }
        ui_.setProgressText(limitCharacters(std::move(shown), kMaxShownCharacters));
    }

    if (++callCount_ == kCallsPerPeriodicPump || clock_() - lastPump_ >= kLongestWithoutPump) {
        pumpMessages();
        callCount_ = 0;
    }

    if (stopRequested_) {
        if (ui_.askYesNo("Are you sure you wish to cancel?", MessageIcon::Question)) {
            paused_ = false;
            ui_.setPauseChecked(false);
        } else {
            stopRequested_ = false;
            ui_.setStopEnabled(true);
        }
    }
    return !stopRequested_;
}

void ProgressReporter::pumpMessages() {
    ui_.dispatchEvents(kMaxEventsPerPump);
    lastPump_ = clock_();
}

void ProgressReporter::requestStop() {
    stopRequested_ = true;
    ui_.setStopEnabled(false);
}

void ProgressReporter::setPaused(bool paused) {
    paused_ = paused;
}

void ProgressReporter::clearFlags() {
    stopRequested_ = false;
    paused_ = false;
}

} // namespace vorlan
