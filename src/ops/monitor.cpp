// SPDX-License-Identifier: MIT
// The download monitor: a one-shot timer re-armed by every tick, each tick
// recomputing from the directory how much of the set has arrived.

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "app/file_system.h"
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

template <typename Record>
void markMissingWhenAbsent(Record& file) {
    if (!fileExists(file.fullPath())) {
        file.status = FileStatus::Missing;
        file.statusText = "Missing";
    }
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
    if (reporter_.stopRequested()) return false;
    if (format_ == SetFormat::Par2) return par2MonitorTick(repairRequested, interval);

    rescanParityFiles();

    std::uint32_t validVolumes = 0;
    bool validatedOne = false;
    for (ParityFile& parity : paritySet_.parityFiles) {
        markMissingWhenAbsent(parity);
        if (parity.status != FileStatus::Valid && !validatedOne) {
            paritySet_.validateParityFile(parity, 1, 0, nullptr, nullptr);
            view_.refreshMaps();
            validatedOne = parity.status == FileStatus::Valid;
        }
        if (parity.volumeNumber != 0 && parity.status == FileStatus::Valid) ++validVolumes;
        if (!reporter_.report(kMonitoring, 0.0f)) return false;
    }

    std::uint32_t recoverable = 0;
    std::uint32_t validRecoverable = 0;
    // A recoverable file still Unknown was not reached this tick (a file
    // before it turned Valid); it may well be intact.
    bool allRecoverableRead = true;
    float sizeSum = 0.0f;
    for (DataFile& file : paritySet_.dataFiles) {
        if (!reporter_.report(kMonitoring, 0.0f)) return false;
        markMissingWhenAbsent(file);
        if (file.status != FileStatus::Valid && !validatedOne) {
            paritySet_.validateDataFile(file, 1, 0, nullptr, nullptr);
            view_.refreshMaps();
            validatedOne = file.status == FileStatus::Valid;
        }
        if (file.recoverable) {
            sizeSum += static_cast<float>(file.fileSize);
            ++recoverable;
            if (file.status == FileStatus::Valid) ++validRecoverable;
            if (file.status == FileStatus::Unknown) allRecoverableRead = false;
        }
        if (!reporter_.report(kMonitoring, 0.0f)) return false;
    }
    const float averageSize = recoverable == 0 ? 0.0f : sizeSum / static_cast<float>(recoverable);

    // The watch ends only on files that were read: counting an unread file
    // as damaged would offer to repair a set that is complete.
    if (allRecoverableRead && std::uint64_t{validRecoverable} + validVolumes >= recoverable) {
        if (validRecoverable == recoverable) {
            view_.playSound(CompletionSound::Information);
        } else {
            repairRequested = view_.askYesNo(kRepairOffer, MessageIcon::Question);
        }
        return false;
    }

    std::uint64_t total = 0;
    std::uint64_t received = 0;
    std::uint64_t usable = 0;
    std::uint32_t used = 0;
    for (const DataFile& file : paritySet_.dataFiles) {
        if (!file.recoverable) continue;
        total += file.fileSize;
        const bool damaged =
            file.status == FileStatus::Missing || file.status == FileStatus::Corrupt;
        if (file.status == FileStatus::Valid) {
            received += file.fileSize;
            usable += file.fileSize;
        } else if (file.status == FileStatus::Misnamed) {
            view_.showMessage(kMisnamedStop, MessageIcon::Warning);
            return false;
        } else if (damaged && used < validVolumes) {
            received += file.fileSize;
            usable += file.fileSize;
            ++used;
        } else {
            received += fileLength64(file.fullPath());
        }
    }
    const auto averageBytes = static_cast<std::uint64_t>(averageSize);
    for (const ParityFile& parity : paritySet_.parityFiles) {
        if (parity.volumeNumber == 0) continue;
        if (parity.status == FileStatus::Valid) {
            if (used < validVolumes) {
                received += averageBytes;
                usable += averageBytes;
                ++used;
            }
        } else {
            received += fileLength64(parity.fullPath());
        }
    }
    if (total != 0) {
        monitorUsableFraction_ =
            static_cast<float>(static_cast<double>(usable) / static_cast<double>(total));
        monitorReceivedFraction_ =
            static_cast<float>(static_cast<double>(received) / static_cast<double>(total));
    }
    view_.showMonitorProgress(monitorUsableFraction_, monitorReceivedFraction_);
    saveArchiveState();
    view_.startMonitorTimer(validatedOne ? std::chrono::milliseconds(0) : interval);
    return true;
}

// A PAR 2.0 tick reads the set again from its PAR files (new ones join it)
// and reads every member not known to be intact: the blocks of a member may
// arrive in any file.
bool SetController::par2MonitorTick(bool& repairRequested, std::chrono::milliseconds interval) {
    if (!reloadPar2Set()) return false;
    readPar2Members();
    if (reporter_.stopRequested() || par2Check_.cancelled) return false;
    const StatusCounts counts = countStatuses();
    if (counts.validRecoverable == counts.recoverable) {
        view_.playSound(CompletionSound::Information);
        return false;
    }
    for (const Par2Member& member : par2Set_.members) {
        if (member.recoverable && member.status == FileStatus::Misnamed) {
            view_.showMessage(kMisnamedStop, MessageIcon::Warning);
            return false;
        }
    }
    if (par2Check_.repairable) {
        repairRequested = view_.askYesNo(kRepairOffer, MessageIcon::Question);
        return false;
    }
    // Usable: the blocks found whole anywhere and those the recovery blocks
    // present stand in for. Received: the bytes on disk so far, never shown
    // short of what is usable (a block found in another file counts).
    std::uint64_t total = 0;
    std::uint64_t received = 0;
    for (const Par2Member& member : par2Set_.members) {
        if (!member.recoverable) continue;
        total += member.size;
        received += member.status == FileStatus::Valid
                        ? member.size
                        : std::min(member.size, fileLength64(par2Set_.memberPath(member)));
    }
    received += std::uint64_t{par2Check_.recoveryBlocks} * par2Set_.sliceSize;
    const std::uint32_t blocks = par2Set_.inputSliceCount;
    const std::uint32_t missing = std::min(par2Check_.missingBlocks, blocks);
    const std::uint32_t usable = blocks - missing + std::min(par2Check_.recoveryBlocks, missing);
    if (blocks != 0) monitorUsableFraction_ = static_cast<float>(usable) / static_cast<float>(blocks);
    if (total != 0) {
        monitorReceivedFraction_ = std::max(
            monitorUsableFraction_,
            static_cast<float>(static_cast<double>(received) / static_cast<double>(total)));
    }
    view_.showMonitorProgress(monitorUsableFraction_, monitorReceivedFraction_);
    view_.startMonitorTimer(interval);
    return true;
}

} // namespace vorlan
