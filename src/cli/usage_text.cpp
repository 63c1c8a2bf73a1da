// SPDX-License-Identifier: MIT
#include "cli/usage_text.h"

#include "par/par_format.h"
#include "par/parity_file.h"

namespace vorlan::cli {
namespace {

constexpr const char* kCommonOptions =
    "Options of every command:\n"
    "  -h, --help          show this help (also per command: vorlan-cli check --help)\n"
    "      --version       show the version\n"
    "  -q, --quiet         print errors only\n"
    "      --json          print one JSON document on standard output, nothing else there\n"
    "  -y, --yes           answer Yes to every question (without it a question is asked on\n"
    "                      the terminal, and answered No when standard input is not one)\n"
    "      --memory PERCENT  share of physical memory for repair and create buffers (1-100)\n"
    "      --remember      use and update the archive state memory (off: every file is read)\n";

constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  0    every data file is Valid (after the repair, for repair; the set was written,\n"
    "       for create)\n"
    "  1    damaged, but repairable with the volumes present\n"
    "  2    damaged and not repairable (too few volumes, singular, or a file that is not\n"
    "       recoverable is damaged)\n"
    "  3    usage error\n"
    "  4    the PAR file cannot be loaded\n"
    "  5    the repair failed\n"
    "  6    creation failed or an output could not be written\n"
    "  130  interrupted (Ctrl-C stops the operation cleanly; partial outputs are removed)\n"
    "  143, 129  stopped the same way by SIGTERM or SIGHUP\n";

constexpr const char* kOverview =
    "Usage: vorlan-cli COMMAND [options] ARGUMENTS\n"
    "\n"
    "Checks, repairs and creates PAR version 1 parity archives.\n"
    "\n"
    "Commands:\n"
    "  info      [options] PARFILE   generator text, set hash, PAR files found, data files\n"
    "  check     [options] PARFILE   load the set and check every file\n"
    "  repair    [options] PARFILE   check, repair what is damaged, check again\n"
    "  create    [options] FILE...   create a new set from FILEs\n"
    "  fix-names [options] PARFILE   find misnamed data files and volumes and rename them\n"
    "  monitor   [options] PARFILE   watch a download until the set is complete or repairable\n"
    "\n"
    "Examples:\n"
    "  vorlan-cli check download/set.par\n"
    "  vorlan-cli repair --fix-names download/set.p03\n"
    "  vorlan-cli create -r 10 -N info.nfo part*.rar\n"
    "  vorlan-cli monitor --interval 30 --repair download/set.par\n"
    "\n";

std::string commandText(Subcommand command) {
    switch (command) {
    case Subcommand::Info:
        return "Usage: vorlan-cli info [options] PARFILE\n\n"
               "Loads the set of PARFILE and shows its generator text, set hash, the PAR\n"
               "files found beside it and its data files. No file is checked.\n";
    case Subcommand::Check:
        return "Usage: vorlan-cli check [options] PARFILE\n\n"
               "Loads the set of PARFILE and checks every data file and PAR file by size and\n"
               "MD5; prints each file's status and the summary line.\n";
    case Subcommand::Repair:
        return "Usage: vorlan-cli repair [options] PARFILE\n\n"
               "Checks the set, rebuilds the damaged recoverable data files from the valid\n"
               "recovery volumes and checks the set again.\n\n"
               "Options of repair:\n"
               "      --fix-names     run Fix names first (rename misnamed files)\n";
    case Subcommand::Create:
        return "Usage: vorlan-cli create [options] FILE...\n\n"
               "Creates a new parity set protecting the FILEs: NAME.par and recovery\n"
               "volumes NAME.p01, NAME.p02 ...\n\n"
               "Options of create:\n"
               "  -n COUNT            create COUNT recovery volumes\n"
               "  -r PERCENT          volumes = PERCENT of the recoverable files, rounded up\n"
               "                      (default: the recoveryRatio setting, 10)\n"
               "  -o DIR              output directory (default: the first file's directory)\n"
               "  -b BASENAME         base name of the PAR files (default: the first file's\n"
               "                      name without its last extension)\n"
               "  -N FILE             add FILE as not recoverable (repeatable)\n";
    case Subcommand::FixNames:
        return "Usage: vorlan-cli fix-names [options] PARFILE\n\n"
               "Checks the set, looks in its directory for data files and volumes under a\n"
               "wrong name and, once the renames are confirmed, gives them their names.\n";
    case Subcommand::Monitor:
        return "Usage: vorlan-cli monitor [options] PARFILE\n\n"
               "Watches the set's directory while files arrive, until every recoverable data\n"
               "file is Valid or the set can be repaired.\n\n"
               "Options of monitor:\n"
               "      --interval SECONDS  time between looks (default: the\n"
               "                      downloadMonitorInterval setting, 10)\n"
               "      --repair        accept the offer to repair the set\n";
    case Subcommand::None:
        break;
    }
    return {};
}

} // namespace

std::string usageText(Subcommand command) {
    if (command == Subcommand::None) {
        return std::string(kOverview) + kCommonOptions + "\n" + kExitCodes;
    }
    return commandText(command) + "\n" + kCommonOptions + "\n" + kExitCodes;
}

std::string versionText() {
    return "vorlan-cli (" + generatorText(par_format::kOurGeneratorWord) + ")";
}

} // namespace vorlan::cli
