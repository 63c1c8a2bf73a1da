// SPDX-License-Identifier: MIT
#include "cli/usage_text.h"

#include <initializer_list>

#include "app/product.h"

namespace vorlan::cli {
namespace {

// One row of a help table: what is typed, and what it does. A description
// may hold line breaks; its later lines start under its first.
struct HelpRow {
    // Both fields point at string literals, which last for the whole run, so a row owns nothing.
    // Neither may be null: helpTable builds a std::string from this one and walks the other up to
    // its terminating zero.
    const char* typed;
    // Holds bare line breaks without padding, since helpTable adds the spaces for the later lines.
    // It should not end in a break: the table adds the last one itself, and an extra one would
    // leave a line of 26 spaces.
    const char* meaning;
};

// Widths are counted in chars. With an indent of 2, a meaning column of 26 and at least 2 spaces
// between the parts, a typed part of up to 22 chars shares the line with its meaning.
constexpr std::size_t kIndent = 2;
constexpr std::size_t kMeaningColumn = 26;

// Rows with their meanings in one column; a typed part too long for it puts
// the meaning on the next line.
std::string helpTable(std::initializer_list<HelpRow> rows) {
    // Finished lines collect here, while `line` below holds the one still being built. Text
    // reaches the result only when its line ends, at a break or at the end of the row.
    std::string text;
    // As wide as everything left of the meaning column, so a line that starts from it puts its
    // text right under the meaning's first char.
    const std::string hanging(kMeaningColumn, ' ');
    for (const HelpRow& row : rows) {
        std::string line = std::string(kIndent, ' ') + row.typed;
        // The 2 keeps a gap between the parts. "repair PARFILE|DIR..." has 21 chars, so its line
        // is 23 long, 25 is not above 26, and it stays on one line with 3 spaces of padding. A
        // typed part of 23 chars gives 27 and moves its meaning down.
        if (line.size() + 2 > kMeaningColumn) {
            text += line + "\n";
            // The typed part is already in the result on a line of its own, so the meaning starts
            // on a fresh line that is blank up to its column.
            line = hanging;
        } else {
            // The subtraction is unsigned and would wrap for a line longer than the column; the
            // test above leaves at most 24 chars here, so at least 2 spaces are added.
            line.append(kMeaningColumn - line.size(), ' ');
        }
        // Copying char by char lets a break inside the meaning end the current line and start an
        // indented one. An empty meaning skips the loop and leaves only the padded typed part.
        for (const char* c = row.meaning; *c != '\0'; ++c) {
            line += *c;
            // The break has already been added to `line`, so the line goes out complete, and the
            // next one starts from the blank prefix instead of at the left edge.
            if (*c == '\n') {
                text += line;
                line = hanging;
            }
        }
        // Writes the last or only line of the row, which the loop leaves pending. Every row
        // therefore ends in a break, and callers rely on that when they add one "\n" to get a
        // blank line.
        text += line + "\n";
    }
    return text;
}

// par2's own help, line for line where an option means the same here, so
// that programs which read `par2 -h` to choose their options find the lines
// they look for. Vorlan's own commands and options follow it.
constexpr const char* kPar2Help =
    "Usage:\n"
    "  par2 -h  : show this help\n"
    "  par2 -V  : show version\n"
    "  par2 -VV : show version and copyright\n"
    "\n"
    "  par2 c(reate) [options] <PAR2 file> [files] : Create PAR2 files\n"
    "  par2 v(erify) [options] <PAR2 file> [files] : Verify files using PAR2 file\n"
    "  par2 r(epair) [options] <PAR2 file> [files] : Repair files using PAR2 files\n"
    "\n"
    "You may also leave out the \"c\", \"v\", and \"r\" commands by using \"par2create\",\n"
    "\"par2verify\", or \"par2repair\" instead.\n"
    "\n"
    "Options: (all uses)\n"
    "  -a<file> : Set the main PAR2 archive name\n"
    "  -B<path> : Set the basepath to use as reference for the datafiles\n"
    "  -v [-v]  : Be more verbose\n"
    "  -q [-q]  : Be more quiet (-q -q gives silence)\n"
    "  -m<n>    : Memory (in MB) to use\n"
    "  -t<n>    : Number of threads used for main processing\n"
    "  -T<n>    : Number of files hashed in parallel\n"
    "  --       : Treat all following arguments as filenames\n"
    "Options: (verify or repair)\n"
    "  -p       : Purge backup files and par files on successful recovery or\n"
    "             when no recovery is needed\n"
    "  -N       : Data skipping (find badly mispositioned data blocks)\n"
    "  -S<n>    : Skip leaway (distance +/- from expected block position)\n"
    "Options: (create)\n"
    "  -b<n>    : Set the Block-Count (default 2000)\n"
    "  -s<n>    : Set the Block-Size (don't use both -b and -s)\n"
    "  -r<n>    : Level of redundancy (%, default 5%)\n"
    "  -r<c><n> : Redundancy target size, <c>=g(iga),m(ega),k(ilo) bytes\n"
    "  -c<n>    : Recovery Block-Count (don't use both -r and -c)\n"
    "  -f<n>    : First Recovery-Block-Number (default 0)\n"
    "  -u       : Uniform recovery file sizes (default is variable)\n"
    "  -l       : Limit size of recovery files (don't use both -u and -l)\n"
    "  -n<n>    : Number of recovery files (don't use both -n and -l)\n"
    "  -R       : Recurse into subdirectories\n"
    "   @       : Process a listing of files specified in text (file) input\n"
    "             (eg. @filelist.txt, or bare @ to read from stdin)\n"
    "\n"
    "Example:\n"
    "   par2 repair *.par2\n";

// Appended to both forms of usageText, the whole program's and a single command's. -h, -V, -q, -v,
// -m, -t, -T and -- also stand in kPar2Help, so the full help shows them twice, and a change to
// one of them has to be checked against both texts.
std::string commonOptions() {
    // A literal can be joined with + here because helpTable returns a std::string; two literals or
    // char pointers could not be added this way.
    return "Options of every command:\n" +
           helpTable({
               {"-h, --help", "show this help (also: vorlan-cli help COMMAND)"},
               {"-V, --version", "show the version"},
               {"-q, --quiet", "print the verdict and errors only; no progress bar\n"
                               "(-qq: errors only)"},
               {"-v, --verbose", "print a line for each file as its check ends"},
               {"--json", "print one JSON document on standard output, nothing\nelse there"},
               {"-y, --yes", "answer Yes to every question (without it a\n"
                             "question is asked on the terminal, and answered\n"
                             "No when standard input is not one)"},
               {"--memory PERCENT", "share of physical memory for repair and create\n"
                                    "buffers (1-100)"},
               {"--remember", "use and update the archive state memory (off: every\n"
                              "file is read)"},
               {"-m MB", "memory for repair and create buffers, in MB"},
               {"-t N", "compute on at most N threads (1: the main one only;\n"
                        "default: one per core)"},
               {"-T N", "hash at most N files at once (default: one per core)"},
               {"--", "every argument after it is an operand"},
           });
}

// Shared by the help of info, check and repair, so an edit shows in all three. It ends in one line
// break, and each of them adds "\n" before its options heading to get the blank line between.
constexpr const char* kSetOperands =
    "A PARFILE is any file of a set, PAR 1 or PAR 2.0. A DIR stands for every\n"
    "set found in it (one per set, loaded from its index file or else its first\n"
    "volume); -r also looks in its subdirectories. Sets are reported in turn and\n"
    "the exit code is the worst of them. Several PAR files of one set are that\n"
    "set once; files that are not PAR files, given after a PAR 2.0 file, are\n"
    "searched for that set's blocks. A quoted wildcard is expanded, @FILE\n"
    "stands for the lines of FILE and - for those of standard input.\n";

// c, v and r: par2cmdline's verbs, options and status lines.
constexpr const char* kPar2Verbs =
    "c, v and r are create, check and repair as par2cmdline's users type them:\n"
    "they print par2cmdline's status lines (\"All files are correct, repair is\n"
    "not required.\", \"Repair is possible.\", \"Repair complete.\" ...) in place\n"
    "of the verdict, and r repairs without asking.\n";

// Only the full help prints this table; the help of a single command refers to it instead. The
// numbers are plain text, tied to no constant, so a change to the program's exit codes must be
// repeated here by hand.
std::string exitCodes() {
    // The last rows follow the shell convention of 128 plus the signal number: 130 is SIGINT (2),
    // 143 is SIGTERM (15) and 129 is SIGHUP (1). In the last row the codes stand in the same order
    // as the signals in its meaning.
    return "Exit codes:\n" +
           helpTable({
               {"0", "every data file is Valid (after the repair, for\n"
                     "repair; the set was written, for create)"},
               {"1", "damaged, but repairable with the volumes present"},
               {"2", "damaged and not repairable (too few volumes, singular,\n"
                     "or a file that is not recoverable is damaged)"},
               {"3", "usage error"},
               {"4", "the PAR file cannot be loaded (c, v, r: 3 when it\n"
                     "is not there, as par2cmdline)"},
               {"5", "the repair failed"},
               {"6", "creation failed or an output could not be written"},
               {"130", "interrupted (Ctrl-C stops the operation cleanly;\n"
                       "partial outputs are removed)"},
               {"143, 129", "stopped the same way by SIGTERM or SIGHUP"},
           });
}

// Vorlan's own part of the full help, placed by usageText between par2's text and the common
// options. A new command needs a row here as well as a case in commandText, since neither is built
// from the other.
std::string overview() {
    // The adjacent literals merge into one before any + is applied, so the table in the middle is
    // the only std::string needed to make the whole expression one. The table ends its last row
    // with a break, so the "\n" after it makes a blank line.
    return "Usage: vorlan-cli COMMAND [options] ARGUMENTS\n"
           "       vorlan-cli help COMMAND\n"
           "\n"
           "Checks, repairs and creates PAR 2.0 sets and PAR version 1 parity\n"
           "archives (create --par1).\n"
           "\n"
           "Commands:\n" +
           helpTable({
               {"info PARFILE|DIR...", "generator text, set hash, PAR files and data files"},
               {"check PARFILE|DIR...", "load each set and check every file (also: verify)"},
               {"repair PARFILE|DIR...", "check, rebuild what is damaged, check again"},
               {"create FILE...", "create a new set from FILEs"},
               {"c, v, r", "create, check, repair as par2cmdline takes them"},
               {"fix-names PARFILE", "find misnamed data files and volumes, rename them"},
               {"monitor PARFILE", "watch a download until the set is complete or\nrepairable"},
           }) +
           "\n"
           "Examples:\n"
           "  vorlan-cli check download/set.par\n"
           "  vorlan-cli check -r downloads/\n"
           "  vorlan-cli repair --fix-names download/set.p03\n"
           "  vorlan-cli create -r 10 archive.par2 part*.rar\n"
           "  vorlan-cli create --par1 -r 10 -N info.nfo part*.rar\n"
           "  vorlan-cli r -p download/set.par2 download/*\n"
           "  vorlan-cli monitor --interval 30 --repair download/set.par\n";
}

// Returns usage line, description and the command's own options, ending in a single line break;
// usageText adds the common options after it. The same letter can differ between commands: -r
// searches subdirectories for info, check and repair but sets the redundancy for create, where -R
// is the recursive one.
std::string commandText(Subcommand command) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a command is added.
    switch (command) {
    case Subcommand::Info:
        // The explicit std::string is needed because kSetOperands is a char pointer, and a literal
        // plus a pointer does not compile. check and repair below start the same way for the same
        // reason.
        return std::string("Usage: vorlan-cli info [options] PARFILE|DIR...\n\n"
                           "Loads each set and shows its generator text, set hash, the PAR files\n"
                           "found beside it and its data files. No file is checked.\n\n") +
               kSetOperands + "\nOptions of info:\n" +
               helpTable({{"-r, --recursive", "look for sets in the subdirectories of each DIR"}});
    // Unlike info, check and repair also list -R beside -r and end with kPar2Verbs, because v and
    // r are their par2cmdline forms.
    case Subcommand::Check:
        return std::string("Usage: vorlan-cli check [options] PARFILE|DIR...\n"
                           "       vorlan-cli verify [options] PARFILE|DIR...\n\n"
                           "Loads each set and checks every data file and PAR file by size and\n"
                           "MD5; prints each file's status, the summary line and a verdict.\n\n") +
               kSetOperands + "\nOptions of check:\n" +
               helpTable({
                   {"-r, -R, --recursive", "look for sets in the subdirectories of each DIR"},
                   {"--scan-extra", "PAR 2.0: look for blocks in every file of the\n"
                                    "set's directory and members' folders too"},
                   {"-p, --purge", "remove the set's PAR files when every data file\n"
                                   "is Valid"},
                   {"-N, -S N", "accepted: blocks are found at any offset anyway"},
                   {"-B DIR", "take a PAR 2.0 set's data files from DIR"},
               }) + "\n" + kPar2Verbs;
    // Several rows are the same as those of check, but each command has its own copy, so an option
    // the two share has to be changed in both tables.
    case Subcommand::Repair:
        return std::string("Usage: vorlan-cli repair [options] PARFILE|DIR...\n\n"
                           "Checks each set, rebuilds the damaged recoverable data files from the\n"
                           "valid recovery volumes and checks the set again. Each file rebuilt,\n"
                           "renamed, skipped or failed is named on a line of its own.\n\n") +
               kSetOperands + "\nOptions of repair:\n" +
               helpTable({
                   {"-r, -R, --recursive", "look for sets in the subdirectories of each DIR"},
                   {"--fix-names", "run Fix names first (rename misnamed files)"},
                   {"--keep-damaged", "keep each damaged file that is replaced, as NAME.1\n"
                                      "(NAME.2 ... when taken)"},
                   {"--scan-extra", "PAR 2.0: look for blocks in every file of the\n"
                                    "set's directory and members' folders too"},
                   {"-p, --purge", "remove the set's PAR files once every data file\n"
                                   "is Valid"},
                   {"-N, -S N", "accepted: blocks are found at any offset anyway"},
                   {"-B DIR", "take a PAR 2.0 set's data files from DIR"},
               }) + "\n" + kPar2Verbs;
    // kSetOperands is left out because the operands here are files to protect, not PAR files or
    // directories to search for sets.
    case Subcommand::Create:
        // In the naming scheme A is the first recovery block and B the count: NAME.vol3+4.par2
        // holds blocks 3 to 6. For -b, take one file of 10000 bytes and the limit of 2000: blocks
        // of 4 bytes would give 2500, too many, so the size is 8 and gives 1250. With --par1, -n
        // and -r count volumes instead of blocks, which is why both appear again in the second
        // table.
        return std::string("Usage: vorlan-cli create [options] [NAME.par2] FILE...\n"
                           "       vorlan-cli c [options] NAME FILE...\n\n"
                           "Creates a PAR 2.0 set protecting the FILEs: NAME.par2 and recovery files\n"
                           "NAME.volA+B.par2 (recovery blocks A to A+B-1). Files are cut into blocks;\n"
                           "each recovery block can stand in for any one lost block. Empty files are\n"
                           "skipped. The set's NAME is -a NAME, or the first operand when it ends in\n"
                           ".par2 (for c, the first operand), or else the first FILE's name without\n"
                           "its last extension.\n\n"
                           "Options of create:\n") +
               helpTable({
                   {"-a NAME", "the set's name, maybe with a directory"},
                   {"-r PERCENT", "recovery blocks = PERCENT of the data blocks,\n"
                                  "rounded (default: the recoveryRatio setting, 10)"},
                   {"-rkN, -rmN, -rgN", "about N KiB, MiB or GiB of recovery data"},
                   {"-c COUNT", "create COUNT recovery blocks (instead of -r)"},
                   {"-s BYTES", "block size, a multiple of 4"},
                   {"-b COUNT", "cut the files into at most COUNT blocks (default\n"
                                "2000; the block size is the smallest multiple\n"
                                "of 4 that gives no more)"},
                   {"-n COUNT", "spread the recovery blocks over COUNT files\n"
                                "(default: files of 1, 2, 4 ... blocks)"},
                   {"-u", "recovery files of equal sizes"},
                   {"-l", "doubling sizes, none larger than the largest data\n"
                          "file (not with -n)"},
                   {"-f EXPONENT", "number of the first recovery block (default 0)"},
                   {"-B DIR", "store names relative to DIR (default: the output\n"
                              "directory); every file must be inside it"},
                   {"-R", "add the files inside each DIR given, recursively"},
                   {"-o DIR", "output directory (default: the set's NAME's, else\n"
                              "the first file's directory)"},
                   {"-N FILE", "add FILE as not recoverable (repeatable)"},
               }) +
               "\nWith --par1, a PAR version 1 set: NAME.par and recovery volumes\n"
               "NAME.p01, NAME.p02 ... -a, -o and -N keep their meaning; -n and -r count\n"
               "volumes:\n" +
               helpTable({
                   {"--par1", "create a PAR version 1 set"},
                   {"-n COUNT", "create COUNT recovery volumes"},
                   {"-r PERCENT", "volumes = PERCENT of the recoverable files, rounded\n"
                                  "up (default: the recoveryRatio setting, 10)"},
               });
    // No options of its own, so there is no table, and the literal alone becomes the returned
    // string.
    case Subcommand::FixNames:
        return "Usage: vorlan-cli fix-names [options] PARFILE\n\n"
               "Checks the set, looks in its directory for data files and volumes under a\n"
               "wrong name and, once the renames are confirmed, gives them their names.\n";
    case Subcommand::Monitor:
        return "Usage: vorlan-cli monitor [options] PARFILE\n\n"
               "Watches the set's directory while files arrive, until every recoverable data\n"
               "file is Valid or the set can be repaired.\n\n"
               "Options of monitor:\n" +
               helpTable({
                   {"--interval SECONDS", "time between looks (default: the\n"
                                          "downloadMonitorInterval setting, 10)"},
                   {"--repair", "accept the offer to repair the set"},
               });
    // Not a command: usageText handles it before calling here. The case is present so that the
    // switch names it, and it falls out to the empty string.
    case Subcommand::None:
        break;
    }
    return {};
}

} // namespace

