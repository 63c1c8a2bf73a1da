// SPDX-License-Identifier: MIT
// par2's operand rules on its six verbs, as the programs that call par2 use
// them: each command line runs in a shell with `par2` (and par2create,
// par2verify, par2repair) first on PATH, and the exit status, par2's first
// line on standard error and the files added or removed are compared with
// the table. The table was taken from par2cmdline-turbo; where that program
// is present the same table runs against it too, so it stays proven.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "cli/cli_process.h"
#include "support/par_fixture.h"
#include "support/temp_directory.h"

namespace vorlan::testing {
namespace {

namespace fs = std::filesystem;

const char* const kPar2Turbo = "/work/shared/peers/par2-turbo";

// The files every case starts from: three data files, an empty one, a
// symbolic link to a data file, a folder holding files, links and a folder,
// and two files that are no set's name.
const char* const kFixture =
    "for i in 0 1 2; do awk -v n=$((10000 + i * 3700)) -v s=$i 'BEGIN { srand(s);\n"
    "  for (k = 0; k < n; k++) printf \"%c\", 65 + int(rand() * 26) }' > test-$i.data; done\n"
    ": > empty; ln -s test-1.data link1; echo y > noext; echo x > set.data\n"
    "mkdir -p sub/deep; echo hello > sub/x; echo yy > sub/deep/y\n"
    "ln -s ../test-2.data sub/l2; ln -s ../sub sub/ldir\n";

// A set of the three data files, a one-file set of test-0.data, and a copy
// of the set and its files in sub2, made by the program under test.
const char* const kSets =
    "par2 c -qq -n1 -c10 -s4000 set test-0.data test-1.data test-2.data\n"
    "par2 c -qq -n1 -c4 -s4000 test-0.data\n"
    "mkdir sub2; cp set*.par2 test-*.data sub2/\n";

// Which program a case holds for: both, or one where we part from
// par2-turbo on purpose.
enum class Holds { Both, OursOnly, Par2TurboOnly };

struct OperandCase {
    bool withSets;             // kSets after kFixture
    const char* command;       // shell text; its last status is the case's
    int exitCode;
    std::set<std::string> changes;  // "+NAME" added, "-NAME" removed
    const char* firstErrorLine;     // par2's first line on standard error, or ""
    Holds holds = Holds::Both;
};

// What the rules say, by case:
// - c/create: the first operand is the set's name (".par2" added unless it
//   ends in it, in any case); with no other operand the name is the one
//   file; files not there, folders without -R and empty files are passed
//   over; a FILE that is a link to a file is protected under the link's
//   name, as Debian's par2 does and bup needs (par2-turbo passes it over
//   unless it is the only one); -R does not follow links; files outside -B
//   are ignored;
//   "@" reads the list from standard input, "@FILE" from FILE, "-" is a name.
//   "par2 v" after a create shows which files it protects (a removed file
//   that is protected gives 1).
// - v/r: NAME.par2 as it is, else NAME.par2 beside NAME (a stem or a data
//   file), the volumes found by the set; the files after it are extra files.
const std::vector<OperandCase> kCases = {
    {false, "par2 c -qq -n1 test-0.data", 0, {"+test-0.data.par2", "+test-0.data.vol00+63.par2"}, ""},
    {false, "par2 c -qq -n1 -c4 link1 && par2 v -qq link1", 0, {"+link1.par2", "+link1.vol0+4.par2"}, ""},
    {false, "par2 create -qq -n1 -c20 -- set test-0.data test-1.data", 0,
     {"+set.par2", "+set.vol00+20.par2"}, ""},
    {false, "par2 c -qq -n1 test-0.data test-1.data && rm test-0.data && par2 v -qq test-0.data.par2", 0,
     {"+test-0.data.par2", "+test-0.data.vol00+86.par2", "-test-0.data"}, ""},
    {false, "par2 c -qq -n1 set.PAR2 test-0.data", 0, {"+set.par2", "+set.vol00+63.par2"}, ""},
    {false, "par2 c -qq -n1 set", 3, {}, "You must specify a list of files when creating."},
    {false, "par2 c", 3, {}, "Not enough command line arguments."},
    {false, "par2", 3, {}, "Not enough command line arguments."},
    {false, "par2 c -qq -s20000 -c1 set nothere link1 sub empty test-2.data && rm link1 && par2 v -qq set", 1,
     {"+set.par2", "+set.vol0+1.par2", "-link1"}, "", Holds::OursOnly},
    {false, "par2 c -qq -s20000 -c1 set nothere link1 sub empty test-2.data && rm link1 && par2 v -qq set", 0,
     {"+set.par2", "+set.vol0+1.par2", "-link1"}, "", Holds::Par2TurboOnly},
    {false, "par2 c -qq -s20000 -c1 -R set sub && rm sub/l2 && par2 v -qq set", 0,
     {"+set.par2", "+set.vol0+1.par2", "-sub/l2"}, ""},
    {false, "par2 c -qq -n1 -Bsub set sub/x test-0.data", 0, {"+set.par2", "+set.vol0+1.par2"}, ""},
    {false, "par2 c -qq -n1 -Bsub set test-0.data", 3, {}, "You must specify a list of files when creating."},
    {false, "printf 'test-0.data\\ntest-2.data\\n' | par2 c -qq -s20000 -c1 set @ && rm test-2.data && "
            "par2 v -qq set",
     1, {"+set.par2", "+set.vol0+1.par2", "-test-2.data"}, ""},
    {false, "par2 c -qq -n1 set @nolist", 3, {}, "Could not open list file: nolist"},
    {false, "par2 c -qq -n1 set -", 3, {}, "You must specify a list of files when creating."},
    {false, "par2 c -qq -c1 -s20000 set 'test-*' && rm test-1.data && par2 v -qq set", 1,
     {"+set.par2", "+set.vol0+1.par2", "-test-1.data"}, ""},
    {false, "par2create -qq -n1 -c20 set test-0.data", 0, {"+set.par2", "+set.vol00+20.par2"}, ""},
    // -n shares the recovery blocks out evenly, the first files taking one
    // more.
    {false, "par2 c -qq -c10 -n3 set test-0.data", 0,
     {"+set.par2", "+set.vol00+4.par2", "+set.vol04+3.par2", "+set.vol07+3.par2"}, ""},
    // More files than par2's default 2000 blocks: the block count is raised;
    // a smaller one asked for is refused.
    {false, "mkdir d && for i in $(seq 1 2001); do echo $i > d/f$i; done && par2 c -qq -n1 -R set d && rm -r d", 0,
     {"+set.par2", "+set.vol000+100.par2"}, ""},
    {false, "par2 c -qq -b2 set test-0.data test-1.data test-2.data", 3, {},
     "Block count (2) cannot be smaller than the number of files(3). "},
    {true, "par2 v -qq set", 0, {}, ""},
    {true, "par2 verify -qq -t1 -- sub2/set", 0, {}, ""},
    {true, "par2 v -qq set.vol00+10.par2", 0, {}, ""},
    {true, "rm set.par2 && par2 v -qq set.vol00+10.par2", 0, {"-set.par2"}, ""},
    {true, "par2 v -qq set.vol01+02.par2", 3, {}, "failed to set the main par file"},
    {true, "par2 v -qq test-0.data", 0, {}, ""},
    {true, "par2 v -qq test-1.data", 3, {}, "You must specify a Recovery file."},
    {true, "par2 r -qq set.data", 3, {}, "You must specify a Recovery file."},
    {true, "par2 v -qq nothere", 3, {}, "failed to set the main par file"},
    {true, "par2 v -qq noext", 3, {}, "failed to set the main par file"},
    {true, "par2 v -qq set.PAR2", 3, {}, "failed to set the main par file"},
    {true, "par2 v -qq 'set*'", 3, {}, "par2 file must not have a wildcard in it."},
    {true, "par2 v -qq -a set test-0.data", 0, {}, ""},
    {true, "par2 v -qq set.par2 nothere sub2", 0, {}, ""},
    {true, "rm test-1.data && par2verify -qq set", 1, {"-test-1.data"}, ""},
    {true, "rm test-1.data && par2repair -qq set", 0, {}, ""},
    {true, "rm test-1.data && par2 r -qq test-0.data", 0, {"-test-1.data"}, ""},
};

// Every file and link below `directory`, by relative path, with its bytes
// (a link's target).
std::map<std::string, std::string> snapshot(const fs::path& directory) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(directory); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(directory).string();
        if (it->is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_regular_file()) {
            const Bytes bytes = readFileBytes(it->path());
            entries[name] = std::string(bytes.begin(), bytes.end());
        }
    }
    return entries;
}

