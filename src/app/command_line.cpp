// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace vorlan {

namespace {

constexpr std::string_view kBlanks = " \r\n\f\t\v";

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view needle) {
    const auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                   [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
    return found == text.end() ? std::string_view::npos
                               : static_cast<std::size_t>(found - text.begin());
}

std::string_view trimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

} // namespace

std::string parseExecutablePath(const std::string& rawCommandLine) {
    std::string_view line = rawCommandLine;
    if (line.starts_with('"')) {
        // A quoted path is taken whole: a directory named like "x.exe.d"
        // inside it must not cut it short.
        line.remove_prefix(1);
        return std::string(line.substr(0, line.find('"')));
    }
    const std::size_t extension = findIgnoringCase(line, ".exe");
    if (extension != std::string_view::npos) line = line.substr(0, extension + 4);
    return std::string(line);
}

std::string parseCommandLineFile(const std::string& rawCommandLine) {
    std::string_view rest = rawCommandLine;
    // Skip the executable name: a quoted one ends at its closing quote, an
    // unquoted one at the first space (a tab does not count).
    std::size_t end;
    if (rest.starts_with('"')) {
        rest.remove_prefix(1);
        end = rest.find('"');
    } else {
        end = rest.find(' ');
    }
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);

    // Everything left is one path, optionally quoted; trimming happens
    // before the quote goes, so blanks just inside an unclosed quote stay.
    rest = trimBlanks(rest);
    if (rest.starts_with('"')) {
        rest.remove_prefix(1);
        rest = rest.substr(0, rest.find('"'));
    }
    return std::string(rest);
}

std::string commandLineFileFromArguments(int argc, const char* const* argv) {
    return argc >= 2 && argv[1] != nullptr ? std::string(argv[1]) : std::string();
}

std::string currentExecutablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

} // namespace vorlan
