// SPDX-License-Identifier: MIT
#include "cli/cli_options.h"

#include <array>
#include <charconv>
#include <initializer_list>
#include <type_traits>

namespace vorlan::cli {
namespace {

// Turns command line arguments into a CliOptions or a usage error. A Parser walks the arguments
// once and looks options up in one table, whose rows tell it whether a value follows and which
// subcommands may use them. The first plain word picks the subcommand, and later ones become
// operands. Rules that depend on the subcommand wait until the walk is over, since options may be
// typed before it. Wrong input is thrown as a UsageError, which parseCommandLine catches and hands
// back as a result without options.
enum class OptionId {
    Help, Version, Quiet, Verbose, Json, Report, Yes, Memory, Remember,
    MemoryMegabytes, Threads, FilesAtOnce, BasePath,
    Recursive, FixNames, KeepDamaged, ScanExtra, Purge, DataSkipping, SkipLeeway,
    VolumeCount, Ratio, OutputDirectory, SetName, NonRecoverable,
    Par1, Par2, RecoveryBlocks, BlockSize, BlockCount, Uniform, Limited, FirstExponent,
    Recurse,
    Interval, AcceptRepair,
};

// The subcommands an option belongs to, as a set of bits.
using CommandSet = unsigned;
// One bit per subcommand, so that membership is a single AND. The enumerator's value must stay
// below the number of bits in unsigned, since a larger shift is undefined.
constexpr CommandSet bitOf(Subcommand command) { return 1u << static_cast<unsigned>(command); }
// Has to be compared with == before any bit test: an AND of 0 with a command's bit gives 0, which
// would read as not allowed.
constexpr CommandSet kEveryCommand = 0;
// Besides limiting options, this set tells checkCombination which commands need at least one
// PARFILE or DIR.
constexpr CommandSet kSetCommands =
    bitOf(Subcommand::Info) | bitOf(Subcommand::Check) | bitOf(Subcommand::Repair);
constexpr CommandSet kCheckRepair = bitOf(Subcommand::Check) | bitOf(Subcommand::Repair);

// One row for each spelling: -r and -R of the set commands are two rows with the same id.
// longOption applies the first row with a matching name and does not look at the subcommand, so a
// long name must not stand in two rows with different meanings.
struct OptionSpec {
    OptionId id;
    std::string_view longName;  // without "--"; empty when there is none
    char shortName;             // 0 when there is none
    // The value may be joined to the option or be the next argument: --memory=50, --memory 50,
    // -m50 and -m 50 are all read.
    bool takesValue;
    CommandSet only;            // kEveryCommand: every subcommand
};

// Where a letter means different things, the subcommand decides (-r, -N);
// par2cmdline's meaning wins over an older one of ours.
constexpr std::array kOptionSpecs = {
    OptionSpec{OptionId::Help, "help", 'h', false, kEveryCommand},
    OptionSpec{OptionId::Version, "version", 'V', false, kEveryCommand},
    OptionSpec{OptionId::Quiet, "quiet", 'q', false, kEveryCommand},
    OptionSpec{OptionId::Verbose, "verbose", 'v', false, kEveryCommand},
    OptionSpec{OptionId::Json, "json", 0, false, kEveryCommand},
    OptionSpec{OptionId::Report, "report", 0, false, kEveryCommand},
    OptionSpec{OptionId::Yes, "yes", 'y', false, kEveryCommand},
    OptionSpec{OptionId::Memory, "memory", 0, true, kEveryCommand},
    OptionSpec{OptionId::Remember, "remember", 0, false, kEveryCommand},
    OptionSpec{OptionId::MemoryMegabytes, "", 'm', true, kEveryCommand},
    OptionSpec{OptionId::Threads, "", 't', true, kEveryCommand},
    OptionSpec{OptionId::FilesAtOnce, "", 'T', true, kEveryCommand},
    OptionSpec{OptionId::BasePath, "", 'B', true, bitOf(Subcommand::Create) | kSetCommands},
    OptionSpec{OptionId::Recursive, "recursive", 'r', false, kSetCommands},
    OptionSpec{OptionId::Recursive, "", 'R', false, kSetCommands},
    OptionSpec{OptionId::FixNames, "fix-names", 0, false, bitOf(Subcommand::Repair)},
    OptionSpec{OptionId::KeepDamaged, "keep-damaged", 0, false, bitOf(Subcommand::Repair)},
    OptionSpec{OptionId::ScanExtra, "scan-extra", 0, false, kCheckRepair},
    OptionSpec{OptionId::Purge, "purge", 'p', false, kCheckRepair},
    OptionSpec{OptionId::DataSkipping, "", 'N', false, kCheckRepair},
    OptionSpec{OptionId::SkipLeeway, "", 'S', true, kCheckRepair},
    OptionSpec{OptionId::VolumeCount, "", 'n', true, bitOf(Subcommand::Create)},
    OptionSpec{OptionId::Ratio, "", 'r', true, bitOf(Subcommand::Create)},
    OptionSpec{OptionId::OutputDirectory, "", 'o', true, bitOf(Subcommand::Create)},
    OptionSpec{OptionId::SetName, "", 'a', true, bitOf(Subcommand::Create) | kCheckRepair},
    OptionSpec{OptionId::NonRecoverable, "", 'N', true, bitOf(Subcommand::Create)},
    OptionSpec{OptionId::Par1, "par1", 0, false, bitOf(Subcommand::Create)},
    OptionSpec{OptionId::Par2, "par2", 0, false, bitOf(Subcommand::Create)},
    OptionSpec{OptionId::RecoveryBlocks, "", 'c', true, bitOf(Subcommand::Create)},
    OptionSpec{OptionId::BlockSize, "", 's', true, bitOf(Subcommand::Create)},
    OptionSpec{OptionId::BlockCount, "blocks", 'b', true, bitOf(Subcommand::Create)},
    OptionSpec{OptionId::Uniform, "", 'u', false, bitOf(Subcommand::Create)},
    OptionSpec{OptionId::Limited, "", 'l', false, bitOf(Subcommand::Create)},
    OptionSpec{OptionId::FirstExponent, "", 'f', true, bitOf(Subcommand::Create)},
    OptionSpec{OptionId::Recurse, "", 'R', false, bitOf(Subcommand::Create)},
    OptionSpec{OptionId::Interval, "interval", 0, true, bitOf(Subcommand::Monitor)},
    OptionSpec{OptionId::AcceptRepair, "repair", 0, false, bitOf(Subcommand::Monitor)},
};

struct SubcommandName {
    Subcommand command;
    std::string_view name;
};

// Read in both directions. subcommandName returns the first row of a command, so the full names
// must stay above the synonyms: messages then say 'check', not 'verify' or 'v'.
constexpr std::array kSubcommandNames = {
    SubcommandName{Subcommand::Info, "info"},
    SubcommandName{Subcommand::Check, "check"},
    SubcommandName{Subcommand::Repair, "repair"},
    SubcommandName{Subcommand::Create, "create"},
    SubcommandName{Subcommand::FixNames, "fix-names"},
    SubcommandName{Subcommand::Monitor, "monitor"},
    // What other tools call a check, and par2cmdline's short verbs.
    SubcommandName{Subcommand::Check, "verify"},
    SubcommandName{Subcommand::Create, "c"},
    SubcommandName{Subcommand::Check, "v"},
    SubcommandName{Subcommand::Repair, "r"},
};

// par2's verbs, in their short and long forms; check is Vorlan's own.
bool isPar2Verb(std::string_view name) {
    // The word typed decides, not the subcommand it stands for: check and verify both give
    // Subcommand::Check, but only verify takes its first operand as the set's name.
    return name == "c" || name == "v" || name == "r" || name == "create" || name == "verify" ||
           name == "repair";
}

// -r of create: a percentage, or with k, m or g a size of recovery data.
void parseRedundancy(const std::string& value, CliOptions& options);

// Thrown from anywhere below Parser::run. It is not a std::exception, so a handler has to catch it
// by this type. par2Line travels on in the ParseResult, where runCli uses it to leave out the
// program's prefix and the hint at --help.
struct UsageError {
    std::string message;
    bool par2Line = false;  // par2's own words, printed as they are
};

// A whole decimal number from `low` to `high`; no sign, no spaces.
template <class Number = std::uint32_t>
Number parseNumber(std::string_view text, std::string_view optionName, std::type_identity_t<Number> low,
                   std::type_identity_t<Number> high) {
    // The type identity in the parameters keeps low and high out of deduction: Number is the type
    // written at the call or the 32-bit default, and plain literals convert to it.
    Number value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is no digit, so "12x" leaves stop short of end.
    // A number too large for the type is reported as a failure, and with these unsigned types a
    // minus sign is one too. Both ends of the range are allowed.
    if (text.empty() || failure != std::errc() || stop != end || value < low || value > high) {
        throw UsageError{std::string(optionName) + " needs a whole number from " +
                         std::to_string(low) + " to " + std::to_string(high) + ", not '" +
                         std::string(text) + "'"};
    }
    return value;
}

// The option as messages show it. The long name wins, so an error about -q speaks of --quiet even
// if the letter was typed.
std::string displayName(const OptionSpec& spec) {
    if (!spec.longName.empty()) return "--" + std::string(spec.longName);
    return std::string("-") + spec.shortName;
}

// Serves a single run: options_, restricted_ and the flags gather what was typed and are not
// reset, so each command line needs a Parser of its own.
class Parser {
public:
    explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    CliOptions run() {
        // After -- a leading dash means nothing: create -- -x.txt gives the operand -x.txt. Only
        // options end there, so the first word after it can still be the subcommand.
        bool optionsEnded = false;
        for (index_ = 0; index_ < arguments_.size(); ++index_) {
            const std::string& argument = arguments_[index_];
            if (!optionsEnded && argument == "--") {
                optionsEnded = true;
            } else if (!optionsEnded && argument.size() > 2 && argument.starts_with("--")) {
                longOption(std::string_view(argument).substr(2));
            } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
                // A lone - is too short to come here and counts as a plain word.
                shortOptions(std::string_view(argument).substr(1));
            } else if (options_.command == Subcommand::None && argument == "help" &&
                       !options_.help) {
                // Leaves the command open, so that in "help create" the next word names the
                // subcommand whose usage is wanted. Once help is set, a further "help" goes to
                // subcommandNamed and is refused as unknown.
                options_.help = true;
            } else if (options_.command == Subcommand::None) {
                options_.command = subcommandNamed(argument);
                // Provisional: --par1 may come later and takes it back in checkCombination.
                options_.par2Style = isPar2Verb(argument);
            } else {
                options_.operands.push_back(argument);
            }
        }
        checkCombination();
        return options_;
    }

private:
    Subcommand subcommandNamed(const std::string& name) const {
        for (const SubcommandName& entry : kSubcommandNames) {
            if (entry.name == name) return entry.command;
        }
        throw UsageError{"unknown command '" + name + "'"};
    }

