// SPDX-License-Identifier: MIT
#include "io/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include "app/file_faults.h"
#include "app/file_system.h"
#include "io/file_descriptor.h"
#include "io/write_activity.h"
#include "app/stored_names.h"

namespace vorlan {

namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr const char* kMarker = ".vorlan-tmp-";
constexpr std::size_t kSuffixLength = 6;
// How much appended data waits before its writeback is started.
constexpr std::uint64_t kWritebackBytes = std::uint64_t{1} << 20;

std::string randomSuffix(std::mt19937_64& random) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(kSuffixLength, 'x');
    for (char& c : suffix) c = kAlphabet[random() % (sizeof kAlphabet - 1)];
    return suffix;
}

bool writeFully(int fd, const void* bytes, std::size_t count, std::uint64_t offset) {
    const auto* cursor = static_cast<const std::uint8_t*>(bytes);
    while (count != 0) {
        const ssize_t written = sys::pwrite(fd, cursor, count, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        cursor += written;
        count -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return true;
}

// ".NAME.vorlan-tmp-": the temporaries of `name` are this and six letters
// or digits; NAME is cut to keep the whole within a file name's 255 bytes.
std::string temporaryStem(const std::string& name) {
    const std::size_t room = kMaxNameBytes - 1 - std::string(kMarker).size() - kSuffixLength;
    return "." + utf8Prefix(name, room) + kMarker;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

std::string directoryArgument(const std::string& directory) {
    return directory.empty() ? std::string(".") : directory;
}

// The temporaries this process holds and the directories claimed for them:
// one descriptor per directory, shared by every temporary in it. Process-
// wide, as the descriptor limit and the locks are; never destroyed, so that
// a StagedFile outliving static destruction still finds it.
class LiveTemporaries {
public:
    static LiveTemporaries& instance() {
        static LiveTemporaries* const live = new LiveTemporaries;
        return *live;
    }

    // A shared flock on the directory: a clean-up elsewhere, which needs it
    // exclusively, then leaves the directory alone. Where the file system
    // has no flock the claim is only counted. False with errno set when the
    // directory cannot be opened.
    bool claim(const std::string& directory) {
        const std::lock_guard<std::mutex> hold(mutex_);
        auto it = claims_.find(directory);
        if (it == claims_.end()) {
            const int fd = ::open(directoryArgument(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) return false;
            int locked;
            do {
                locked = ::flock(fd, LOCK_SH);
            } while (locked != 0 && errno == EINTR);
            it = claims_.emplace(directory, Claim{fd, 0}).first;
        }
        ++it->second.users;
        return true;
    }

    void release(const std::string& directory) {
        const std::lock_guard<std::mutex> hold(mutex_);
        const auto it = claims_.find(directory);
        if (it == claims_.end() || --it->second.users != 0) return;
        ::close(it->second.fd);
        claims_.erase(it);
    }

    void add(const std::string& path) {
        const std::lock_guard<std::mutex> hold(mutex_);
        paths_.insert(path);
    }

    void remove(const std::string& path) {
        const std::lock_guard<std::mutex> hold(mutex_);
        const auto it = paths_.find(path);
        if (it != paths_.end()) paths_.erase(it);
    }

    void removeAll() {
        // A publish of several files under way ends first: the files are
        // then all in place or none is.
        const std::lock_guard<std::mutex> whole(publishing_);
        const std::lock_guard<std::mutex> hold(mutex_);
        for (const std::string& path : paths_) ::unlink(path.c_str());
        paths_.clear();
    }

    // Held while several files are committed together.
    std::mutex& publishing() { return publishing_; }

private:
    struct Claim {
        int fd;
        std::size_t users;
    };
    std::mutex mutex_;
    std::mutex publishing_;  // taken before mutex_ where both are held
    std::map<std::string, Claim> claims_;  // by directory as given
    std::multiset<std::string> paths_;
};

} // namespace

StagedFile::~StagedFile() { discard(); }

StagedFile::StagedFile(StagedFile&& other) noexcept { *this = std::move(other); }

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this == &other) return *this;
    discard();
    fd_ = std::exchange(other.fd_, -1);
    claimed_ = std::move(other.claimed_);
    other.claimed_.clear();
    committed_ = other.committed_;
    swapped_ = other.swapped_;
    temporaryPath_ = std::move(other.temporaryPath_);
    other.temporaryPath_.clear();
    targetPath_ = std::move(other.targetPath_);
    directory_ = std::move(other.directory_);
    size_ = other.size_;
    writebackStart_ = other.writebackStart_;
    return *this;
}

bool StagedFile::create(const std::string& directory, const std::string& name) {
    discard();
    committed_ = false;
    swapped_ = false;
    size_ = 0;
    writebackStart_ = 0;
    targetPath_ = joinPath(directory, name);
    directory_ = directory;
    const std::string stem = temporaryStem(name);
    // Claimed before the temporary exists: a clean-up never sees it unclaimed.
    if (!LiveTemporaries::instance().claim(directory)) return false;
    claimed_ = directory;
    std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = joinPath(directory, stem + randomSuffix(random));
        fd_ = sys::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ >= 0) {
            temporaryPath_ = std::move(candidate);
            LiveTemporaries::instance().add(temporaryPath_);
            // A file that replaces another keeps its owner, group and
            // permissions: a repair run as root must not take a person's
            // file from them. Owner and group go first, since changing them
            // drops set-id bits; a replacement that cannot keep them is not
            // made.
            struct stat existing {};
            if (::stat(targetPath_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
                struct stat created {};
                const bool sameOwners = ::fstat(fd_, &created) == 0 &&
                                        created.st_uid == existing.st_uid &&
                                        created.st_gid == existing.st_gid;
                if (!sameOwners && ::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
                    const int error = errno;
                    discard();
                    errno = error;
                    return false;
                }
                ::fchmod(fd_, existing.st_mode & 07777);
            }
            return true;
        }
        if (errno != EEXIST) break;
    }
    const int error = errno;
    discard();
    errno = error;
    return false;
}

