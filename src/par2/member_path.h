// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <unordered_map>

namespace vorlan {

// Names of set members are paths relative to the set's directory, with '/'
// between components. They come from strangers and are checked before any
// use.

// True when every component is a plain name that stays in its directory (as
// a PAR 1 data file name must be) and holds no control character (NUL
// included). An empty path, a leading '/' (absolute), an empty component
// ("a//b", a trailing '/'), "." and ".." are refused.
bool isSafeMemberPath(const std::string& path);

// A name as a PAR 2.0 file stores it, as a member path: sets made on
// Windows separate folders with '\\', which other clients read as '/' on
// Linux. The result still has to pass isSafeMemberPath.
std::string memberPathOfStoredName(std::string stored);

// True when opening `path` (a safe member path) below `directory` cannot
// lead out of `directory`: every directory on the way that exists is a
// real directory inside it, or a symbolic link that resolves inside it. A
// directory on the way that does not exist yet counts as inside.
bool staysInsideDirectory(const std::string& directory, const std::string& path);

// staysInsideDirectory for many paths below one directory: the directory is
// resolved once and each folder on the way judged once, so that a pass over
// thousands of members in a few folders asks the file system about each
// folder once instead of once per member. The answers hold for one pass: a
// folder replaced afterwards is judged again only by a new judge.
class MemberPathJudge {
public:
    // What a folder on the way is: a directory inside (go on), missing (so
    // is everything below it) or a way out.
    enum class Step : unsigned char { Inside, Missing, Outside };

    explicit MemberPathJudge(std::string directory);
    bool staysInside(const std::string& path);

private:
    Step judgeFolder(const std::string& folder);

    std::string directory_;
    std::string root_;
    bool rootResolved_ = false;
    std::unordered_map<std::string, Step> folders_;
};

// Creates the missing directories on the way to `path` (a safe member path)
// below `directory`, refusing to go through anything that leads out of it.
// False with `error` holding the reason.
bool createMemberDirectories(const std::string& directory, const std::string& path,
                             std::string& error);

} // namespace vorlan
