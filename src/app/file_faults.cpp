// SPDX-License-Identifier: MIT
#include "app/file_faults.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace vorlan {

namespace {

// Session state. `active` is published last (release) and read first, so a
// thread that sees it set also sees the directory and the plan.
struct FaultState {
    std::atomic<bool> active{false};
    std::string directory;
    std::string resolvedDirectory;  // without symbolic links, as /proc shows it
    FileFault fault;
    // Indexed by the numeric value of FileCall, so kFileCallKinds has to grow with the
    // enumeration.
    std::array<std::atomic<std::uint64_t>, kFileCallKinds> counts{};
    std::atomic<bool> fired{false};
};

FaultState& state() {
    static FaultState instance;
    return instance;
}

// On x86-64 an acquire load is a plain load: the production cost.
bool sessionActive() { return state().active.load(std::memory_order_acquire); }

// A match must end at a path boundary: "/tmp/set" covers "/tmp/set" and "/tmp/set/a", but not
// "/tmp/settings". An empty directory matches nothing.
bool under(const std::string& text, const std::string& directory) {
    return !directory.empty() && text.compare(0, directory.size(), directory) == 0 &&
           (text.size() == directory.size() || text[directory.size()] == '/');
}

// The comparison is on text alone. A path is tried against the directory as the session was given
// it and against its resolved form, but is not itself made absolute or resolved.
bool inScope(const char* path) {
    if (path == nullptr) return false;
    const std::string text(path);
    return under(text, state().directory) || under(text, state().resolvedDirectory);
}

// readlink adds no terminator, so the buffer keeps one byte beyond PATH_MAX for it. A descriptor
// whose link cannot be read counts as out of scope.
bool descriptorInScope(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX + 1];
    const ssize_t length = ::readlink(link, target, PATH_MAX);
    if (length < 0) return false;
    target[length] = '\0';
    return inScope(target);
}

// What the wrapper is to do with this call.
enum class Verdict { Pass, Fail, Shorten };

// Counts a call in scope and decides its fate. fetch_add gives each call of a kind its own
// ordinal, even across threads, so the plan matches one call at most: with ordinal 3, the calls
// numbered 1 and 2 pass, the third is hit and the fourth passes again.
Verdict consider(FileCall kind, bool scoped) {
    if (!scoped) return Verdict::Pass;
    FaultState& current = state();
    const std::uint64_t ordinal =
        current.counts[static_cast<std::size_t>(kind)].fetch_add(1) + 1;
    if (current.fault.call != kind || current.fault.ordinal != ordinal) return Verdict::Pass;
    current.fired.store(true);
    if (current.fault.error != 0) {
        // Set just before returning, so that the wrapper's -1 reaches its caller with the planned
        // errno, as from a real failure.
        errno = current.fault.error;
        return Verdict::Fail;
    }
    return Verdict::Shorten;
}

Verdict considerPath(FileCall kind, const char* path) {
    if (!sessionActive()) return Verdict::Pass;
    return consider(kind, inScope(path));
}

Verdict considerDescriptor(FileCall kind, int fd) {
    if (!sessionActive()) return Verdict::Pass;
    return consider(kind, descriptorInScope(fd));
}

// Half of `count`, at least one byte: a partial transfer, never a false end.
std::size_t shortened(Verdict verdict, std::size_t count) {
    // A request for 4096 bytes becomes 2048. A request for 1 stays 1, because halving it would
    // give 0, and a read of 0 bytes looks like the end of the file.
    if (verdict != Verdict::Shorten || count < 2) return count;
    return count / 2;
}

} // namespace

namespace sys {

int open(const char* path, int flags, mode_t mode) {
    if (considerPath(FileCall::Open, path) == Verdict::Fail) return -1;
    return ::open(path, flags, mode);
}

int mkostemp(char* pattern, int flags) {
    // Judged before the system call fills in the pattern; its directory part is what places it in
    // scope.
    if (considerPath(FileCall::Open, pattern) == Verdict::Fail) return -1;
    return ::mkostemp(pattern, flags);
}

ssize_t read(int fd, void* buffer, std::size_t count) {
    const Verdict verdict = considerDescriptor(FileCall::Read, fd);
    if (verdict == Verdict::Fail) return -1;
    return ::read(fd, buffer, shortened(verdict, count));
}

ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
    const Verdict verdict = considerDescriptor(FileCall::Read, fd);
    if (verdict == Verdict::Fail) return -1;
    return ::pread(fd, buffer, shortened(verdict, count), offset);
}

ssize_t write(int fd, const void* bytes, std::size_t count) {
    const Verdict verdict = considerDescriptor(FileCall::Write, fd);
    if (verdict == Verdict::Fail) return -1;
    return ::write(fd, bytes, shortened(verdict, count));
}

ssize_t pwrite(int fd, const void* bytes, std::size_t count, off_t offset) {
    const Verdict verdict = considerDescriptor(FileCall::Write, fd);
    if (verdict == Verdict::Fail) return -1;
    return ::pwrite(fd, bytes, shortened(verdict, count), offset);
}

int rename(const char* from, const char* to) {
    // The source path alone decides the scope; moving a file into the directory from elsewhere is
    // not counted.
    if (considerPath(FileCall::Rename, from) == Verdict::Fail) return -1;
    return ::rename(from, to);
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
              unsigned flags) {
    // `from` is matched as written, without regard to `fromDirectory`, so a relative name is not
    // joined to that directory first.
    if (considerPath(FileCall::Rename, from) == Verdict::Fail) return -1;
    return ::renameat2(fromDirectory, from, toDirectory, to, flags);
}

int link(const char* from, const char* to) {
    if (considerPath(FileCall::Rename, from) == Verdict::Fail) return -1;
    return ::link(from, to);
}

int fsync(int fd) {
    if (considerDescriptor(FileCall::Sync, fd) == Verdict::Fail) return -1;
    return ::fsync(fd);
}

} // namespace sys

// Counts without failing anything: the default fault has ordinal 0, while counted calls are
// numbered from 1. A test can learn the number of calls this way and then plan a failure for each.
FileFaultSession::FileFaultSession(const std::string& directory)
    : FileFaultSession(directory, FileFault{}) {}

FileFaultSession::FileFaultSession(const std::string& directory, const FileFault& fault) {
    FaultState& current = state();
    // The order matters: the session is switched off, the plain strings and the plan are replaced,
    // the counters are cleared, and only then does the release store publish it all.
    current.active.store(false);
    current.directory = directory;
    // under() expects the slash after the directory, so "/tmp/set//" is cut to "/tmp/set". A lone
    // "/" is left as it is.
    while (current.directory.size() > 1 && current.directory.back() == '/') {
        current.directory.pop_back();
    }
    char resolved[PATH_MAX];
    // When the directory cannot be resolved, for example because it does not exist yet, this stays
    // empty and only the given spelling matches.
    current.resolvedDirectory =
        ::realpath(current.directory.c_str(), resolved) != nullptr ? resolved : "";
    current.fault = fault;
    for (auto& count : current.counts) count.store(0);
    current.fired.store(false);
    current.active.store(true, std::memory_order_release);
}

// Only the flag is cleared; the counters keep their values until the next session resets them.
FileFaultSession::~FileFaultSession() { state().active.store(false, std::memory_order_release); }

std::uint64_t FileFaultSession::count(FileCall kind) const {
    return state().counts[static_cast<std::size_t>(kind)].load();
}

bool FileFaultSession::fired() const { return state().fired.load(); }

} // namespace vorlan
