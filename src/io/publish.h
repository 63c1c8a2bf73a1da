// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "io/staged_file.h"

namespace vorlan {

// A damaged file a repair left as it was, and why.
struct FileRefusal {
    std::string name;
    std::string reason;
};

// The first line of notRebuiltText and its blank line.
inline constexpr const char* kNotRebuiltHeading = "Not every damaged file was rebuilt:\n\n";

// "Not every damaged file was rebuilt:", then each refused file's name
// (escaped) and reason.
std::string notRebuiltText(const std::vector<FileRefusal>& refused);

// A rebuilt file, finished (StagedFile::finish), waiting to take its
// target's place. The caller owns the file; `name` is what a refusal or a
// kept copy of it is reported under.
struct PublishTarget {
    StagedFile* file = nullptr;
    std::string name;
};

// Where publishing stopped short; None when every file not refused is in
// place.
enum class PublishFailure {
    None,
    NothingLeft,    // every target was refused
    Keep,           // a damaged file could not be kept under a numbered name
    Commit,         // a rebuilt file could not take its target's place
    SyncDirectory,  // a directory holding a target could not be synced
};

struct PublishOutcome {
    PublishFailure failure = PublishFailure::None;
    std::string failedPath;  // the target (Keep, Commit) or the directory (SyncDirectory)
    int error = 0;           // the system's errno for failedPath
    // Targets left out because they may not be replaced now, in target
    // order; reported whether or not the others were published.
    std::vector<FileRefusal> refused;
    // Only when published: each damaged file kept, as (name, file name kept as).
    std::vector<std::pair<std::string, std::string>> kept;
    // Per target: whether it is now in place.
    std::vector<bool> published;

    bool ok() const { return failure == PublishFailure::None; }
};

// Puts the rebuilt files in their targets' places, all of them or none.
// Each target is asked replacementRefusal once more first (a rebuild may
// take long): one that may not be replaced now is discarded and refused,
// and the others go on. With `keepDamaged`, each regular file about to be
// replaced is kept first (keepUnderNumberedName). Then the files are
// committed together and every directory they went into is synced. Any
// failure on the way undoes what was done before it: the targets are as
// they were and the kept names are gone again, so that a failed publish
// leaves nothing to clean up. The files refused or failed are discarded;
// the caller's StagedFile objects stay valid.
PublishOutcome publishTogether(const std::vector<PublishTarget>& targets, bool keepDamaged);

} // namespace vorlan
