// SPDX-License-Identifier: MIT
#include "cli/operand_lists.h"

#include <glob.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "app/display_text.h"

namespace vorlan::cli {
namespace {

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

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

void appendMatches(const std::string& pattern, std::vector<std::string>& into) {
    if (pattern.find_first_of("*?[") == std::string::npos || exists(pattern)) {
        into.push_back(pattern);
        return;
    }
    const std::unique_ptr<glob_t, GlobFree> found(new glob_t{});
    if (::glob(pattern.c_str(), GLOB_NOCHECK, nullptr, found.get()) != 0) {
        into.push_back(pattern);
        return;
    }
    for (std::size_t i = 0; i < found->gl_pathc; ++i) into.emplace_back(found->gl_pathv[i]);
}

} // namespace

std::optional<std::string> expandOperandLists(std::vector<std::string>& operands,
                                              std::istream& standardInput) {
    std::vector<std::string> expanded;
    for (const std::string& operand : operands) {
        if (operand == "-") {
            appendLines(standardInput, expanded);
        } else if (operand.size() > 1 && operand[0] == '@' && !exists(operand)) {
            const std::string path = operand.substr(1);
            std::ifstream list(path);
            if (!list) {
                return "cannot read the file list '" + displayName(path) + "': " + std::strerror(errno);
            }
            appendLines(list, expanded);
        } else {
            appendMatches(operand, expanded);
        }
    }
    operands = std::move(expanded);
    return std::nullopt;
}

} // namespace vorlan::cli
