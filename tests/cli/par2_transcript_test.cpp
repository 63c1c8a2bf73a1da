// SPDX-License-Identifier: MIT
// vorlan-cli's v and r against par2-turbo's, run as a black box on copies of
// one set: the same lines in the same sections (a section ends at a blank
// line; within one the order may follow the order files finish in), the
// same progress steps, exit codes and files left behind.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "cli/cli_process.h"
#include "support/par_fixture.h"
#include "support/temp_directory.h"

namespace vorlan::testing {
namespace {

namespace fs = std::filesystem;

const char* const kTurbo = "/work/shared/peers/par2-turbo";

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::set<std::string> files;
};

// What is compared of standard output: each section's lines as a sorted
// list, and the steps that showed progress ("Scanning" for "Scanning: 4.2%").
struct Transcript {
    std::vector<std::vector<std::string>> sections{{}};
    std::set<std::string> progressSteps;
};

// par2-turbo's -v names the methods it picked for this processor; a
// section of those alone is left out whole.
Transcript transcriptOf(const std::string& out) {
    static const std::regex progress(R"(^([A-Za-z ]+): \d+\.\d%$)");
    static const std::regex ownMethod(
        R"(^(Data hash method|MD5/CRC32 method|Construction accel|Inversion method|Multiply method): .*)");
    Transcript transcript;
    bool methodsOnly = false;  // the section so far holds par2-turbo's methods only
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Pieces ended by '\r' are progress, drawn over by what follows.
        std::vector<std::string> pieces;
        std::size_t start = 0;
        for (std::size_t cr = line.find('\r'); cr != std::string::npos; cr = line.find('\r', start)) {
            pieces.push_back(line.substr(start, cr - start));
            start = cr + 1;
        }
        const std::string last = line.substr(start);
        std::smatch match;
        for (const std::string& piece : pieces) {
            if (std::regex_match(piece, match, progress)) {
                transcript.progressSteps.insert(match[1]);
            } else if (piece.find_first_not_of(' ') != std::string::npos) {
                transcript.sections.back().push_back(piece);
            }
        }
        if (std::regex_match(last, match, progress)) {
            transcript.progressSteps.insert(match[1]);
        } else if (std::regex_match(last, ownMethod)) {
            methodsOnly = transcript.sections.back().empty();
        } else if (last.empty()) {
            if (!methodsOnly) transcript.sections.emplace_back();
            methodsOnly = false;
        } else {
            transcript.sections.back().push_back(last);
            methodsOnly = false;
        }
    }
    for (auto& section : transcript.sections) std::sort(section.begin(), section.end());
    return transcript;
}

std::string shown(const std::vector<std::vector<std::string>>& sections) {
    std::string text;
    for (const auto& section : sections) {
        text += "[";
        for (const std::string& line : section) text += "\n  " + line;
        text += "]\n";
    }
    return text;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `program` in `directory`, its settings under `logs`, its output in
// files there.
Outcome runIn(const fs::path& directory, const std::string& program,
              const std::vector<std::string>& arguments, const fs::path& logs) {
    std::string command = "cd '" + directory.string() + "' && XDG_CONFIG_HOME='" + logs.string() +
                          "' '" + program + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " > '" + (logs / "out").string() + "' 2> '" + (logs / "err").string() + "' < /dev/null";
    const int status = std::system(command.c_str());
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = readText(logs / "out");
    outcome.err = readText(logs / "err");
    for (const auto& entry : fs::directory_iterator(directory)) {
        outcome.files.insert(entry.path().filename().string());
    }
    return outcome;
}

void corrupt(const fs::path& path, std::uint64_t offset) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write("xyz", 3);
}

struct Scenario {
    const char* name;
    std::function<void(const fs::path&)> apply;
    std::vector<std::string> named;  // files given after the PAR file
};

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"intact", [](const fs::path&) {}, {}},
        {"missing", [](const fs::path& d) { fs::remove(d / "test-1.data"); }, {}},
        {"damaged", [](const fs::path& d) { corrupt(d / "test-1.data", 5000); }, {}},
        {"misnamed", [](const fs::path& d) { fs::rename(d / "test-1.data", d / "renamed.bin"); },
         {"renamed.bin"}},
        {"misdamaged",
         [](const fs::path& d) {
             fs::rename(d / "test-1.data", d / "renamed.bin");
             corrupt(d / "renamed.bin", 5000);
         },
         {"renamed.bin"}},
        {"toofew",
         [](const fs::path& d) {
             fs::remove(d / "test-1.data");
             fs::remove(d / "test-2.data");
         },
         {}},
        {"brokenindex",
         [](const fs::path& d) {
             std::fstream file(d / "set.par2", std::ios::in | std::ios::out | std::ios::binary);
             file.write("garbage!garbage!", 16);
             file.close();
             for (const auto& entry : fs::directory_iterator(d)) {
                 if (entry.path().filename().string().starts_with("set.vol")) fs::remove(entry.path());
             }
         },
         {}},
    };
    return all;
}