// Each part ends in one line break, so the single "\n" put between two parts shows as a blank
// line, and the whole still ends in just one. The full text contains percent signs, from par2's -r
// line for one, so it must be printed as data and not used as a printf format.
std::string usageText(Subcommand command) {
    if (command == Subcommand::None) {
        // par2's help goes first, so a program that reads the output for par2's options meets
        // those lines before any of Vorlan's. The std::string around it is needed because a char
        // pointer and a literal cannot be added.
        return std::string(kPar2Help) + "\n" + overview() + "\n" + commonOptions() + "\n" + exitCodes();
    }
    // Never reached for None, so commandText has text for the commands it lists. The last literal
    // opens with a break to set the pointer to the exit codes apart from the options.
    return commandText(command) + "\n" + commonOptions() +
           "\nExit codes: see vorlan-cli --help or man vorlan-cli.\n";
}

// A kVersionText of 1.2 would give "vorlan-cli (Vorlan v1.2)". The caller adds the line break.
std::string versionText() {
    return std::string("vorlan-cli (Vorlan v") + kVersionText + ")";
}

// Carries no version, as the line from versionText is printed before it.
std::string copyrightText() {
    return "Copyright (c) 2026 The Vorlan developers.\n"
           "\n"
           "vorlan-cli is free software under the MIT License: you may use, copy,\n"
           "modify and distribute it; it comes with ABSOLUTELY NO WARRANTY.\n";
}

} // namespace vorlan::cli
