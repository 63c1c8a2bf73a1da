// SPDX-License-Identifier: MIT
// Which files par2's v and r touch: only the set's own and those named on
// the command line; a damaged file r replaces is kept as NAME.1 (NAME.2 ...
// when taken), and -p removes those copies with the PAR files once the set
// is whole. Each case states every file left and its bytes; where
// par2-turbo is installed, it runs the same case on a copy and must leave
// the same.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "cli/cli_fixture.h"

namespace vorlan::testing {
namespace {

namespace fs = std::filesystem;

const char* const kTurbo = "/work/shared/peers/par2-turbo";

using Files = std::map<std::string, Bytes>;

// test-0.data is small enough for the recovery blocks to rebuild alone.
Files dataFiles() {
    return {{"test-0.data", patternBytes(20000, 1)},
            {"test-1.data", patternBytes(200000, 2)},
            {"test-2.data", patternBytes(150000, 3)}};
}

Bytes damaged(Bytes bytes) {
    bytes.at(5000) ^= 0x5a;
    return bytes;
}

// Every regular file below `directory` with its bytes.
Files filesIn(const fs::path& directory) {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (entry.is_regular_file()) {
            files[entry.path().lexically_relative(directory).string()] = readFileBytes(entry.path());
        }
    }
    return files;
}

std::string namesOf(const Files& files) {
    std::string names;
    for (const auto& [name, bytes] : files) names += name + " (" + std::to_string(bytes.size()) + ") ";
    return names;
}

struct ScopeCase {
    const char* name;
    // Changes the set's folder after the set was made; `files` starts as
    // the data files and the PAR files and is told what the folder holds now.
    std::function<void(const fs::path& at, Files& files)> prepare;
    std::vector<std::string> arguments;
    int exitCode;
    // What the folder holds after, from what it held before the run.
    std::function<Files(const Files& before)> after;
};

Files withoutParFiles(Files files) {
    std::erase_if(files, [](const auto& entry) { return entry.first.ends_with(".par2"); });
    return files;
}

void put(const fs::path& at, Files& files, const std::string& name, const Bytes& bytes) {
    writeFileBytes(at / name, bytes);
    files[name] = bytes;
}

void move(const fs::path& at, Files& files, const std::string& from, const std::string& to) {
    fs::rename(at / from, at / to);
    files[to] = files.at(from);
    files.erase(from);
}

void remove(const fs::path& at, Files& files, const std::string& name) {
    fs::remove(at / name);
    files.erase(name);
}

const std::vector<ScopeCase>& scopeCases() {
    static const std::vector<ScopeCase> cases = {
        // Backup copies beside the set and every data file gone: too few
        // recovery blocks, and the copies are not the set's to take.
        {"CopiesOfEveryFileAreNotTaken",
         [](const fs::path& at, Files& files) {
             for (const auto& [name, bytes] : dataFiles()) {
                 move(at, files, name, name + ".orig");
             }
         },
         {"r", "set.par2"}, 2, [](const Files& before) { return before; }},
        {"VerifyDoesNotTakeThemEither",
         [](const fs::path& at, Files& files) {
             for (const auto& [name, bytes] : dataFiles()) {
                 move(at, files, name, name + ".orig");
             }
         },
         {"v", "set.par2"}, 2, [](const Files& before) { return before; }},
        // The file a copy stands for is rebuilt from recovery blocks; the
        // copy stays as it is.
        {"ACopyStaysWhileItsFileIsRebuilt",
         [](const fs::path& at, Files& files) {
             put(at, files, "test-0.data.orig", dataFiles().at("test-0.data"));
             remove(at, files, "test-0.data");
         },
         {"r", "set.par2"}, 0,
         [](Files files) {
             files["test-0.data"] = dataFiles().at("test-0.data");
             return files;
         }},
        {"AWholeFileNotNamedIsNotRenamed",
         [](const fs::path& at, Files& files) { move(at, files, "test-0.data", "renamed.bin"); },
         {"r", "set.par2"}, 0,
         [](Files files) {
             files["test-0.data"] = dataFiles().at("test-0.data");
             return files;
         }},
        {"ADamagedFileIsKeptAsName1",
         [](const fs::path& at, Files& files) { put(at, files, "test-1.data", damaged(files.at("test-1.data"))); },
         {"r", "set.par2"}, 0,
         [](Files files) {
             files["test-1.data.1"] = files.at("test-1.data");
             files["test-1.data"] = dataFiles().at("test-1.data");
             return files;
         }},
        {"ATakenName1MakesItName2",
         [](const fs::path& at, Files& files) {
             put(at, files, "test-1.data.1", bytesOf("mine"));
             put(at, files, "test-1.data", damaged(files.at("test-1.data")));
             put(at, files, "test-2.data", damaged(files.at("test-2.data")));
         },
         {"r", "set.par2"}, 0,
         [](Files files) {
             files["test-1.data.2"] = files.at("test-1.data");
             files["test-1.data"] = dataFiles().at("test-1.data");
             files["test-2.data.1"] = files.at("test-2.data");
             files["test-2.data"] = dataFiles().at("test-2.data");
             return files;
         }},
        {"PurgeRemovesTheCopiesItMadeAndThePar2Files",
         [](const fs::path& at, Files& files) {
             put(at, files, "test-1.data.1", bytesOf("mine"));
             put(at, files, "test-1.data", damaged(files.at("test-1.data")));
         },
         {"r", "-p", "set.par2"}, 0,
         [](Files files) {
             files["test-1.data"] = dataFiles().at("test-1.data");
             return withoutParFiles(files);
         }},
        // A named whole copy takes its member's place; the damaged file in
        // its way is kept.
        {"ANamedWholeFileIsRenamedOverADamagedOne",
         [](const fs::path& at, Files& files) {
             put(at, files, "renamed.bin", files.at("test-1.data"));
             put(at, files, "test-1.data", damaged(files.at("test-1.data")));
         },
         {"r", "set.par2", "renamed.bin"}, 0,
         [](Files files) {
             files["test-1.data.1"] = files.at("test-1.data");
             files["test-1.data"] = files.at("renamed.bin");
             files.erase("renamed.bin");
             return files;
         }},
        {"ANamedWholeFileIsRenamedOverADamagedOneWithPurge",
         [](const fs::path& at, Files& files) {
             put(at, files, "renamed.bin", files.at("test-1.data"));
             put(at, files, "test-1.data", damaged(files.at("test-1.data")));
         },
         {"r", "-p", "set.par2", "renamed.bin"}, 0,
         [](Files files) {
             files["test-1.data"] = files.at("renamed.bin");
             files.erase("renamed.bin");
             return withoutParFiles(files);
         }},
        // A named damaged copy lends its blocks and stays.
        {"ANamedDamagedCopyStays",
         [](const fs::path& at, Files& files) {
             move(at, files, "test-1.data", "renamed.bin");
             put(at, files, "renamed.bin", damaged(files.at("renamed.bin")));
         },
         {"r", "-p", "set.par2", "renamed.bin"}, 0,
         [](Files files) {
             files["test-1.data"] = dataFiles().at("test-1.data");
             return withoutParFiles(files);
         }},
    };
    return cases;
}

class Par2FileScopeTest : public CliTest, public ::testing::WithParamInterface<ScopeCase> {
protected:
    // Makes the set in the set's folder; false when it could not.
    Files makeSet() {
        Files files = dataFiles();
        for (const auto& [name, bytes] : files) writeFileBytes(pathOf(name), bytes);
        const CliResult created = run({"c", "-q", "-r10", "-n2", "-a", "set", "test-0.data", "test-1.data",
                                       "test-2.data"});
        EXPECT_EQ(created.exitCode, 0) << describe(created);
        return filesIn(setDir());
    }

