// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/progress.h"
#include "set/file_status.h"

namespace vorlan {

// Renames to carry out in one directory: currentNames[i] becomes
// properNames[i]. Both lists have the same length; names are bare file names
// (no '/', not "." or ".."), the current names pairwise distinct and the
// proper names pairwise distinct.
struct RenamePlan {
    std::vector<std::string> currentNames;
    std::vector<std::string> properNames;

    std::size_t size() const { return currentNames.size(); }
    bool empty() const { return currentNames.empty(); }
};

// A rename plan that could not be finished; what() is the text to show.
class RenameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Switches the Stop and Pause controls on (true) or off (false).
using StopPauseEnabler = std::function<void(bool enabled)>;

// Told the proper name a file has just taken.
using RenamedFileHandler = std::function<void(const std::string& properName)>;

// Carries out `plan` in `directory` without ever overwriting a file: every
// file occupying a proper name is first moved aside to a temporary name,
// then every file is renamed to its proper name; `renamed` hears each
// proper name as soon as a file took it. Stop and Pause are
// disabled for the duration (and re-enabled on every path out). Throws
// RenameError; renames done before the failure stay done. A plan holding a
// name that is not a bare file name is refused before anything is touched.
// `plan.currentNames` is updated as files are moved aside. A file that
// another process may be writing is never moved: its rename, and every
// rename that would need its name, is left out of `plan` before anything is
// touched; the names left out are returned, each with its reason (empty
// when none was).
std::string applyRenamePlan(const std::string& directory, RenamePlan& plan,
                            const RenamedFileHandler& renamed,
                            const StopPauseEnabler& enableStopPause, ProgressCallback progress,
                            void* progressContext);

// applyRenamePlan over a set's records (anything with `name`, `status`,
// `statusText` and `checkedAs`): a record whose name a file has just taken is
// Valid, since that file's whole-file fingerprint matched before it was
// proposed; its identity is read again by the next check.
template <typename Record>
std::string applyRenamePlan(const std::string& directory, RenamePlan& plan,
                            std::vector<Record>& records,
                            const StopPauseEnabler& enableStopPause, ProgressCallback progress,
                            void* progressContext) {
    const RenamedFileHandler renamed = [&records](const std::string& properName) {
        for (Record& record : records) {
            if (record.name != properName) continue;
            record.status = FileStatus::Valid;
            record.statusText = statusLabel(FileStatus::Valid);
            record.checkedAs.reset();
        }
    };
    return applyRenamePlan(directory, plan, renamed, enableStopPause, progress, progressContext);
}

// A name of the form "xxxxxxxx_NAME" (eight lowercase hex digits) that no
// entry of `directory` bears; empty when 100 attempts found none. NAME is cut
// to keep the whole within 255 bytes.
std::string makeTemporaryName(const std::string& directory, const std::string& name);

// True for a name that is safe to join to a directory once: not empty, not
// "." or "..", no '/' and no NUL.
bool isBareFileName(const std::string& name);

// Renames `from` to `to` (full paths in one directory), failing with EEXIST
// rather than replacing an existing `to`, also when it appears during the
// call. Returns 0 or the error number.
int renameWithoutReplacing(const std::string& from, const std::string& to);
// The same for file systems that refuse the no-replace flag: a hard link
// claims the new name (failing if it exists), then the old name goes.
int renameByLinking(const std::string& from, const std::string& to);

} // namespace vorlan