    // Takes the text after the dashes and splits it at the first =: "memory=50" gives the name
    // "memory" and the value "50". Without an =, find returns npos and substr keeps the whole text
    // as the name. Names must match in full, abbreviations are unknown options.
    void longOption(std::string_view text) {
        const std::size_t equals = text.find('=');
        const std::string_view name = text.substr(0, equals);
        for (const OptionSpec& spec : kOptionSpecs) {
            // Without the empty test, --=5 would have an empty name and match the first row that
            // has only a letter.
            if (spec.longName.empty() || spec.longName != name) continue;
            if (equals != std::string_view::npos) {
                // Even an empty value is refused for a flag, so --quiet= is an error.
                if (!spec.takesValue) {
                    throw UsageError{displayName(spec) + " does not take a value"};
                }
                apply(spec, std::string(text.substr(equals + 1)));
            } else {
                // nextValue moves index_, so it may be called only for a row that takes a value;
                // otherwise a flag would swallow the word after it.
                apply(spec, spec.takesValue ? nextValue(spec) : std::string());
            }
            return;
        }
        throw UsageError{"unknown option '--" + std::string(name) + "'"};
    }

    // Flags may be grouped, and the first letter that takes a value ends the group. In -qm50 the q
    // is applied as a flag and m gets "50"; in -qm 50 it gets the next argument.
    void shortOptions(std::string_view letters) {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const OptionSpec* spec = shortSpec(letters[i]);
            if (spec == nullptr) {
                throw UsageError{std::string("unknown option '-") + letters[i] + "'"};
            }
            if (!spec->takesValue) {
                apply(*spec, {});
                continue;
            }
            // An = is not cut off here as it is for long options: -m=50 hands on "=50", which
            // parseNumber refuses.
            const std::string_view attached = letters.substr(i + 1);
            apply(*spec, attached.empty() ? nextValue(*spec) : std::string(attached));
            return;
        }
    }

