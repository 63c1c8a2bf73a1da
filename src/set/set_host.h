// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "app/progress.h"
#include "app/user_interface.h"
#include "set/set_journal.h"

namespace vorlan {

// What a set's operations use of whoever runs them: the progress band with
// Stop and Pause, messages and questions, the maps, and the one dialog a
// format asks for itself. The controller implements it over its view.
class SetHost {
public:
    virtual ~SetHost() = default;

    virtual ProgressReporter& progress() = 0;
    virtual UserInterface& ui() = 0;
    // Statuses changed: the maps and the summary line are drawn again.
    virtual void refreshMaps() = 0;
    // Stop and Pause together, off for steps that cannot be stopped.
    virtual void setStopPauseEnabled(bool enabled) = 0;
    // The rename confirmation; true only when the person agrees.
    virtual bool confirmRenames(const std::vector<std::string>& currentNames,
                                const std::vector<std::string>& newNames) = 0;
    // Where the operations tell what they did, step by step.
    virtual SetJournal& journal() { return silentJournal(); }
};

} // namespace vorlan
