// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlan {

// An output file written under a temporary name beside its target and moved
// over the target only by commit, so that the target keeps its old content
// until the new one is complete and on disk. The temporary is created
// exclusively (it never reuses an existing file) and is named
// ".NAME.vorlan-tmp-XXXXXX", which no set member or PAR volume name matches.
// While the object lives its directory is claimed: a shared flock on the
// directory itself, one descriptor per directory for the whole process
// however many temporaries it holds, which tells a running copy's
// temporaries from those a killed run left behind. The temporary itself is
// open only while it is written (close, writeAt), so that a repair of
// thousands of files stays within the descriptor limit. Destroying an
// uncommitted file removes the temporary; after a commit, it removes the
// replaced content kept for revert. One thread per object.
class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;

    // Creates the temporary in `directory` for the target `name` (a single
    // path component). False with errno set when it cannot be created.
    bool create(const std::string& directory, const std::string& name);
    // Appends at the end. False with errno set on failure. Every MiB
    // appended, the disk is asked to start writing it without waiting, so
    // that finish has little left to wait for.
    bool append(const void* bytes, std::size_t count);
    // Writes bytes at `offset`, within what was appended or beyond it (a
    // gap left reads as zeros); reopens the temporary for it when it was
    // closed.
    bool writeAt(std::uint64_t offset, const void* bytes, std::size_t count);
    // Closes the temporary without syncing, so that readers that refuse a
    // file open for writing can read it; append then fails.
    bool close();
    // Flushes the temporary to disk and closes it.
    bool finish();
    // Puts the finished temporary in the target's place. A target that
    // existed is swapped out, not dropped: its content stays under the
    // temporary name until discard, so that revert can put it back. False
    // with errno set (the temporary is then removed).
    bool commit();
    // Undoes a commit: the replaced content takes the target's name again,
    // or the target goes when there was none. False with errno set.
    bool revert();
    // Closes and removes the temporary (after a commit: the replaced
    // content); the target is untouched.
    void discard();

    const std::string& temporaryPath() const { return temporaryPath_; }
    const std::string& targetPath() const { return targetPath_; }
    // The directory given to create, as given.
    const std::string& directory() const { return directory_; }
    std::uint64_t size() const { return size_; }

private:
    void startWriteback();

    int fd_ = -1;
    std::string claimed_;  // the directory claimed for the temporary; empty: none
    bool committed_ = false;
    bool swapped_ = false;  // committed by exchange: the old content is at temporaryPath_
    std::string temporaryPath_;
    std::string targetPath_;
    std::string directory_;
    std::uint64_t size_ = 0;
    std::uint64_t writebackStart_ = 0;
};

// Commits every file or none: on a failure the files committed so far are
// reverted. False with errno set.
// `failedTarget`, when given, receives the name the failed commit was for.
bool commitTogether(std::vector<StagedFile>& files, std::string* failedTarget = nullptr);
bool commitTogether(const std::vector<StagedFile*>& files, std::string* failedTarget = nullptr);

// Why a rebuilt file may not take the place of `path`; empty when it may: a
// missing file, a link (replaced, not written through), or a regular file
// that no other process may be writing. A FIFO, socket or device in the
// file's place is not the person's data to take.
std::string replacementRefusal(const std::string& path);

// A second name for the file at `path`, "PATH.1" or the first of "PATH.2",
// "PATH.3" ... that is free, given as a hard link so that the content stays
// when `path` is replaced. The path kept, or empty with errno set (a file
// system without hard links, no free name among the first thousand).
std::string keepUnderNumberedName(const std::string& path);

// fsync of a directory, so that renames into it survive a crash. False with
// errno set.
bool syncDirectory(const std::string& directory);

// True for a name that StagedFile gives its temporaries.
bool isStagedFileName(const std::string& name);
// Removes from `directory` the temporaries of `targetNames` that no living
// StagedFile and no other process holds: those of runs that were killed.
// Nothing goes while some copy (this process included) claims the
// directory, nor where the directory cannot be locked to tell. Any other
// file, however it is named, stays. Returns how many went.
std::size_t removeStaleStagedFiles(const std::string& directory,
                                   const std::vector<std::string>& targetNames);
// The same for target names relative to `root` ('/' between components):
// each directory for the names in it.
std::size_t removeStaleStagedFilesBelow(const std::string& root,
                                        const std::vector<std::string>& relativeNames);

// Removes the temporaries of every living StagedFile of this process, for a
// process about to end without unwinding (a stop that was not heard in
// time): what it made goes with it. Safe from any thread; the objects are
// left unusable. A commitTogether under way is waited for, so that its
// files end all in place or none.
void removeLiveStagedFiles();

} // namespace vorlan