    // A letter may mean different things to different subcommands (-r);
    // the subcommand typed so far decides.
    const OptionSpec* shortSpec(char letter) const {
        // Remembers the first row with this letter in case none fits the subcommand. The option
        // then counts as known, and checkCombination can say that it does not belong to the
        // subcommand. Before the subcommand is typed no restricted row fits, so the order of the
        // table decides: -r is then the --recursive row.
        const OptionSpec* found = nullptr;
        for (const OptionSpec& spec : kOptionSpecs) {
            if (spec.shortName == 0 || spec.shortName != letter) continue;
            // For create, -r passes over the Recursive row, whose set lacks create, and returns
            // the Ratio row further down.
            if (spec.only == kEveryCommand || (spec.only & bitOf(options_.command)) != 0) {
                return &spec;
            }
            if (found == nullptr) found = &spec;
        }
        return found;
    }

    std::string nextValue(const OptionSpec& spec) {
        if (index_ + 1 >= arguments_.size()) {
            throw UsageError{displayName(spec) + " needs a value"};
        }
        // Moving index_ makes the loop in run skip the value. The value is not examined, so it may
        // start with a dash: -a -x names the set -x.
        return arguments_[++index_];
    }

    // Subcommand-specific options are checked once the subcommand is known,
    // since they may be typed before it.
    void apply(const OptionSpec& spec, const std::string& value) {
        // The row is noted before its value is parsed, and judged only in checkCombination.
        if (spec.only != kEveryCommand) restricted_.push_back(&spec);
        // A number such as -n given twice keeps the later value, while -N of create adds a file to
        // its list each time.
        switch (spec.id) {
        case OptionId::Help: options_.help = true; break;
        case OptionId::Version:
            // -VV adds the copyright, as par2's does.
            if (options_.version) options_.versionAndCopyright = true;
            options_.version = true;
            break;
        case OptionId::Quiet:
            // A second -q silences, as par2cmdline's does.
            if (options_.quiet) options_.silent = true;
            options_.quiet = true;
            break;
        case OptionId::Verbose: options_.verbose = true; break;
        case OptionId::Json: options_.json = true; break;
        case OptionId::Report: options_.report = true; break;
        case OptionId::Yes: options_.yes = true; break;
        case OptionId::Remember: options_.remember = true; break;
        case OptionId::Memory:
            options_.memoryPercent = parseNumber(value, "--memory", 1, 100);
            break;
        case OptionId::MemoryMegabytes:
            // The upper bound leaves room for percentOfMemory in cli_main.cpp, which shifts the
            // number left by 20 bits: 2^40 becomes 2^60 and still fits in 64 bits.
            options_.memoryMegabytes = parseNumber<std::uint64_t>(value, "-m", 1, std::uint64_t{1} << 40);
            break;
        case OptionId::Threads: options_.threads = parseNumber(value, "-t", 1, 65536); break;
        case OptionId::FilesAtOnce: options_.filesAtOnce = parseNumber(value, "-T", 1, 65536); break;
        case OptionId::BasePath: options_.basePath = nonEmpty(spec, value); break;
        case OptionId::Recursive: options_.recursive = true; break;
        case OptionId::Purge: options_.purge = true; break;
        // This option and -S are accepted without storing anything in options_. They are still
        // held against the subcommand, and the number of -S must be in range.
        case OptionId::DataSkipping: break;
        case OptionId::SkipLeeway: parseNumber<std::uint64_t>(value, "-S", 1, std::uint64_t{1} << 40); break;
        case OptionId::FixNames: options_.fixNames = true; break;
        case OptionId::KeepDamaged: options_.keepDamaged = true; break;
        case OptionId::ScanExtra: options_.scanExtra = true; break;
        case OptionId::VolumeCount:
            options_.volumeCount = parseNumber(value, "-n", 0, 255);
            break;
        case OptionId::Ratio: parseRedundancy(value, options_); break;
        case OptionId::OutputDirectory:
            options_.outputDirectory = nonEmpty(spec, value);
            break;
        case OptionId::SetName: options_.setName = nonEmpty(spec, value); break;
        case OptionId::NonRecoverable:
            options_.nonRecoverableFiles.push_back(nonEmpty(spec, value));
            break;
        // Only noted here, as --par2 is, so that the order of the two does not matter and their
        // clash shows at the end.
        case OptionId::Par1: par1_ = true; break;
        case OptionId::Par2: par2Typed_ = true; break;
        case OptionId::RecoveryBlocks:
            options_.recoveryBlocks = parseNumber<std::uint32_t>(value, "-c", 0, 65535);
            break;
        case OptionId::BlockSize:
            options_.blockSize = parseNumber<std::uint64_t>(value, "-s", 4, std::uint64_t{1} << 40);
            // PAR 2.0 block sizes are multiples of 4, and the range alone would let 6 through.
            if (*options_.blockSize % 4 != 0) {
                throw UsageError{"-s needs a multiple of 4, not '" + value + "'"};
            }
            break;
        case OptionId::BlockCount:
            // A value that does not start with a digit is taken for a name and answered with the
            // hint at -a. An empty one, or one like "12x", goes on to parseNumber and gets the
            // message about numbers.
            if (!value.empty() && (value[0] < '0' || value[0] > '9')) {
                throw UsageError{"-b is the block count now: use -a " + value + " for the set's name"};
            }
            options_.blockCount = parseNumber<std::uint32_t>(value, "-b", 1, 32768);
            break;
        case OptionId::Uniform: options_.uniformSizes = true; break;
        case OptionId::Limited: options_.limitedSizes = true; break;
        case OptionId::FirstExponent:
            options_.firstExponent = parseNumber<std::uint32_t>(value, "-f", 0, 65534);
            break;
        case OptionId::Recurse: options_.recurse = true; break;
        case OptionId::Interval:
            options_.intervalSeconds = parseNumber(value, "--interval", 1, 86400);
            break;
        case OptionId::AcceptRepair: options_.acceptRepairOffer = true; break;
        }
    }