bool StagedFile::append(const void* bytes, std::size_t count) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (!writeFully(fd_, bytes, count, size_)) return false;
    size_ += count;
    if (size_ - writebackStart_ >= kWritebackBytes) startWriteback();
    return true;
}

void StagedFile::startWriteback() {
    // Advice only: a write error still surfaces at the fsync in finish.
    ::sync_file_range(fd_, static_cast<off_t>(writebackStart_),
                      static_cast<off_t>(size_ - writebackStart_), SYNC_FILE_RANGE_WRITE);
    writebackStart_ = size_;
}

bool StagedFile::writeAt(std::uint64_t offset, const void* bytes, std::size_t count) {
    if (fd_ >= 0) {
        if (!writeFully(fd_, bytes, count, offset)) return false;
        size_ = std::max(size_, offset + count);
        return true;
    }
    if (temporaryPath_.empty()) {
        errno = EBADF;
        return false;
    }
    const int fd = sys::open(temporaryPath_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool written = writeFully(fd, bytes, count, offset);
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written) errno = error;
    return written && closed;
}

bool StagedFile::close() {
    if (fd_ < 0) return !temporaryPath_.empty();
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
}

bool StagedFile::finish() {
    if (fd_ < 0 && !temporaryPath_.empty()) {
        fd_ = sys::open(temporaryPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd_ < 0) {
        if (temporaryPath_.empty()) errno = EBADF;
        return false;
    }
    const bool synced = sys::fsync(fd_) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced) errno = syncError;
    return synced && closed;
}

bool StagedFile::commit() {
    if (fd_ >= 0 && !finish()) {
        const int error = errno;
        discard();
        errno = error;
        return false;
    }
    if (temporaryPath_.empty() || committed_) {
        errno = EINVAL;
        return false;
    }
    // The exchange keeps the replaced file at the temporary name. Anything
    // but a regular file there (nothing, a link, a directory), a target gone
    // meanwhile (ENOENT) or a file system without exchange (EINVAL) takes a
    // plain rename, which refuses to replace a directory.
    struct stat existing {};
    const bool replacesFile =
        ::lstat(targetPath_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    swapped_ = replacesFile && sys::renameat2(AT_FDCWD, temporaryPath_.c_str(), AT_FDCWD,
                                              targetPath_.c_str(), RENAME_EXCHANGE) == 0;
    const bool renameInstead = !replacesFile || errno == ENOENT || errno == EINVAL;
    if (!swapped_ && (!renameInstead ||
                      sys::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0)) {
        const int error = errno;
        discard();
        errno = error;
        return false;
    }
    committed_ = true;
    return true;
}

bool StagedFile::revert() {
    if (!committed_) return true;
    const bool undone = swapped_ ? sys::renameat2(AT_FDCWD, temporaryPath_.c_str(), AT_FDCWD,
                                                  targetPath_.c_str(), RENAME_EXCHANGE) == 0
                                 : ::unlink(targetPath_.c_str()) == 0;
    if (!undone) return false;
    committed_ = false;
    swapped_ = false;
    // Only the new content is at the temporary name now.
    discard();
    return true;
}

void StagedFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    const int error = errno;
    if ((!committed_ || swapped_) && !temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
    if (!temporaryPath_.empty()) LiveTemporaries::instance().remove(temporaryPath_);
    if (!claimed_.empty()) LiveTemporaries::instance().release(claimed_);
    errno = error;
    claimed_.clear();
    temporaryPath_.clear();
}

bool commitTogether(const std::vector<StagedFile*>& files, std::string* failedTarget) {
    // A process ended from another thread (removeLiveStagedFiles) waits for
    // this to end, commits or reverts included.
    const std::lock_guard<std::mutex> whole(LiveTemporaries::instance().publishing());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i]->commit()) continue;
        const int error = errno;
        if (failedTarget != nullptr) *failedTarget = files[i]->targetPath();
        while (i-- > 0) files[i]->revert();
        errno = error;
        return false;
    }
    return true;
}

