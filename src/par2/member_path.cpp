// SPDX-License-Identifier: MIT
#include "par2/member_path.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "app/file_system.h"
#include "app/stored_names.h"

namespace vorlan {
namespace {

// Checks the names of set members and keeps the folders on their way below the set's directory.
// The text of a path is tested by isSafeMemberPath; the folders on disk are then judged one by one
// from the top, following links to where they resolve. MemberPathJudge remembers its verdicts for
// a pass over many members, while createMemberDirectories asks the file system afresh because it
// changes the folders as it goes.
std::vector<std::string> componentsOf(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // Empty parts are kept, so "a//b" gives "a", "", "b" and a leading '/' gives an empty
        // first part. There is at least one part, even for an empty path.
        parts.push_back(path.substr(start, slash == std::string::npos ? slash : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::string resolved(const std::string& path) {
    struct Free {
        void operator()(char* p) const { ::free(p); }
    };
    // Given a null buffer, realpath allocates the result with malloc, hence the deleter calling
    // free. An empty string stands for failure.
    const std::unique_ptr<char, Free> real(::realpath(path.c_str(), nullptr));
    return real ? std::string(real.get()) : std::string();
}

bool isInside(const std::string& root, const std::string& candidate) {
    if (root.empty() || candidate.empty()) return false;
    if (candidate == root) return true;
    // The added '/' keeps "/data/set2" from counting as inside "/data/set".
    const std::string prefix = root == "/" ? root : root + "/";
    return candidate.compare(0, prefix.size(), prefix) == 0;
}

using Step = MemberPathJudge::Step;

// Where the existing directory `path` (at or below the set's directory)
// leads: a real directory is inside when its parent was; a link is judged by
// where it resolves.
Step judge(const std::string& root, const std::string& path) {
    struct stat status {};
    // lstat reports a link itself instead of its target. Errors other than a missing entry, such
    // as denied access, count as Outside.
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? Step::Missing : Step::Outside;
    if (S_ISDIR(status.st_mode)) return Step::Inside;
    if (S_ISLNK(status.st_mode)) {
        const std::string target = resolved(path);
        struct stat targetStatus {};
        // A dangling link resolves to an empty string, which isInside refuses.
        if (isInside(root, target) && ::stat(target.c_str(), &targetStatus) == 0 &&
            S_ISDIR(targetStatus.st_mode)) {
            return Step::Inside;
        }
        return Step::Outside;
    }
    // A file where a directory should be: nothing below it can be opened.
    return Step::Inside;
}

} // namespace

bool isSafeMemberPath(const std::string& path) {
    if (path.empty()) return false;
    for (const char c : path) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    for (const std::string& part : componentsOf(path)) {
        if (!isSafeDataFileName(part)) return false;
    }
    return true;
}

std::string memberPathOfStoredName(std::string stored) {
    std::replace(stored.begin(), stored.end(), '\\', '/');
    return stored;
}

bool staysInsideDirectory(const std::string& directory, const std::string& path) {
    return MemberPathJudge(directory).staysInside(path);
}

MemberPathJudge::MemberPathJudge(std::string directory)
    : directory_(directory.empty() ? "." : std::move(directory)) {}

MemberPathJudge::Step MemberPathJudge::judgeFolder(const std::string& folder) {
    // Missing is remembered too, so a folder created later still counts as missing for this judge.
    // root_ must be resolved before the first call.
    if (const auto known = folders_.find(folder); known != folders_.end()) return known->second;
    const Step step = judge(root_, folder);
    folders_.emplace(folder, step);
    return step;
}

bool MemberPathJudge::staysInside(const std::string& path) {
    const std::vector<std::string> parts = componentsOf(path);
    // A bare name has no folder on its way, so the file system is not asked.
    if (parts.size() == 1) return true;
    if (!rootResolved_) {
        root_ = resolved(directory_);
        rootResolved_ = true;
    }
    if (root_.empty()) return false;
    std::string at = directory_;
    // The order matters: judge takes a real directory as inside because its parent was. For
    // "a/b/c" it sees a, then a/b; the last part is not judged.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        at = joinPath(at, parts[i]);
        switch (judgeFolder(at)) {
        case Step::Inside: break;
        case Step::Missing: return true;
        case Step::Outside: return false;
        }
    }
    return true;
}

bool createMemberDirectories(const std::string& directory, const std::string& path,
                             std::string& error) {
    const std::vector<std::string> parts = componentsOf(path);
    const std::string root = resolved(directory.empty() ? "." : directory);
    if (root.empty()) {
        error = std::strerror(errno);
        return false;
    }
    std::string at = directory.empty() ? "." : directory;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        at = joinPath(at, parts[i]);
        Step step = judge(root, at);
        if (step == Step::Missing) {
            // Something else may have created the entry in between; EEXIST is accepted because it
            // is judged again below.
            if (::mkdir(at.c_str(), 0777) != 0 && errno != EEXIST) {
                error = "cannot create the directory " + at + ": " + std::strerror(errno);
                return false;
            }
            step = judge(root, at);
        }
        // judge also answers Inside for a plain file, so the type is checked here.
        struct stat status {};
        if (step != Step::Inside || ::stat(at.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            error = at + " is not a directory inside the set's directory";
            return false;
        }
    }
    return true;
}

} // namespace vorlan
