// SPDX-License-Identifier: MIT
// The download monitor: a one-shot timer re-armed by every tick, each tick
// recomputing from the directory how much of the set has arrived.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

#include "app/options.h"
#include "set/monitor_texts.h"
#include "ops/set_controller.h"

namespace vorlan {
namespace {

using monitor_texts::kMonitoring;
using monitor_texts::kRepairOffer;

constexpr const char* kMisnamedStop =
    "The download monitor has found at least one misnamed file\n"
    "in the dataset.\n"
    "\n"
    "The Fix Names process can repair this, but for reasons of\n"
    "data-integrity, this process should never be automated.\n"
    "\n"
    "The download monitor cannot proceed until you have run the\n"
    "Fix Names process or correct the filenames manually.\n"
    "\n"
    "This monitor will now stop. Please repair the names and\n"
    "restart the monitor.";

// While the monitor waits, the band says so and when it looks again, instead
// of keeping the last file the tick read.
std::string waitingText(std::chrono::milliseconds interval) {
    const std::time_t next = std::time(nullptr) +
                             static_cast<std::time_t>(std::chrono::ceil<std::chrono::seconds>(interval).count());
    std::tm local{};
    char clock[16] = "";
    if (localtime_r(&next, &local) != nullptr) std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    return "Waiting for the download -- looking again at " + std::string(clock);
}

} // namespace

void SetController::startMonitorCommand() {
    setBusy(true);
    view_.setMonitorBarVisible(true);
    monitorActive_ = true;
    view_.startMonitorTimer(std::chrono::milliseconds(0));
}

void SetController::endMonitor() {
    view_.cancelMonitorTimer();
    monitorActive_ = false;
    setBusy(false);
    view_.setMonitorBarVisible(false);
}

void SetController::monitorTick() {
    view_.cancelMonitorTimer();
    bool repairRequested = false;
    if (!monitorActive_) {
        endMonitor();
        return;
    }
    if (runMonitorTick(repairRequested)) return;
    endMonitor();
    if (repairRequested) repairCommand();
}

// One tick; true when the monitor goes on (the timer is armed again), false
// when it stops.
bool SetController::runMonitorTick(bool& repairRequested) {
    // The stored value is used as it stands; a product of zero or less arms
    // the timer at once.
    const auto seconds = static_cast<std::int32_t>(readOption(options::downloadMonitorInterval));
    const std::chrono::milliseconds interval(seconds > 0 ? std::int64_t{seconds} * 1000 : 0);

    if (!reporter_.report(kMonitoring, 0.0f)) return false;
    monitorUsableFraction_ = 0.0f;
    monitorReceivedFraction_ = 0.0f;
    if (reporter_.stopRequested() || !set_) return false;

    const MonitorStep step = set_->monitorTick(*this);
    switch (step.outcome) {
    case MonitorStep::Outcome::Stopped:
        return false;
    case MonitorStep::Outcome::Complete:
        view_.playSound(CompletionSound::Information);
        return false;
    case MonitorStep::Outcome::Repairable:
        repairRequested = view_.askYesNo(kRepairOffer, MessageIcon::Question);
        return false;
    case MonitorStep::Outcome::Misnamed:
        view_.showMessage(kMisnamedStop, MessageIcon::Warning);
        return false;
    case MonitorStep::Outcome::Waiting:
    case MonitorStep::Outcome::LookAgain:
        break;
    }
    monitorUsableFraction_ = step.usableFraction;
    monitorReceivedFraction_ = step.receivedFraction;
    view_.showMonitorProgress(monitorUsableFraction_, monitorReceivedFraction_);
    if (step.outcome == MonitorStep::Outcome::LookAgain) {
        view_.startMonitorTimer(std::chrono::milliseconds(0));
        return true;
    }
    if (!reporter_.report(waitingText(interval), 0.0f)) return false;
    view_.startMonitorTimer(interval);
    return true;
}

} // namespace vorlan
