// SPDX-License-Identifier: MIT
#include "cli/operand_lists.h"

#include <glob.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "app/display_text.h"
#include "app/file_system.h"
#include "ops/set_formats.h"

namespace vorlan::cli {
namespace {

// Turns operands as typed into the paths a command works on, and finds the set file that a
// par2-style name means. List operands are read line by line, dropping a trailing carriage return
// and skipping empty lines; those lines are taken literally, with no wildcard or nested list
// expanded. Other operands go through glob matching. Failures come back as message text for the
// caller to show.
void appendLines(std::istream& in, std::vector<std::string>& into) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) into.push_back(line);
    }
}

struct GlobFree {
    void operator()(glob_t* found) const {
        ::globfree(found);
        delete found;
    }
};

// Uses lstat, so a symbolic link counts even when its target is gone.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool hasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

void appendMatches(const std::string& pattern, std::vector<std::string>& into) {
    // A file that really bears the name wins over the pattern: an existing "a[1].txt" is taken as
    // itself.
    if (pattern.find_first_of("*?[") == std::string::npos || exists(pattern)) {
        into.push_back(pattern);
        return;
    }
    const std::unique_ptr<glob_t, GlobFree> found(new glob_t{});
    // With GLOB_NOCHECK a pattern without matches comes back unchanged, so a nonzero result means
    // glob itself failed; the pattern is then kept as typed.
    if (::glob(pattern.c_str(), GLOB_NOCHECK, nullptr, found.get()) != 0) {
        into.push_back(pattern);
        return;
    }
    for (std::size_t i = 0; i < found->gl_pathc; ++i) into.emplace_back(found->gl_pathv[i]);
}

bool endsWithPar2(const std::string& name) {
    if (name.size() < 5) return false;
    std::string end = name.substr(name.size() - 5);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".par2";
}

} // namespace

std::optional<std::string> expandOperandLists(std::vector<std::string>& operands,
                                              std::istream& standardInput, ListStyle style) {
    const bool par2 = style == ListStyle::Par2;
    std::vector<std::string> expanded;
    for (const std::string& operand : operands) {
        if (operand == (par2 ? "@" : "-")) {
            appendLines(standardInput, expanded);
        } else if (operand.size() > 1 && operand[0] == '@' && (par2 || !exists(operand))) {
            // In par2 style a leading '@' always names a list; otherwise an existing file called
            // "@name" is taken as an operand.
            const std::string path = operand.substr(1);
            std::ifstream list(path);
            if (!list) {
                if (par2) return "Could not open list file: " + path;
                return "cannot read the file list '" + displayName(path) + "': " + std::strerror(errno);
            }
            appendLines(list, expanded);
        } else {
            appendMatches(operand, expanded);
        }
    }
    // Replaced only once every operand has been expanded, so an error return leaves the caller's
    // list as it was.
    operands = std::move(expanded);
    return std::nullopt;
}

// The order of the tests decides the result: a name already ending in .par2 is never given a
// second extension, and "set" tries set.par2, then set.PAR2, before the file "set" itself is
// considered.
Par2SetFile par2SetFileOf(const std::string& typed) {
    if (hasWildcard(typed)) {
        return {{}, {"par2 file must not have a wildcard in it.", "failed to set the main par file"}};
    }
    if (endsWithPar2(typed)) {
        if (isRegularFile(typed)) return {typed, {}};
        return {{}, {"failed to set the main par file"}};
    }
    for (const char* extension : {".par2", ".PAR2"}) {
        if (isRegularFile(typed + extension)) return {typed + extension, {}};
    }
    if (isRegularFile(typed) && isParFile(typed)) return {typed, {}};
    // The dot may stand anywhere in the typed text, its directory part included.
    if (exists(typed) && typed.find('.') != std::string::npos) {
        return {{}, {"You must specify a Recovery file."}};
    }
    return {{}, {"failed to set the main par file"}};
}

} // namespace vorlan::cli