    static int runTurbo(const fs::path& at, const std::vector<std::string>& arguments) {
        std::string line = "cd '" + at.string() + "' && " + kTurbo;
        for (const std::string& argument : arguments) line += " '" + argument + "'";
        line += " > /dev/null 2>&1";
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_P(Par2FileScopeTest, LeavesExactlyTheFilesPar2Leaves) {
    const ScopeCase& scope = GetParam();
    Files before = makeSet();
    ASSERT_EQ(before.size(), 6u) << namesOf(before);
    scope.prepare(setDir(), before);
    ASSERT_EQ(filesIn(setDir()), before);
    const fs::path turboCopy = root_.path() / "turbo";
    fs::copy(setDir(), turboCopy, fs::copy_options::recursive);

    const CliResult ours = run(scope.arguments);
    EXPECT_EQ(ours.exitCode, scope.exitCode) << describe(ours);
    const Files expected = scope.after(before);
    const Files left = filesIn(setDir());
    EXPECT_EQ(left, expected) << "left: " << namesOf(left) << "\nexpected: " << namesOf(expected);

    if (::access(kTurbo, X_OK) != 0) return;
    EXPECT_EQ(runTurbo(turboCopy, scope.arguments), scope.exitCode);
    const Files theirs = filesIn(turboCopy);
    EXPECT_EQ(theirs, expected) << "par2-turbo left: " << namesOf(theirs);
}

INSTANTIATE_TEST_SUITE_P(Cases, Par2FileScopeTest, ::testing::ValuesIn(scopeCases()),
                         [](const ::testing::TestParamInfo<ScopeCase>& param) { return param.param.name; });

// The rebuilt files and the copies of the damaged ones appear together or
// not at all: when one damaged file cannot be kept (every numbered name
// taken), no file is replaced and no copy is left.
TEST_F(Par2FileScopeTest, NoCopyAndNoRebuiltFileWhenOneCannotBeKept) {
    Files before = makeSet();
    put(setDir(), before, "test-1.data", damaged(before.at("test-1.data")));
    put(setDir(), before, "test-2.data", damaged(before.at("test-2.data")));
    put(setDir(), before, "test-2.data.1", bytesOf("1"));
    for (int n = 2; n <= 1000; ++n) put(setDir(), before, "test-2.data." + std::to_string(n), {});

    const CliResult repaired = run({"r", "set.par2"});
    EXPECT_NE(repaired.exitCode, 0) << describe(repaired);
    EXPECT_EQ(filesIn(setDir()), before);
    EXPECT_TRUE(leftoverNames().empty());
}

// A PAR 1 set under r: the copy beside it stays, the missing file is
// rebuilt from a volume, the damaged one kept as NAME.1.
TEST_F(Par2FileScopeTest, APar1SetKeepsToItsOwnFilesToo) {
    Files before = dataFiles();
    for (const auto& [name, bytes] : before) writeFileBytes(pathOf(name), bytes);
    const CliResult created = run({"create", "--par1", "-q", "-n", "2", "-a", "set.par", "test-0.data",
                                   "test-1.data", "test-2.data"});
    ASSERT_EQ(created.exitCode, 0) << describe(created);
    before = filesIn(setDir());
    move(setDir(), before, "test-1.data", "test-1.data.orig");
    put(setDir(), before, "test-0.data", damaged(before.at("test-0.data")));
    const fs::path turboCopy = root_.path() / "turbo";
    fs::copy(setDir(), turboCopy, fs::copy_options::recursive);

    const CliResult repaired = run({"r", "set.par"});
    EXPECT_EQ(repaired.exitCode, 0) << describe(repaired);
    Files expected = before;
    expected["test-0.data.1"] = before.at("test-0.data");
    expected["test-0.data"] = dataFiles().at("test-0.data");
    expected["test-1.data"] = dataFiles().at("test-1.data");
    EXPECT_EQ(filesIn(setDir()), expected) << namesOf(filesIn(setDir()));
    if (::access(kTurbo, X_OK) != 0) return;
    EXPECT_EQ(runTurbo(turboCopy, {"r", "set.par"}), 0);
    EXPECT_EQ(filesIn(turboCopy), expected) << "par2-turbo left: " << namesOf(filesIn(turboCopy));
}

} // namespace
} // namespace vorlan::testing
