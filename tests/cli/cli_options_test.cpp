// SPDX-License-Identifier: MIT
// Option parsing and the runs that end before any set is touched: usage
// errors, --help and --version, all in-process.

#include <gtest/gtest.h>

#include <sstream>

#include "app/product.h"
#include "cli/cli_main.h"
#include "cli/cli_options.h"

namespace vorlan::cli {
namespace {

// Checks how a command line turns into options or into an error, and what the program prints and
// returns when a run ends before it opens a set. The parser tests hand argument lists to
// parseCommandLine and read the ParseResult, where a rejected line leaves options empty and gives
// its reason in error. The later tests go through runInProcess, which calls runCli with string
// streams, so the exit code and both outputs are compared without starting a process. Argument
// lists leave out the program name; argumentsOfProgram is tested apart for the names that stand
// for a verb.
struct RejectedCase {
    std::vector<std::string> arguments;
    // Looked for as a substring, so a case can pin the start of a message and leave its tail free:
    // "-n needs a whole number" also matches the message that goes on with "from 0 to 255".
    std::string errorPart;
};

TEST(CliOptionsTest, RejectsUnusableCommandLinesWithAReason) {
    // Numbers are tried just past their limits: 256 where 255 is the top, 101 where 100 is, 0
    // where the range starts at 1. Words, an empty string, a trailing % and a value too big for 32
    // bits must fail too, not be cut down to a number. A clash such as -n with -r is typed in both
    // orders, because the answer must not depend on which comes first.
    const std::vector<RejectedCase> cases = {
        {{}, "Not enough command line arguments."},
        {{"-q"}, "no command"},
        {{"vrfy", "x.par"}, "unknown command 'vrfy'"},
        {{"check", "--bogus", "x.par"}, "unknown option '--bogus'"},
        {{"check", "-Z", "x.par"}, "unknown option '-Z'"},
        {{"check"}, "check needs a PARFILE"},
        {{"check"}, "check needs a PARFILE or a DIR"},
        {{"monitor", "a.par", "b.par"}, "takes exactly one PARFILE"},
        {{"create", "-r", "x", "a"}, "-r needs a whole number"},
        {{"check", "-q", "-v", "a.par"}, "-q and -v cannot be used together"},
        {{"create", "--keep-damaged", "a"}, "--keep-damaged is not an option of 'create'"},
        {{"create"}, "Not enough command line arguments."},
        {{"v", "-q"}, "Not enough command line arguments."},
        {{"create", "--par1"}, "create needs at least one FILE"},
        {{"create", "a", "-n"}, "-n needs a value"},
        {{"check", "x.par", "--memory"}, "--memory needs a value"},
        {{"create", "--par1", "-n", "2", "-r", "10", "a"}, "-n and -r cannot be used together"},
        {{"create", "-r10", "-n2", "--par1", "a"}, "-n and -r cannot be used together"},
        {{"create", "-n", "-1", "a"}, "-n needs a whole number"},
        {{"create", "-n", "two", "a"}, "-n needs a whole number"},
        {{"create", "-n", "256", "a"}, "-n needs a whole number from 0 to 255"},
        {{"c", "-n40", "s", "a"}, "Invalid recovery file count option: 40\n  the maximum allowed recovery file count is 31"},
        {{"create", "-r", "101", "a"}, "-r needs a whole number from 0 to 100"},
        {{"create", "-r", "", "a"}, "-r needs a whole number"},
        {{"create", "-r", "10%", "a"}, "-r needs a whole number"},
        {{"check", "--memory", "0", "x.par"}, "--memory needs a whole number from 1 to 100"},
        {{"check", "--memory=99999999999", "x.par"}, "--memory needs a whole number"},
        {{"monitor", "--interval", "0", "x.par"}, "--interval needs a whole number"},
        {{"check", "--json=yes", "x.par"}, "--json does not take a value"},
        {{"check", "--fix-names", "x.par"}, "--fix-names is not an option of 'check'"},
        {{"--repair", "check", "x.par"}, "--repair is not an option of 'check'"},
        {{"repair", "-n", "3", "x.par"}, "-n is not an option of 'repair'"},
        {{"create", "-o", "", "a"}, "-o needs a non-empty value"},
        // par2cmdline's meanings win; our older spellings say what to type now.
        {{"create", "-b", "name", "a"}, "-b is the block count now: use -a name for the set's name"},
        {{"c", "-bset", "s.par2", "a"}, "use -a set"},
        {{"create", "-rx5", "a"}, "-r needs a whole number"},
        {{"create", "-rm0", "a"}, "-rm needs a whole number"},
        {{"create", "--par1", "-rk5", "a"}, "-r with a size is an option of PAR 2.0 sets"},
        {{"create", "--par1", "--par2", "a"}, "--par1 and --par2 cannot be used together"},
        {{"v", "-S", "x", "s.par2"}, "-S needs a whole number"},
        {{"c", "-p", "s.par2", "a"}, "--purge is not an option of 'create'"},
        {{"info", "-p", "s.par2"}, "--purge is not an option of 'info'"},
    };
    for (const RejectedCase& c : cases) {
        const ParseResult result = parseCommandLine(c.arguments);
        // EXPECT rather than ASSERT, so one wrongly accepted line does not hide the cases after
        // it; the arguments are printed because the table has no case names.
        EXPECT_FALSE(result.options) << ::testing::PrintToString(c.arguments);
        EXPECT_NE(result.error.find(c.errorPart), std::string::npos)
            << ::testing::PrintToString(c.arguments) << " gave: " << result.error;
    }
}

TEST(CliOptionsTest, ReadsEveryOptionInItsForms) {
    // Mixes the ways to write an option: before the command, after an operand, with its value
    // attached (-r25, -Nn2.nfo), after = or as the next argument. The -- at the end makes
    // -dash.rar an operand although it starts with a dash.
    const ParseResult create = parseCommandLine(
        {"-q", "create", "a.rar", "-r25", "--json", "-N", "x.nfo", "-Nn2.nfo", "-o", "out",
         "-a", "name", "-y", "--memory=40", "--remember", "--", "-dash.rar"});
    // Stops the test when parsing failed: the next line dereferences options, which is empty then.
    ASSERT_TRUE(create.options) << create.error;
    const CliOptions& c = *create.options;
    EXPECT_EQ(c.command, Subcommand::Create);
    EXPECT_TRUE(c.quiet && c.json && c.yes && c.remember);
    EXPECT_EQ(c.recoveryRatio, 25u);
    // No -n was typed, so no volume count may appear beside the ratio; the two exclude each other
    // on the command line.
    EXPECT_FALSE(c.volumeCount);
    EXPECT_EQ(c.memoryPercent, 40u);
    EXPECT_EQ(c.outputDirectory, "out");
    EXPECT_EQ(c.setName, "name");
    // PAR 2.0 is what create makes without --par1. One -q sets quiet but not silent; the test of
    // par2cmdline's lines below shows -qq setting silent.
    EXPECT_TRUE(c.par2 && !c.silent && c.par2Style && !c.report);
    EXPECT_EQ(c.nonRecoverableFiles, (std::vector<std::string>{"x.nfo", "n2.nfo"}));
    // a.rar stays an operand because -a already named the set. Without -a, create would take this
    // first operand as the name.
    EXPECT_EQ(c.operands, (std::vector<std::string>{"a.rar", "-dash.rar"}));

    const ParseResult monitor = parseCommandLine({"monitor", "--interval", "30", "--repair", "s.par"});
    ASSERT_TRUE(monitor.options) << monitor.error;
    EXPECT_EQ(monitor.options->intervalSeconds, 30u);
    EXPECT_TRUE(monitor.options->acceptRepairOffer);

    const ParseResult repair = parseCommandLine({"repair", "s.p03", "--fix-names", "--report"});
    ASSERT_TRUE(repair.options) << repair.error;
    EXPECT_TRUE(repair.options->fixNames && repair.options->report);
    // repair takes its first operand as the set's name, so operands is left empty here. check,
    // just below, names no set and keeps both of its files as operands, in the order typed.
    EXPECT_EQ(repair.options->setName, "s.p03");
    EXPECT_TRUE(repair.options->operands.empty());
    const ParseResult check = parseCommandLine({"check", "a.par", "b.par"});
    ASSERT_TRUE(check.options) << check.error;
    EXPECT_FALSE(check.options->setName || check.options->par2Style);
    EXPECT_EQ(check.options->operands, (std::vector<std::string>{"a.par", "b.par"}));

    const ParseResult zero = parseCommandLine({"create", "--par1", "-n", "0", "a"});
    ASSERT_TRUE(zero.options) << zero.error;
    // A typed 0 is a valid count and must come through as a value, not be refused or mistaken for
    // a missing one.
    EXPECT_EQ(zero.options->volumeCount, 0u);
    EXPECT_FALSE(zero.options->par2);
}

// par2cmdline's command lines as its users type them.
TEST(CliOptionsTest, ReadsPar2cmdlineCommandLines) {
    // The single-letter options carry their values attached, while -B takes the next argument. -u,
    // -f5, -t2, -T4 and -n3 are typed to show that the line is accepted with them; their values
    // are not looked at here.
    const ParseResult c = parseCommandLine({"c", "-b2000", "-rm1", "-n3", "-u", "-f5", "-m512", "-t2",
                                            "-T4", "-qq", "-B", "data", "-R", "pars/set", "a", "b"});
    ASSERT_TRUE(c.options) << c.error;
    EXPECT_EQ(c.options->command, Subcommand::Create);
    EXPECT_TRUE(c.options->par2Style && c.options->par2 && c.options->silent && c.options->recurse);
    EXPECT_EQ(c.options->blockCount, 2000u);
    // -rm1 asks for an amount of recovery data, not a percentage: one mebibyte, 1 << 20 = 1048576
    // bytes.
    EXPECT_EQ(c.options->recoveryBytes, std::uint64_t{1} << 20);
    EXPECT_EQ(c.options->memoryMegabytes, 512u);
    EXPECT_EQ(c.options->basePath, "data");
    // c takes its first operand for the set's name, as par2cmdline does.
    EXPECT_EQ(c.options->setName, "pars/set");
    EXPECT_EQ(c.options->operands, (std::vector<std::string>{"a", "b"}));

    // create too; -a always wins; create --par1 takes it only when it ends
    // in .par2.
    const ParseResult create = parseCommandLine({"create", "photos", "a.jpg"});
    ASSERT_TRUE(create.options) << create.error;
    EXPECT_EQ(create.options->setName, "photos");
    EXPECT_EQ(create.options->operands, std::vector<std::string>{"a.jpg"});
    const ParseResult named = parseCommandLine({"c", "-a", "x", "y.par2", "a.jpg"});
    ASSERT_TRUE(named.options) << named.error;
    EXPECT_EQ(named.options->setName, "x");
    // With the name given by -a, even an operand ending in .par2 is left among the files.
    EXPECT_EQ(named.options->operands, (std::vector<std::string>{"y.par2", "a.jpg"}));
    const ParseResult par1 = parseCommandLine({"create", "--par1", "a.jpg", "b.par2"});
    ASSERT_TRUE(par1.options) << par1.error;
    // Only the first operand can name the set: a.jpg does not end in .par2, and b.par2 in second
    // place does not count. The next check swaps the two, and b.par2 becomes the name.
    EXPECT_FALSE(par1.options->setName || par1.options->par2Style);
    EXPECT_EQ(parseCommandLine({"create", "--par1", "b.par2", "a.jpg"}).options->setName, "b.par2");

    const ParseResult r = parseCommandLine({"r", "-p", "-N", "-S100", "-v", "-v", "-B/x", "--", "s.par2", "-f"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->command, Subcommand::Repair);
    EXPECT_TRUE(r.options->par2Style && r.options->purge && r.options->verbose);
    EXPECT_EQ(r.options->basePath, "/x");
    EXPECT_EQ(r.options->setName, "s.par2");
    // After -- the -f is a file name, not the option that c accepts above.
    EXPECT_EQ(r.options->operands, (std::vector<std::string>{"-f"}));
    EXPECT_EQ(parseCommandLine({"v", "-q", "s.par2"}).options->command, Subcommand::Check);
    // The long verbs are par2's too; check is Vorlan's own.
    for (const char* verb : {"c", "create", "v", "verify", "r", "repair"}) {
        EXPECT_TRUE(parseCommandLine({verb, "s", "a"}).options->par2Style) << verb;
    }
    // v and check give the same Subcommand::Check, so par2Style is what tells the two spellings
    // apart afterwards.
    EXPECT_FALSE(parseCommandLine({"check", "s.par2"}).options->par2Style);
}

// Started as par2create, par2verify or par2repair the program is par2
// with that verb; as par2 or vorlan-cli it takes the verb from the
// arguments.
TEST(CliOptionsTest, Par2sProgramNamesStandForTheirVerbs) {
    const std::vector<std::string> arguments = {"-q", "set", "a"};
    // The directory part is ignored and the rest must match as a whole: par2create-old is not
    // par2create. A name that stands for no verb, the empty one included, returns the arguments
    // unchanged; the others get their verb put in front.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"/usr/bin/par2create", {"c", "-q", "set", "a"}},
        {"par2verify", {"v", "-q", "set", "a"}},
        {"../bin/par2repair", {"r", "-q", "set", "a"}},
        {"/usr/local/bin/par2", arguments},
        {"vorlan-cli", arguments},
        {"par2create-old", arguments},
        {"", arguments},
    };
    for (const auto& [program, expected] : cases) {
        EXPECT_EQ(argumentsOfProgram(program, arguments), expected) << program;
    }
}

struct InProcessRun {
    int exitCode;
    std::string out;
    std::string err;
};

// The streams are local to the call, so runs do not see each other's output. They must outlive
// runCli, and their text is copied into the result before they go.
InProcessRun runInProcess(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = runCli(arguments, TerminalIo{out, err, nullptr, false, nullptr, nullptr});
    return {code, out.str(), err.str()};
}

TEST(CliOptionsTest, UsageErrorsExitThreeWithOneLineOnStandardError) {
    // The last case has --json before the command: a usage error must still leave standard output
    // empty, so a program reading it gets no half-made document.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"check", "--bogus", "x.par"}, {"frobnicate"}, {"create", "--par1", "-n", "1", "-r", "1", "a"},
             {"--json", "check"}}) {
        const InProcessRun run = runInProcess(arguments);
        EXPECT_EQ(run.exitCode, 3) << ::testing::PrintToString(arguments);
        EXPECT_TRUE(run.out.empty()) << run.out;
        // Has to come before the next check and stop the test. On empty text find gives npos and
        // size() - 1 wraps round to the same value, so the comparison would pass with no message
        // at all.
        ASSERT_FALSE(run.err.empty());
        // The first line break is also the last character, which means exactly one line. An error
        // with a break inside it, like the one for -n40 in the table above, would not fit this
        // check.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_TRUE(run.err.starts_with("vorlan-cli: ")) << run.err;
    }
}

