#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlan {

// An output file written under a temporary name beside its target and moved
// over the target only by commit, so that the target keeps its old content
// until the new one is complete and on disk. The temporary is created
// exclusively (it never reuses an existing file) and is named
// ".NAME.vorlan-tmp-XXXXXX", which no set member or PAR volume name matches.
// Destroying an uncommitted file removes the temporary. One thread.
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
    // Appends at the end. False with errno set on failure.
    bool append(const void* bytes, std::size_t count);
    // Overwrites bytes at `offset` (within what was appended); reopens the
    // temporary for it when it was closed.
    bool writeAt(std::uint64_t offset, const void* bytes, std::size_t count);
    // Closes the temporary without syncing, so that readers that refuse a
    // file open for writing can read it; append then fails.
    bool close();
    // Flushes the temporary to disk and closes it.
    bool finish();
    // Renames the finished temporary over the target. False with errno set
    // (the temporary is then removed).
    bool commit();
    // Closes and removes the temporary; the target is untouched.
    void discard();

    const std::string& temporaryPath() const { return temporaryPath_; }
    const std::string& targetPath() const { return targetPath_; }
    std::uint64_t size() const { return size_; }

private:
    int fd_ = -1;
    bool committed_ = false;
    std::string temporaryPath_;
    std::string targetPath_;
    std::uint64_t size_ = 0;
};

// fsync of a directory, so that renames into it survive a crash.
void syncDirectory(const std::string& directory);

} // namespace vorlan