class Par2TranscriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(kTurbo, X_OK) != 0) GTEST_SKIP() << "par2-turbo is not at " << kTurbo;
        fs::create_directories(root_.path() / "made");
        fs::create_directories(root_.path() / "logs");
        // Three files of 659, 482 and 837 blocks of 208 bytes.
        for (int i = 0; i < 3; ++i) {
            writeFileBytes(root_.path() / "made" / ("test-" + std::to_string(i) + ".data"),
                           patternBytes(static_cast<std::size_t>(100000 + i * 37000), static_cast<unsigned>(i + 7)));
        }
        const Outcome made = runIn(root_.path() / "made", kTurbo,
                                   {"c", "-q", "-q", "-r10", "-n2", "set", "test-0.data", "test-1.data",
                                    "test-2.data"},
                                   root_.path() / "logs");
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }

    // The scenario applied to a fresh copy of the set, for one program.
    fs::path copyFor(const Scenario& scenario, const std::string& who) const {
        const fs::path directory = root_.path() / (std::string(scenario.name) + "-" + who);
        fs::remove_all(directory);
        fs::copy(root_.path() / "made", directory);
        scenario.apply(directory);
        return directory;
    }

    // Both programs on copies of the scenario; every difference is a failure.
    void compare(const Scenario& scenario, const std::vector<std::string>& verbAndOptions) {
        std::vector<std::string> arguments = verbAndOptions;
        // par2-turbo reads a PAR file named without a directory twice and
        // says so ("Loading" it again, "No new packets found"); we read it once.
        arguments.push_back("./set.par2");
        arguments.insert(arguments.end(), scenario.named.begin(), scenario.named.end());
        std::string label = scenario.name;
        for (const std::string& argument : verbAndOptions) label += " " + argument;
        SCOPED_TRACE(label);
        compareRuns(copyFor(scenario, "ours"), copyFor(scenario, "theirs"), arguments);
    }

    // `volumeNames`: the recovery files' names must match too, not only their count.
    void compareRuns(const fs::path& ourCopy, const fs::path& theirCopy,
                     const std::vector<std::string>& arguments, bool volumeNames = true) {
        const Outcome ours = runIn(ourCopy, vorlanCliBinary(), arguments, root_.path() / "logs");
        const Outcome theirs = runIn(theirCopy, kTurbo, arguments, root_.path() / "logs");

        EXPECT_EQ(ours.exitCode, theirs.exitCode) << ours.err;
        EXPECT_EQ(ours.err, theirs.err);
        const Transcript ourLines = transcriptOf(ours.out);
        const Transcript theirLines = transcriptOf(theirs.out);
        EXPECT_EQ(shown(ourLines.sections), shown(theirLines.sections));
        // A solve of a few blocks ends before it could tell its progress.
        for (const char* step : {"Loading", "Scanning", "Repairing"}) {
            EXPECT_EQ(ourLines.progressSteps.count(step), theirLines.progressSteps.count(step)) << step;
        }
        // Without their names, the recovery files count as one kind each.
        const auto named = [volumeNames](const std::set<std::string>& files) {
            std::multiset<std::string> kept;
            for (const std::string& name : files) {
                kept.insert(!volumeNames && name.starts_with("set.vol") ? "set.volA+B.par2" : name);
            }
            return kept;
        };
        const std::multiset<std::string> ourFiles = named(ours.files);
        const std::multiset<std::string> theirFiles = named(theirs.files);
        EXPECT_EQ(ourFiles, theirFiles);
    }

    TempDirectory root_;
};

TEST_F(Par2TranscriptTest, VerifyAndRepairTellWhatPar2TurboTells) {
    for (const Scenario& scenario : scenarios()) {
        for (const char* verb : {"v", "r"}) compare(scenario, {verb});
    }
}

TEST_F(Par2TranscriptTest, QuietLevelsKeepWhatPar2TurboKeeps) {
    for (const Scenario& scenario : scenarios()) {
        const std::string name = scenario.name;
        if (name != "damaged" && name != "misnamed" && name != "toofew" && name != "brokenindex") continue;
        for (const char* verb : {"v", "r"}) {
            compare(scenario, {verb, "-q"});
            compare(scenario, {verb, "-qq"});
        }
    }
}

// -v adds where no block was found in a damaged file.
TEST_F(Par2TranscriptTest, VerboseAddsWhatPar2TurboAdds) {
    for (const Scenario& scenario : scenarios()) {
        const std::string name = scenario.name;
        if (name == "damaged") compare(scenario, {"r", "-v"});
        if (name == "misdamaged" || name == "intact") compare(scenario, {"v", "-v"});
    }
}

TEST_F(Par2TranscriptTest, CreateTellsWhatPar2TurboTells) {
    for (const std::vector<std::string>& level : {std::vector<std::string>{}, std::vector<std::string>{"-q"}}) {
        SCOPED_TRACE(level.empty() ? "default" : level.front());
        std::vector<fs::path> copies;
        for (const char* who : {"ours", "theirs"}) {
            const fs::path directory = root_.path() / (std::string("create-") + who);
            fs::remove_all(directory);
            fs::create_directories(directory);
            for (const auto& entry : fs::directory_iterator(root_.path() / "made")) {
                if (entry.path().extension() != ".par2") fs::copy(entry.path(), directory);
            }
            copies.push_back(directory);
        }
        std::vector<std::string> arguments{"c"};
        arguments.insert(arguments.end(), level.begin(), level.end());
        for (const char* argument : {"-r10", "-n2", "set", "test-0.data", "test-1.data", "test-2.data"}) {
            arguments.emplace_back(argument);
        }
        // How -n shares the recovery blocks among the files differs (ours
        // doubles their sizes, as Debian's par2 does); their count does not.
        compareRuns(copies[0], copies[1], arguments, false);
    }
}

} // namespace
} // namespace vorlan::testing