    // An argument can be empty, as in -o "", and nextValue passes it on. Refusing it here means
    // that a setName taken from -a is never an empty string.
    static std::string nonEmpty(const OptionSpec& spec, const std::string& value) {
        if (value.empty()) throw UsageError{displayName(spec) + " needs a non-empty value"};
        return value;
    }

    // The order of the steps counts: the style is settled first, then the set's name, then the
    // options are held against the subcommand, and the operands that remain are counted last.
    void checkCombination() {
        // A version request skips every test below, so --version create needs no file. Help does
        // so only without a subcommand.
        if (options_.version || (options_.help && options_.command == Subcommand::None)) return;
        if (options_.command == Subcommand::None) {
            // par2's wording is for a wholly empty command line; -q alone gets the message below.
            if (arguments_.empty()) throw UsageError{"Not enough command line arguments.", true};
            throw UsageError{"no command given"};
        }
        if (par1_ && par2Typed_) throw UsageError{"--par1 and --par2 cannot be used together"};
        // True only for create without --par1. PAR 2.0 is the default there, so typing --par2
        // changes nothing beyond the clash above.
        options_.par2 = options_.command == Subcommand::Create && !par1_;
        // --par1 is Vorlan's own create, with its own operands.
        if (par1_) options_.par2Style = false;
        // Must follow the change of style and precede the operand counts, since it may take an
        // operand away: create --par1 set.par2 leaves none and is refused for want of a FILE.
        takeSetNameOperand();
        for (const OptionSpec* spec : restricted_) {
            if ((spec->only & bitOf(options_.command)) == 0) {
                throw UsageError{displayName(*spec) + " is not an option of '" +
                                 std::string(subcommandName(options_.command)) + "'"};
            }
        }
        // Help on a subcommand needs no operands and ends here, but foreign options have been
        // refused by now: create --help passes, create --purge --help does not.
        if (options_.help) return;
        // Has to come after the loop above. The other subcommands also have par2 false, and check
        // -c 5 would otherwise be told to leave out --par1.
        checkPar2Combination();
        // Both options belong to create, so this concerns --par1. A PAR 2.0 set takes them
        // together, -n for the number of recovery files and -r for the amount of data.
        if (!options_.par2 && options_.volumeCount && options_.recoveryRatio) {
            throw UsageError{"-n and -r cannot be used together"};
        }
        const std::string name(subcommandName(options_.command));
        // Operands are counted as typed, before runCli expands file lists, so a list counts as one
        // here and runCli tests again for an empty result. In par2's style the name alone is
        // enough. The last branch is for fix-names and monitor, which take a single PARFILE.
        if (options_.par2Style) {
            if (!options_.setName) throw UsageError{"Not enough command line arguments.", true};
        } else if (options_.command == Subcommand::Create) {
            if (options_.operands.empty() && options_.nonRecoverableFiles.empty()) {
                throw UsageError{"create needs at least one FILE"};
            }
        } else if ((bitOf(options_.command) & kSetCommands) != 0) {
            if (options_.operands.empty()) throw UsageError{name + " needs a PARFILE or a DIR"};
        } else if (options_.operands.size() != 1) {
            throw UsageError{name + (options_.operands.empty() ? " needs a PARFILE"
                                                               : " takes exactly one PARFILE")};
        }
        if (options_.quiet && options_.verbose) {
            throw UsageError{"-q and -v cannot be used together"};
        }
    }

