// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan::cli {

enum class Subcommand { None, Info, Check, Repair, Create, FixNames, Monitor };

// The name typed for `command` ("info", "fix-names" ...); empty for None.
std::string_view subcommandName(Subcommand command);

// Everything one run was asked to do, as typed. Numbers are range-checked by
// the parser; what they mean for the set is decided by the subcommand.
struct CliOptions {
    Subcommand command = Subcommand::None;
    bool help = false;
    bool version = false;
    bool quiet = false;
    bool verbose = false;  // a line per file as its check ends
    bool json = false;
    bool yes = false;
    bool remember = false;
    std::optional<std::uint32_t> memoryPercent;

    // info, check, repair
    bool recursive = false;  // -r: sets in subdirectories of a DIR operand too

    // repair
    bool fixNames = false;
    bool keepDamaged = false;
    bool scanExtra = false;  // PAR 2.0: look for blocks in every file of the set's directory

    // create
    std::optional<std::uint32_t> volumeCount;    // -n
    std::optional<std::uint32_t> recoveryRatio;  // -r, percent
    std::optional<std::string> outputDirectory;  // -o
    std::optional<std::string> baseName;         // -b
    std::vector<std::string> nonRecoverableFiles;  // -N, in the order given
    // create --par2: a PAR 2.0 set (-n counts its recovery files, -r
    // its recovery blocks as a share of the data blocks)
    bool par2 = false;
    std::optional<std::uint32_t> recoveryBlocks;  // -c
    std::optional<std::uint64_t> blockSize;       // -s, bytes
    std::optional<std::uint32_t> blockCount;      // --blocks
    bool uniformSizes = false;                    // -u
    bool limitedSizes = false;                    // -l
    std::optional<std::uint32_t> firstExponent;   // -f
    std::optional<std::string> basePath;          // -B
    bool recurse = false;                         // -R

    // monitor
    std::optional<std::uint32_t> intervalSeconds;
    bool acceptRepairOffer = false;

    // PARFILEs and DIRs, or the FILEs of create.
    std::vector<std::string> operands;
};

// Either the options or a one-line reason why the command line is unusable.
struct ParseResult {
    std::optional<CliOptions> options;
    std::string error;
};

// Parses the arguments after the program name. Options may come before or
// after the subcommand's operands; "--" ends the options. Long options take
// their value as "--name VALUE" or "--name=VALUE", short ones as "-n 3" or
// "-n3"; flags without a value may be grouped ("-qy"). With --help or
// --version the operands are not checked. "help COMMAND" is COMMAND --help,
// and "verify" another name for "check".
ParseResult parseCommandLine(const std::vector<std::string>& arguments);

} // namespace vorlan::cli