TEST(CliOptionsTest, HelpForTheProgramAndForEachSubcommand) {
    const InProcessRun overview = runInProcess({"--help"});
    EXPECT_EQ(overview.exitCode, 0);
    EXPECT_TRUE(overview.err.empty());
    for (const char* name : {"info", "check", "repair", "create", "fix-names", "monitor"}) {
        // The two spaces before the name and the one after it tie the match to a row of the
        // command table, not to a mention in running text.
        EXPECT_NE(overview.out.find(std::string("  ") + name + " "), std::string::npos) << name;
    }
    EXPECT_NE(overview.out.find("\n  130                     interrupted"), std::string::npos);

    const std::vector<std::pair<std::string, std::string>> perCommand = {
        {"info", "vorlan-cli info [options] PARFILE"},
        {"check", "vorlan-cli check [options] PARFILE"},
        {"repair", "--fix-names"},
        {"create", "-N FILE"},
        {"fix-names", "vorlan-cli fix-names [options] PARFILE"},
        {"monitor", "--interval SECONDS"},
    };
    for (const auto& [name, part] : perCommand) {
        // -h works after the operands as well, and needs none.
        for (const auto& arguments : std::vector<std::vector<std::string>>{
                 {name, "--help"}, {name, "x", "-h"}}) {
            const InProcessRun run = runInProcess(arguments);
            EXPECT_EQ(run.exitCode, 0) << name;
            EXPECT_NE(run.out.find(part), std::string::npos) << name << ": " << run.out;
            // The exit-code table is the program's, not repeated per command.
            EXPECT_EQ(run.out.find("  130  "), std::string::npos) << name;
        }
        EXPECT_EQ(runInProcess({"help", name}).out, runInProcess({name, "--help"}).out) << name;
    }
    EXPECT_EQ(runInProcess({"check", "--help"}).out.find("--interval"), std::string::npos);
    EXPECT_EQ(runInProcess({"help"}).out, overview.out);
    // verify has no help page of its own: it leads to the page of check, the command it stands
    // for.
    EXPECT_EQ(runInProcess({"help", "verify"}).out, runInProcess({"check", "--help"}).out);
    EXPECT_EQ(runInProcess({"help", "nonsense"}).exitCode, 3);

    // Every table row puts its meaning in one column: a line that goes on
    // a row's meaning starts there too.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--help"}, {"repair", "--help"}, {"create", "--help"}, {"monitor", "--help"}}) {
        // par2's own help heads the program's, in par2's layout.
        const std::string text = runInProcess(arguments).out;
        // The program's help is the one run with a single argument. Its text is cut at "Usage:
        // vorlan-cli" to leave out par2's part, whose columns differ. If that heading were gone,
        // substr would throw and the test would fail.
        std::istringstream lines(text.substr(arguments.size() == 1 ? text.find("Usage: vorlan-cli") : 0));
        std::string line;
        while (std::getline(lines, line)) {
            // Comes before the skip below, so usage lines and examples are held to 80 characters
            // as well.
            EXPECT_LE(line.size(), 80u) << line;
            // Rows only: not the usage line, the examples, or a typed part
            // long enough to have its meaning on the next line.
            if (!line.starts_with("  ") || line.starts_with("       vorlan-cli") ||
                line.starts_with("  vorlan-cli") || line.find("  ", 2) == std::string::npos) {
                continue;
            }
            // The search starts at 2 to step over the indent. For a row "  -y" filled up with
            // spaces, the gap starts at 4 and the meaning at 26. A continuation line of 26 spaces
            // has its gap at 2 and also gives 26. With two spaces needed for the gap, the typed
            // part can be at most 22 characters long.
            const std::size_t meaning = line.find_first_not_of(' ', line.find("  ", 2));
            EXPECT_EQ(meaning, 26u) << line;
        }
    }
}