    // The set's name: -a, else on par2's verbs the first operand (as par2
    // takes it: c NAME FILE..., v NAME [FILE...]), for create --par1 the
    // first operand ending in .par2.
    void takeSetNameOperand() {
        // With -a the first operand stays a file: c -a set x.txt keeps x.txt. Help needs no name.
        if (options_.setName || options_.help) return;
        auto& operands = options_.operands;
        if (operands.empty()) return;
        const std::string& first = operands.front();
        if (!options_.par2Style) {
            // The size test keeps the start of substr in range and refuses a bare ".par2". For
            // "set.par2", 8 characters long, substr(3) is ".par2". Case matters.
            const bool par2Name = first.size() > 5 && std::string_view(first).substr(first.size() - 5) == ".par2";
            if (options_.command != Subcommand::Create || !par2Name) return;
        }
        // The copy must come before the erase: first refers into operands, and afterwards that
        // place holds the next operand or nothing.
        options_.setName = first;
        operands.erase(operands.begin());
    }

    // The PAR 2.0 options are not for --par1, and some exclude each other.
    void checkPar2Combination() const {
        if (!options_.par2) {
            for (const OptionSpec* spec : restricted_) {
                if (needsPar2(spec->id)) {
                    throw UsageError{displayName(*spec) + " is an option of PAR 2.0 sets: leave out --par1"};
                }
            }
            // needsPar2 cannot catch this, because a percentage with the same -r is allowed for
            // --par1. The filled field shows that a size was given.
            if (options_.recoveryBytes) throw UsageError{"-r with a size is an option of PAR 2.0 sets: leave out --par1"};
            return;
        }
        const auto exclusive = [](bool first, bool second, const char* names) {
            if (first && second) throw UsageError{std::string(names) + " cannot be used together"};
        };
        // -r fills one of two fields, depending on whether its value has a unit, and either one
        // clashes with a block count.
        exclusive(options_.recoveryBlocks.has_value(),
                  options_.recoveryRatio.has_value() || options_.recoveryBytes.has_value(), "-c and -r");
        exclusive(options_.blockSize.has_value(), options_.blockCount.has_value(), "-s and -b");
        exclusive(options_.uniformSizes, options_.limitedSizes, "-u and -l");
        exclusive(options_.volumeCount.has_value(), options_.limitedSizes, "-n and -l");
        // apply lets -n run from 0 to 255, as --par1 may still follow. A PAR 2.0 set gets the
        // narrower range of 1 to 31 here.
        if (options_.volumeCount && *options_.volumeCount == 0) {
            throw UsageError{"-n needs at least 1 recovery file with --par2"};
        }
        if (options_.volumeCount && *options_.volumeCount > 31) {
            throw UsageError{"Invalid recovery file count option: " + std::to_string(*options_.volumeCount) +
                                 "\n  the maximum allowed recovery file count is 31",
                             true};
        }
    }

