// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/user_interface.h"

namespace vorlan::testing {

// A scripted UserInterface for tests. It records every call, in order, in
// `log` (one readable line each: "text(Paused...)", "ask(Are you sure...)")
// and in typed fields; answers Yes/No questions from a queue; and runs
// scripted actions inside dispatchEvents, which is where a real front end
// would run the Stop and Pause handlers, so a test can press a button
// "during" an operation.
class RecordingUi : public UserInterface {
public:
    struct Message {
        std::string text;
        MessageIcon icon;
    };

    // --- script ---------------------------------------------------------
    // Answers for the next questions, in order.
    void answer(bool yes) { answers_.push_back(yes); }
    // The answer once the queue is empty; without one, an unscripted
    // question fails the test (and is answered No).
    void setDefaultAnswer(std::optional<bool> yes) { defaultAnswer_ = yes; }
    // Runs `action` inside the dispatchEvents call that comes `later` calls
    // from now (0: the very next one).
    void onDispatch(std::function<void()> action, int later = 0) {
        scripted_.push_back({totalDispatches_ + later, std::move(action)});
    }

    // --- record ---------------------------------------------------------
    std::vector<std::string> log;
    std::vector<Message> messages;
    std::vector<Message> questions;
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
    std::vector<std::string> texts;
    std::vector<bool> stopEnabledChanges;
    std::vector<bool> pauseCheckedChanges;
    std::vector<int> dispatches;  // the maxEvents of each call
    std::vector<std::chrono::milliseconds> sleeps;

    int dispatchCount() const { return static_cast<int>(dispatches.size()); }
    // Forgets what was recorded (the script stays).
    void clearRecord() {
        log.clear();
        messages.clear();
        questions.clear();
        ranges.clear();
        positions.clear();
        texts.clear();
        stopEnabledChanges.clear();
        pauseCheckedChanges.clear();
        dispatches.clear();
        sleeps.clear();
    }

    // --- UserInterface --------------------------------------------------
    void showMessage(const std::string& text, MessageIcon icon) override {
        log.push_back("message(" + text + ")");
        messages.push_back({text, icon});
    }
    bool askYesNo(const std::string& text, MessageIcon icon) override {
        log.push_back("ask(" + text + ")");
        questions.push_back({text, icon});
        if (!answers_.empty()) {
            const bool yes = answers_.front();
            answers_.pop_front();
            return yes;
        }
        if (defaultAnswer_) return *defaultAnswer_;
        ADD_FAILURE() << "unscripted question: " << text;
        return false;
    }
    void setProgressRange(int low, int high) override {
        log.push_back("range(" + std::to_string(low) + "," + std::to_string(high) + ")");
        ranges.emplace_back(low, high);
    }
    void setProgressPosition(int position) override {
        log.push_back("position(" + std::to_string(position) + ")");
        positions.push_back(position);
    }
    void setProgressText(const std::string& text) override {
        log.push_back("text(" + text + ")");
        texts.push_back(text);
    }
    void setStopEnabled(bool enabled) override {
        log.push_back(enabled ? "stopEnabled(1)" : "stopEnabled(0)");
        stopEnabledChanges.push_back(enabled);
    }
    void setPauseChecked(bool checked) override {
        log.push_back(checked ? "pauseChecked(1)" : "pauseChecked(0)");
        pauseCheckedChanges.push_back(checked);
    }
    void dispatchEvents(int maxEvents) override {
        log.push_back("dispatch(" + std::to_string(maxEvents) + ")");
        const int index = totalDispatches_++;
        dispatches.push_back(maxEvents);
        // Actions may script further actions: take the due ones out first.
        std::vector<std::function<void()>> due;
        for (auto it = scripted_.begin(); it != scripted_.end();) {
            if (it->first <= index) {
                due.push_back(std::move(it->second));
                it = scripted_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& action : due) action();
    }
    void sleepFor(std::chrono::milliseconds duration) override {
        log.push_back("sleep(" + std::to_string(duration.count()) + ")");
        sleeps.push_back(duration);
    }

private:
    std::deque<bool> answers_;
    std::optional<bool> defaultAnswer_;
    std::deque<std::pair<int, std::function<void()>>> scripted_;
    int totalDispatches_ = 0;
};

} // namespace vorlan::testing
