// SPDX-License-Identifier: MIT
#include "io/publish.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>

#include "app/display_text.h"
#include "app/file_system.h"

namespace vorlan {

namespace {

// Damaged files kept under numbered names; the names go again unless the
// replacement they were made for is released as done.
struct KeptNames {
    std::vector<std::pair<std::size_t, std::string>> paths;  // target index, kept as
    bool released = false;

    KeptNames() = default;
    KeptNames(const KeptNames&) = delete;
    KeptNames& operator=(const KeptNames&) = delete;
    ~KeptNames() {
        if (released) return;
        for (const auto& entry : paths) ::unlink(entry.second.c_str());
    }
};

std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

void keepNames(KeptNames& kept, const std::vector<PublishTarget>& targets, PublishOutcome& outcome) {
    kept.released = true;
    for (const auto& [index, keptAs] : kept.paths) {
        outcome.kept.emplace_back(targets[index].name, fileNameOf(keptAs));
    }
}

PublishOutcome failed(PublishOutcome outcome, PublishFailure failure, std::string path, int error) {
    outcome.failure = failure;
    outcome.failedPath = std::move(path);
    outcome.error = error;
    return outcome;
}

// The modification time of the regular file at `path`; none for anything
// else or nothing there.
std::optional<struct timespec> modificationTimeOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return info.st_mtim;
}

} // namespace

std::string notRebuiltText(const std::vector<FileRefusal>& refused) {
    std::string text = kNotRebuiltHeading;
    for (const FileRefusal& refusal : refused) {
        text += displayName(refusal.name) + "\n" + refusal.reason + "\n\n";
    }
    return text;
}

PublishOutcome publishTogether(const std::vector<PublishTarget>& targets, bool keepDamaged) {
    PublishOutcome outcome;
    outcome.published.assign(targets.size(), false);
    std::vector<StagedFile*> files;
    std::vector<std::size_t> placed;  // the target index of each of `files`
    for (std::size_t i = 0; i < targets.size(); ++i) {
        StagedFile& file = *targets[i].file;
        const std::string refusal = replacementRefusal(file.targetPath());
        if (!refusal.empty()) {
            file.discard();
            outcome.refused.push_back({targets[i].name, refusal});
            continue;
        }
        files.push_back(&file);
        placed.push_back(i);
    }
    if (files.empty()) return failed(std::move(outcome), PublishFailure::NothingLeft, {}, 0);

    KeptNames kept;
    for (std::size_t f = 0; keepDamaged && f < files.size(); ++f) {
        const std::string& target = files[f]->targetPath();
        if (!isRegularFile(target)) continue;
        std::string keptAs = keepUnderNumberedName(target);
        if (keptAs.empty()) return failed(std::move(outcome), PublishFailure::Keep, target, errno);
        kept.paths.emplace_back(placed[f], std::move(keptAs));
    }
    // A damaged file that is rebuilt keeps its modification time: to the
    // person and to tools that sort or sync by date it is the same file.
    std::vector<std::optional<struct timespec>> modified;
    for (const StagedFile* file : files) modified.push_back(modificationTimeOf(file->targetPath()));
    std::string failedTarget;
    if (!commitTogether(files, &failedTarget)) {
        return failed(std::move(outcome), PublishFailure::Commit, failedTarget, errno);
    }
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (!modified[f]) continue;
        const struct timespec times[2] = {{0, UTIME_OMIT}, *modified[f]};
        // Best effort: a file whose date cannot be set is still whole.
        (void)::utimensat(AT_FDCWD, files[f]->targetPath().c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    // A rename is only sure to outlive a crash once its directory is synced;
    // one that may not has not been done.
    std::vector<std::string> directories;
    for (const StagedFile* file : files) {
        const std::string& directory = file->directory();
        if (std::find(directories.begin(), directories.end(), directory) != directories.end()) continue;
        directories.push_back(directory);
        if (!syncDirectory(directory)) {
            const int error = errno;
            bool undone = true;
            for (StagedFile* committed : files) undone = committed->revert() && undone;
            // A replacement that could not be undone still needs its kept copy.
            if (!undone) keepNames(kept, targets, outcome);
            return failed(std::move(outcome), PublishFailure::SyncDirectory, directory, error);
        }
    }
    keepNames(kept, targets, outcome);
    for (const std::size_t index : placed) outcome.published[index] = true;
    return outcome;
}

} // namespace vorlan