    // An option that only PAR 2.0 sets have must be listed here when it is added, since the
    // default lets it pass with --par1. -n and -r are absent because both kinds of set take them.
    static bool needsPar2(OptionId id) {
        switch (id) {
        case OptionId::RecoveryBlocks: case OptionId::BlockSize: case OptionId::BlockCount:
        case OptionId::Uniform: case OptionId::Limited: case OptionId::FirstExponent:
        case OptionId::Recurse:
            return true;
        default:
            return false;
        }
    }

    // A reference, so the caller's vector must outlive the Parser.
    const std::vector<std::string>& arguments_;
    // Shared by run and nextValue: it stands on the argument being read, or on the value just
    // taken.
    std::size_t index_ = 0;
    CliOptions options_;
    bool par1_ = false;
    bool par2Typed_ = false;
    // The rows used that are tied to certain subcommands, in the order typed, so the first
    // offender is the one reported. The pointers stay valid because the table has static storage.
    std::vector<const OptionSpec*> restricted_;
};

// The unit stands before the number: k500 is 500 * 1024 = 512000 bytes, while 10 is a ratio of 10
// percent. Only lower case units count, so K500 is read as a percentage and refused.
void parseRedundancy(const std::string& value, CliOptions& options) {
    const char unit = value.empty() ? 0 : value[0];
    std::uint64_t scale = 0;
    if (unit == 'k') scale = std::uint64_t{1} << 10;
    if (unit == 'm') scale = std::uint64_t{1} << 20;
    if (unit == 'g') scale = std::uint64_t{1} << 30;
    if (scale == 0) {
        options.recoveryRatio = parseNumber(value, "-r", 0, 100);
        return;
    }
    // Dividing the bound by the scale keeps the product at 2^50 or less, so it cannot overflow: k
    // allows up to 2^40, g up to 2^20. A unit without a number leaves an empty text, which
    // parseNumber refuses.
    const std::uint64_t count =
        parseNumber<std::uint64_t>(std::string_view(value).substr(1), "-r" + std::string(1, unit), 1,
                                   (std::uint64_t{1} << 50) / scale);
    options.recoveryBytes = count * scale;
}

} // namespace