bool commitTogether(std::vector<StagedFile>& files, std::string* failedTarget) {
    std::vector<StagedFile*> all;
    for (StagedFile& file : files) all.push_back(&file);
    return commitTogether(all, failedTarget);
}

std::string replacementRefusal(const std::string& path) {
    if (!fileExists(path) || isSymbolicLink(path)) return {};
    if (!isRegularFile(path)) return "Not a regular file; it was left as it is.";
    const WriteActivity activity = writeActivity(path);
    return activity == WriteActivity::None ? std::string() : writeActivityRefusal(activity);
}

std::string keepUnderNumberedName(const std::string& path) {
    constexpr int kMaxNumber = 1000;
    for (int number = 1; number <= kMaxNumber; ++number) {
        const std::string candidate = path + "." + std::to_string(number);
        // link never replaces a name that exists: a person's file stays.
        if (::link(path.c_str(), candidate.c_str()) == 0) return candidate;
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

bool syncDirectory(const std::string& directory) {
    const int fd = sys::open(directory.empty() ? "." : directory.c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = sys::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

bool isStagedFileName(const std::string& name) {
    const std::size_t marker = name.rfind(kMarker);
    if (name.empty() || name[0] != '.' || marker == std::string::npos || marker < 1) {
        return false;
    }
    const std::size_t suffix = marker + std::string(kMarker).size();
    if (name.size() - suffix != kSuffixLength) return false;
    for (std::size_t i = suffix; i < name.size(); ++i) {
        const char c = name[i];
        const bool alphanumeric =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

void removeLiveStagedFiles() { LiveTemporaries::instance().removeAll(); }

std::size_t removeStaleStagedFiles(const std::string& directory,
                                   const std::vector<std::string>& targetNames) {
    const std::string where = directoryArgument(directory);
    // Held exclusively while the names go: no copy writes temporaries here
    // meanwhile, and none does now (each claims the directory shared).
    const FileDescriptor directoryLock(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directoryLock.valid() || ::flock(directoryLock.get(), LOCK_EX | LOCK_NB) != 0) return 0;
    std::set<std::string> stems;
    for (const std::string& target : targetNames) stems.insert(temporaryStem(target));
    std::vector<std::string> names;
    {
        const std::unique_ptr<DIR, DirectoryCloser> listing(::opendir(where.c_str()));
        if (!listing) return 0;
        while (const dirent* entry = ::readdir(listing.get())) {
            const std::string name = entry->d_name;
            // Only what this program would have named for one of the
            // targets: a person's file of a similar name stays.
            if (!isStagedFileName(name)) continue;
            const std::string stem = name.substr(0, name.size() - kSuffixLength);
            if (stems.count(stem) != 0) names.push_back(name);
        }
    }
    std::size_t removed = 0;
    for (const std::string& name : names) {
        const std::string path = joinPath(where, name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        // Locked: a copy of an earlier make, which locked each temporary,
        // is still writing it; open for writing: some other process holds it.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && writeActivity(fd) == WriteActivity::None &&
            ::stat(path.c_str(), &named) == 0 &&
            sameFile(held, named) && ::unlink(path.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

std::size_t removeStaleStagedFilesBelow(const std::string& root,
                                        const std::vector<std::string>& relativeNames) {
    std::map<std::string, std::vector<std::string>> byDirectory;
    for (const std::string& name : relativeNames) byDirectory[directoryOf(name)].push_back(fileNameOf(name));
    char resolvedRoot[PATH_MAX];
    if (::realpath(directoryArgument(root).c_str(), resolvedRoot) == nullptr) return 0;
    const std::string inside = std::string(resolvedRoot) + "/";
    std::size_t removed = 0;
    for (const auto& [relative, names] : byDirectory) {
        const std::string directory = relative.empty() ? root : joinPath(root, relative);
        // Never through a symbolic link out of the set's directory.
        char resolved[PATH_MAX];
        if (!relative.empty() && (::realpath(directory.c_str(), resolved) == nullptr ||
                                  std::string(resolved).compare(0, inside.size(), inside) != 0)) {
            continue;
        }
        removed += removeStaleStagedFiles(directory, names);
    }
    return removed;
}

} // namespace vorlan
