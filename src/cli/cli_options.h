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
    // Typed as one of par2's verbs (c, create, v, verify, r, repair; not
    // create --par1): par2's operands, status lines and exit codes, and r
    // repairs without asking.
    bool par2Style = false;
    bool help = false;
    bool version = false;
    bool versionAndCopyright = false;  // -VV
    bool quiet = false;   // -q: the verdict only
    bool silent = false;  // -qq: nothing on standard output
    bool verbose = false;  // a line per file as its check ends
    bool json = false;
    // --report: Vorlan's report (file table, verdict) on par2's verbs too,
    // which print only par2's lines without it.
    bool report = false;
    bool yes = false;
    bool remember = false;
    std::optional<std::uint32_t> memoryPercent;
    std::optional<std::uint64_t> memoryMegabytes;  // -m, taken as a share of the machine's memory
    std::optional<std::uint32_t> threads;          // -t: at most this many computing threads
    std::optional<std::uint32_t> filesAtOnce;      // -T: at most this many files hashed at once
    std::optional<std::string> basePath;           // -B: where stored names start

    // info, check, repair
    bool recursive = false;  // -r: sets in subdirectories of a DIR operand too

    // repair
    bool fixNames = false;
    bool keepDamaged = false;
    bool scanExtra = false;  // PAR 2.0: look for blocks in every file of the set's directory
    bool purge = false;      // -p: remove the PAR files once the data files are whole

    // create
    std::optional<std::uint32_t> volumeCount;    // -n
    std::optional<std::uint32_t> recoveryRatio;  // -r, percent
    std::optional<std::uint64_t> recoveryBytes;  // -rk, -rm, -rg: recovery data of about this size
    std::optional<std::string> outputDirectory;  // -o
    // -a, or on par2's verbs the first operand (for create --par1 the first
    // operand ending in .par2): the set's name as typed, maybe with a
    // directory; the operand is taken out of `operands`.
    std::optional<std::string> setName;
    std::vector<std::string> nonRecoverableFiles;  // -N, in the order given
    // A PAR 2.0 set unless --par1 (-n counts its recovery files, -r its
    // recovery blocks as a share of the data blocks).
    bool par2 = false;
    std::optional<std::uint32_t> recoveryBlocks;  // -c
    std::optional<std::uint64_t> blockSize;       // -s, bytes
    std::optional<std::uint32_t> blockCount;      // -b
    bool uniformSizes = false;                    // -u
    bool limitedSizes = false;                    // -l
    std::optional<std::uint32_t> firstExponent;   // -f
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
    bool par2Line = false;  // `error` is par2's own line, to be printed as it is
};

// Parses the arguments after the program name. Options may come before or
// after the subcommand's operands; "--" ends the options. Long options take
// their value as "--name VALUE" or "--name=VALUE", short ones as "-n 3" or
// "-n3"; flags without a value may be grouped ("-qy"). With --help or
// --version the operands are not checked. "help COMMAND" is COMMAND --help.
// c/create, v/verify and r/repair are par2's verbs (verify checks as check
// does); check is Vorlan's own.
ParseResult parseCommandLine(const std::vector<std::string>& arguments);

// The arguments as the program started under `programPath` (argv[0]) means
// them: under par2's other names, par2create, par2verify and par2repair,
// with the verb they stand for first (`par2create ARGS` is `par2 c ARGS`);
// under any other name (vorlan-cli, par2) as they are.
std::vector<std::string> argumentsOfProgram(std::string_view programPath,
                                            std::vector<std::string> arguments);

} // namespace vorlan::cli