// Programs read `par2 -h` to choose their options: par2's lines are there
// as par2 prints them, every option par2 documents is, and Vorlan's own
// commands and options come after them.
TEST(CliOptionsTest, HelpStartsWithPar2sOwnLines) {
    const std::string help = runInProcess({"-h"}).out;
    EXPECT_TRUE(help.starts_with("Usage:\n  par2 -h  : show this help\n")) << help;
    for (const char* line : {
             "  par2 c(reate) [options] <PAR2 file> [files] : Create PAR2 files\n",
             "  par2 v(erify) [options] <PAR2 file> [files] : Verify files using PAR2 file\n",
             "  par2 r(epair) [options] <PAR2 file> [files] : Repair files using PAR2 files\n",
             "\"par2verify\", or \"par2repair\" instead.\n",
             "  -B<path> : Set the basepath to use as reference for the datafiles\n",
             "  -q [-q]  : Be more quiet (-q -q gives silence)\n",
             "  -p       : Purge backup files and par files on successful recovery or\n",
             "  -r<c><n> : Redundancy target size, <c>=g(iga),m(ega),k(ilo) bytes\n",
             "  -R       : Recurse into subdirectories\n",
             "  --       : Treat all following arguments as filenames\n",
         }) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
    for (const char* option : {"-a<file>", "-v [-v]", "-m<n>", "-t<n>", "-T<n>", "-N ", "-S<n>", "-b<n>",
                               "-s<n>", "-r<n>", "-c<n>", "-f<n>", "-u ", "-l ", "-n<n>", " @ "}) {
        // The line break and indent in front accept the option only at the start of a row. The
        // blank after "-N", "-u" and "-l" keeps a longer option with the same beginning from
        // matching.
        EXPECT_NE(help.find(std::string("\n  ") + option), std::string::npos) << option;
    }
    // Compares positions in the text: par2's part, ending with its examples, has to come before
    // Vorlan's own usage line.
    EXPECT_LT(help.find("Example:\n   par2 repair *.par2\n"), help.find("Usage: vorlan-cli"));
    EXPECT_EQ(runInProcess({"--help"}).out, help);

    const InProcessRun copyright = runInProcess({"-VV"});
    EXPECT_EQ(copyright.exitCode, 0);
    EXPECT_TRUE(copyright.out.starts_with(std::string("vorlan-cli (Vorlan v") + kVersionText + ")\n\nCopyright"))
        << copyright.out;
}

TEST(CliOptionsTest, VersionNamesTheGenerator) {
    const InProcessRun run = runInProcess({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // The whole output is compared, so --version may print nothing beyond this line. Building it
    // from kVersionText keeps the test valid when the version changes.
    EXPECT_EQ(run.out, std::string("vorlan-cli (Vorlan v") + kVersionText + ")\n");
}

} // namespace
} // namespace vorlan::cli