// The views point at string literals and stay valid. Subcommand::None has no row and gives an
// empty view.
std::string_view subcommandName(Subcommand command) {
    for (const SubcommandName& entry : kSubcommandNames) {
        if (entry.command == command) return entry.name;
    }
    return {};
}

// Only the part after the last slash is compared, and it must match in full: /usr/bin/par2verify
// with a.par2 becomes v a.par2. As the verb stands in front, it also settles the letters after it,
// so par2create -r10 reads -r as create's ratio. Under another name the arguments come back
// unchanged.
std::vector<std::string> argumentsOfProgram(std::string_view programPath,
                                            std::vector<std::string> arguments) {
    const std::size_t slash = programPath.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
    for (const auto& [program, verb] : {std::pair{"par2create", "c"}, std::pair{"par2verify", "v"},
                                         std::pair{"par2repair", "r"}}) {
        if (name == program) arguments.insert(arguments.begin(), verb);
    }
    return arguments;
}

// Gives either options or a message, never half-filled options. Only UsageError is caught, so a
// failed allocation, for one, goes on to the caller.
ParseResult parseCommandLine(const std::vector<std::string>& arguments) {
    try {
        return ParseResult{Parser(arguments).run(), {}};
    } catch (const UsageError& error) {
        return ParseResult{std::nullopt, error.message, error.par2Line};
    }
}

} // namespace vorlan::cli