struct CaseResult {
    int exitCode = -1;
    std::set<std::string> changes;
    std::string firstErrorLine;
};

// Runs `command` with `program` as par2 (under its four names) in a fresh
// copy of the fixture.
CaseResult runCase(const std::string& program, const OperandCase& c, const fs::path& root) {
    const fs::path bin = root / "bin";
    const fs::path work = root / "work";
    fs::remove_all(root);
    fs::create_directories(bin);
    fs::create_directories(work);
    fs::create_directories(root / "config");
    for (const char* name : {"par2", "par2create", "par2verify", "par2repair"}) {
        fs::create_symlink(program, bin / name);
    }
    const auto shell = [&](const std::string& script, const std::string& errors) {
        std::ofstream(root / "script.sh") << script;
        const std::string line = "cd '" + work.string() + "' && PATH='" + bin.string() + "':\"$PATH\" XDG_CONFIG_HOME='" +
                                 (root / "config").string() + "' sh '" + (root / "script.sh").string() +
                                 "' </dev/null >/dev/null 2>'" + errors + "'";
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string setup = std::string(kFixture) + (c.withSets ? kSets : "");
    EXPECT_EQ(shell(setup, "/dev/null"), 0) << "setup of: " << c.command;
    const auto before = snapshot(work);
    CaseResult result;
    result.exitCode = shell(c.command, (root / "stderr").string());
    const auto after = snapshot(work);
    for (const auto& [name, content] : before) {
        if (!after.contains(name)) result.changes.insert("-" + name);
        else if (after.at(name) != content) result.changes.insert("~" + name);
    }
    for (const auto& [name, content] : after) {
        if (!before.contains(name)) result.changes.insert("+" + name);
    }
    std::ifstream errors(root / "stderr");
    std::getline(errors, result.firstErrorLine);
    return result;
}

void expectTable(const std::string& program, Holds skipped) {
    TempDirectory scratch;
    for (const OperandCase& c : kCases) {
        if (c.holds == skipped) continue;
        const CaseResult result = runCase(program, c, scratch.path() / "case");
        EXPECT_EQ(result.exitCode, c.exitCode) << program << ": " << c.command;
        EXPECT_EQ(result.changes, c.changes) << program << ": " << c.command;
        if (*c.firstErrorLine != '\0') {
            EXPECT_EQ(result.firstErrorLine, c.firstErrorLine) << program << ": " << c.command;
        }
    }
}

TEST(Par2OperandsTest, VorlanCliUnderPar2sNamesTakesPar2sOperands) {
    expectTable(vorlanCliBinary(), Holds::Par2TurboOnly);
}

TEST(Par2OperandsTest, TheTableHoldsForPar2cmdlineTurbo) {
    if (::access(kPar2Turbo, X_OK) != 0) GTEST_SKIP() << "par2cmdline-turbo is not here";
    expectTable(kPar2Turbo, Holds::OursOnly);
}

} // namespace
} // namespace vorlan::testing
