// SPDX-License-Identifier: MIT
#include "ui/window_options.h"

#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/product.h"

namespace vorlan {
namespace {

// Turns the window program's arguments into terminal text or a start request.
// windowInformationText answers a first argument that asks for help or the version;
// parseWindowArguments reads the same first argument and returns the command and paths, or an
// error built by complaint. Neither keeps state between calls. The parser does not know the help
// and version options and reports them as unknown, so windowInformationText has to be asked first.
constexpr const char* kUsage =
    "Usage: vorlan [FILE]\n"
    "       vorlan --create [FILE|FOLDER]...\n"
    "       vorlan --check [FILE]\n"
    "       vorlan --repair [FILE]\n"
    "Opens the Vorlan window, which checks, repairs and creates PAR 2.0 and\n"
    "PAR version 1 parity archives. FILE, any PAR file of a set (NAME.par2,\n"
    "NAME.vol000+01.par2, NAME.par, NAME.p01 ...), is loaded at start.\n"
    "\n"
    "Options:\n"
    "      --create   open the Create dialog with the files added; a folder\n"
    "                 adds every file below it, as \"Add folder...\" does\n"
    "      --check    load the set of FILE (without one: the file chosen) and\n"
    "                 check it\n"
    "      --repair   load the set of FILE (without one: the file chosen) and\n"
    "                 repair it\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "vorlan-cli runs the same commands in a terminal (vorlan-cli --help).\n";

WindowArguments complaint(const std::string& text) {
    WindowArguments arguments;
    arguments.error = "vorlan: " + text + "\nTry 'vorlan --help'.\n";
    return arguments;
}

} // namespace

std::optional<std::string> windowInformationText(int argc, const char* const* argv) {
    // A null entry ends the arguments just as a short argc does; argc is tested first, so argv[1]
    // is not read past the end.
    if (argc < 2 || argv[1] == nullptr) return std::nullopt;
    const std::string_view first = argv[1];
    if (first == "-h" || first == "--help") return std::string(kUsage);
    if (first == "--version") return std::string("vorlan (Vorlan v") + kVersionText + ")\n";
    return std::nullopt;
}

WindowArguments parseWindowArguments(int argc, const char* const* argv) {
    WindowArguments arguments;
    if (argc < 2 || argv[1] == nullptr) return arguments;
    const std::string_view first = argv[1];
    // For `vorlan -- -odd.par` the path is `-odd.par`. Later arguments are dropped, and with
    // nothing after `--` the request has no path.
    if (first == "--") {
        if (argc >= 3 && argv[2] != nullptr) arguments.start.paths.emplace_back(argv[2]);
        return arguments;
    }
    if (!first.starts_with('-')) {
        arguments.start.paths.push_back(commandLineFileFromArguments(argc, argv));
        return arguments;
    }
    if (first == "--create") {
        arguments.start.command = StartCommand::Create;
    } else if (first == "--check") {
        arguments.start.command = StartCommand::Check;
    } else if (first == "--repair") {
        arguments.start.command = StartCommand::Repair;
    } else {
        return complaint("unknown option " + std::string(first));
    }
    // Only the first `--` is swallowed: in `--create -- -- a` the second one becomes a path, as
    // does any later name with a dash.
    bool optionsEnded = false;
    for (int index = 2; index < argc && argv[index] != nullptr; ++index) {
        const std::string_view argument = argv[index];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.starts_with('-')) {
            return complaint("unknown option " + std::string(argument));
        }
        arguments.start.paths.emplace_back(argument);
    }
    // Counted after the loop, so `--check a b -x` complains about -x and not about the number of
    // files. No path at all is accepted.
    if (arguments.start.command != StartCommand::Create && arguments.start.paths.size() > 1) {
        return complaint(std::string(first) + " takes one PAR file");
    }
    return arguments;
}

} // namespace vorlan
