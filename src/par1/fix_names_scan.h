// SPDX-License-Identifier: MIT
#pragma once

#include <set>
#include <string>

#include "app/progress.h"
#include "set/rename_plan.h"
#include "par1/parity_set.h"

namespace vorlan {

// What the search for misnamed files needs of the command running it,
// besides the ProgressCallback: the status line, event dispatch while
// fingerprints are computed without progress, and the Stop flag.
class FixNamesHost {
public:
    virtual ~FixNamesHost() = default;

    virtual void setStatusText(const std::string& text) = 0;
    virtual void pumpMessages() = 0;
    virtual bool stopRequested() const = 0;
    // Asks "Are you sure you wish to cancel?" (Yes/No); true means Yes.
    virtual bool confirmCancel(const std::string& question) = 0;
    // After a declined cancel: clears the Stop request and enables Stop again.
    virtual void resumeAfterDeclinedStop() = 0;
};

// A FixNamesHost over the front end's ProgressReporter.
class ReporterFixNamesHost : public FixNamesHost {
public:
    explicit ReporterFixNamesHost(ProgressReporter& reporter) : reporter_(reporter) {}

    void setStatusText(const std::string& text) override;
    void pumpMessages() override;
    bool stopRequested() const override;
    bool confirmCancel(const std::string& question) override;
    void resumeAfterDeclinedStop() override;

private:
    ProgressReporter& reporter_;
};

// The outcome of the search: a plan to confirm, or a message ending the
// command (empty message and empty plan: nothing to rename).
struct FixNamesScanResult {
    RenamePlan plan;
    std::string message;
};

// Looks through the set's directory for files whose content belongs to the
// set under another name: data files matching a data file that is not
// Valid (by size, 16 KiB fingerprint, then whole-file fingerprint) and PAR
// files of the set whose volume has no Valid parity file. The directory is
// listed once and sorted by name (byte order), so "first found" means first
// in that order. With `onlyNames`, no other entry is looked at. Nothing is
// renamed here.
FixNamesScanResult scanForMisnamedFiles(const ParitySet& set, ProgressCallback progress,
                                        void* progressContext, FixNamesHost& host,
                                        const std::set<std::string>* onlyNames = nullptr);

} // namespace vorlan
