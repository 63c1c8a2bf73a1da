// SPDX-License-Identifier: MIT
// create --par2 beside the installed par2 tool (run as a black box): the
// same request, typed to each, gives the same blocks, the same file names
// and the same packets but the creator's, and the tool verifies our set.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "cli/cli_fixture.h"
#include "par2/packet.h"
#include "par2/par2_format.h"

namespace vorlan::testing {
namespace {

namespace fs = std::filesystem;

// Checks sets made by the command line program against those of an installed reference tool,
// packet by packet. One fixture writes the same input tree into two directories, runs each program
// in its own, then splits the files both produce into packets and compares them in order. Those
// comparisons are skipped where the tool cannot be executed. The remaining tests need only
// vorlan-cli: they cover requests it must refuse and runs stopped by a signal, and both compare
// the directory listing to show that nothing was added.
const char* const kPar2 = "/usr/bin/par2";

// The packets of a file, whole, in order.
std::vector<Bytes> packetsOf(const fs::path& path) {
    // Walks the file by the length each header declares, so packets must follow one another
    // without gaps. An empty file gives an empty list and no failure.
    const Bytes bytes = readFileBytes(path);
    std::vector<Bytes> packets;
    std::size_t at = 0;
    while (at < bytes.size()) {
        PacketHeader header;
        // The order of the tests matters: the remaining size is checked before the header is
        // parsed, and the declared length is used only after parsing succeeded. Comparing with the
        // bytes that remain, instead of adding to the offset, cannot overflow on a huge length.
        if (bytes.size() - at < par2_format::kHeaderSize || !readPacketHeader(bytes.data() + at, header) ||
            header.length > bytes.size() - at) {
            // A non-fatal failure: the test is marked failed, and the packets found so far are
            // still returned to the caller.
            ADD_FAILURE() << "no packet at " << at << " of " << path;
            break;
        }
        packets.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + header.length));
        at += header.length;
    }
    return packets;
}

// Looks only at the type field and does no length check, so the packet must reach past that field.
bool isCreator(const Bytes& packet) {
    return std::equal(par2_format::kCreatorType.begin(), par2_format::kCreatorType.end(),
                      packet.begin() + par2_format::kTypeOffset);
}

std::vector<std::string> par2Names(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.path().extension() == ".par2") names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order; sorting lets the two listings be compared
    // directly.
    std::sort(names.begin(), names.end());
    return names;
}

// In the first list BASE is replaced only where it is a whole argument; in the command string its
// first occurrence is replaced, even inside a word such as -BBASE. The string must contain it,
// because replacing at a position that was not found throws.
struct SameRequest {
    const char* what;
    std::vector<std::string> ours;  // after "create --par2 -q"
    std::string theirs;             // after "par2 c -q"; BASE stands for the base directory
    std::string output;             // where both sets are written, below the base
};

// GoogleTest finds this by argument-dependent lookup and shows the description when it prints the
// parameter.
void PrintTo(const SameRequest& request, std::ostream* out) { *out << request.what; }

class CreatePar2Test : public CliTest, public ::testing::WithParamInterface<SameRequest> {
protected:
    void SetUp() override {
        // Skipping during set-up keeps the test body from running at all.
        if (::access(kPar2, X_OK) != 0) GTEST_SKIP() << "par2 is not installed";
    }

    fs::path theirDir() const { return root_.path() / "theirs"; }

    void writeBoth() const {
        const std::vector<SampleFile> files = {
            {"one.rar", patternBytes(310000, 1)}, {"two.rar", patternBytes(65536, 2)},
            {"three.rar", patternBytes(70001, 3)}, {"empty", {}},
            {"sub/a.bin", patternBytes(3001, 4)}, {"sub/deep/b.bin", patternBytes(20000, 5)}};
        for (const fs::path& directory : {setDir(), theirDir()}) {
            for (const SampleFile& file : files) {
                // Also creates the tool's directory itself, as the parent of the first file.
                fs::create_directories((directory / file.name).parent_path());
                writeFileBytes(directory / file.name, file.content);
            }
            // Both sides get this directory up front, for the request that writes its set there.
            fs::create_directories(directory / "out");
        }
    }

    int par2(const std::string& arguments) const {
        // The change of directory makes relative names resolve as they do for our run. The paths
        // are quoted but the arguments are not, so the shell splits them at spaces. Each call
        // overwrites the log.
        const std::string line = "cd '" + theirDir().string() + "' && " + kPar2 + " " + arguments + " > '" +
                                 (root_.path() / "logs" / "tool.log").string() + "' 2>&1";
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string toolLog() const {
        const Bytes bytes = readFileBytes(root_.path() / "logs" / "tool.log");
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_P(CreatePar2Test, TheSameRequestGivesTheToolsPackets) {
    const SameRequest& request = GetParam();
    writeBoth();
    std::vector<std::string> arguments = {"create", "-q"};
    for (const std::string& argument : request.ours) {
        arguments.push_back(argument == "BASE" ? setDir().string() : argument);
    }
    const CliResult result = run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string theirs = request.theirs;
    theirs.replace(theirs.find("BASE"), 4, theirDir().string());
    ASSERT_EQ(par2("c -q " + theirs), 0) << toolLog();

    const fs::path ourOutput = setDir() / request.output;
    const fs::path theirOutput = theirDir() / request.output;
    const std::vector<std::string> names = par2Names(theirOutput);
    // Without this, two empty listings would match and the loop below would compare nothing.
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(par2Names(ourOutput), names);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::vector<Bytes> expected = packetsOf(theirOutput / name);
        const std::vector<Bytes> actual = packetsOf(ourOutput / name);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t p = 0; p < expected.size(); ++p) {
            // Creator packets may differ in content, but must stand at the same positions in both
            // files.
            ASSERT_EQ(isCreator(actual[p]), isCreator(expected[p])) << "packet " << p;
            if (isCreator(expected[p])) {
                const std::string text(actual[p].begin() + 64, actual[p].end());
                EXPECT_NE(text.find("Vorlan"), std::string::npos) << text;
            } else {
                // Comparing inside a boolean assertion reports the packet number on failure, not
                // the bytes.
                ASSERT_TRUE(actual[p] == expected[p]) << "packet " << p;
            }
        }
    }
    EXPECT_TRUE(leftoverNames().empty());
}

// Each row states one request in both syntaxes. For the row using -B, ours passes -o out and -a
// set where the tool takes out/set.par2, and the last field, out, tells the test where to look for
// both sets.
INSTANTIATE_TEST_SUITE_P(
    Requests, CreatePar2Test,
    ::testing::Values(
        SameRequest{"default blocks, 10 percent", {"-r", "10", "-a", "set", "one.rar", "two.rar", "three.rar"},
                    "-r10 BASE/set.par2 one.rar two.rar three.rar", "."},
        SameRequest{"an empty file is left out", {"-c", "4", "-a", "set", "two.rar", "empty", "three.rar"},
                    "-c4 BASE/set.par2 two.rar empty three.rar", "."},
        SameRequest{"names relative to -B, written elsewhere",
                    {"-c", "3", "-s", "512", "-B", "BASE", "-o", "out", "-a", "set", "sub/a.bin", "sub/deep/b.bin"},
                    "-c3 -s512 -BBASE out/set.par2 sub/a.bin sub/deep/b.bin", "out"},
        SameRequest{"a directory with -R", {"-c", "2", "-s", "1024", "-R", "-a", "set", "sub"},
                    "-c2 -s1024 -R BASE/set.par2 sub", "."},
        SameRequest{"block count, uniform files, first exponent",
                    {"-b", "100", "-c", "10", "-n", "3", "-u", "-f", "7", "-a", "set", "one.rar", "two.rar"},
                    "-b100 -c10 -n3 -u -f7 BASE/set.par2 one.rar two.rar", "."},
        SameRequest{"one computing thread, one file hashed at once",
                    {"-t", "1", "-T", "1", "-r", "30", "-a", "set", "one.rar", "two.rar", "three.rar"},
                    "-t1 -T1 -r30 BASE/set.par2 one.rar two.rar three.rar", "."},
        SameRequest{"limited sizes", {"-r", "30", "-l", "-b", "300", "-a", "set", "one.rar", "three.rar"},
                    "-r30 -l -b300 BASE/set.par2 one.rar three.rar", "."}));

// Separate from the fixture above so that these tests run even where the tool is absent.
class CreatePar2Use : public CliTest {};

TEST_F(CreatePar2Use, RefusedRequestsWriteNothing) {
    writeSample({{"a.bin", patternBytes(140000, 1)}});
    fs::create_directories(pathOf("dir"));
    struct Refusal {
        std::vector<std::string> arguments;
        int exitCode;
        const char* says;
    };
    // Worked case: 140000 bytes in blocks of 4 make 35000 blocks, above the 32768 named in the
    // message, and this row alone expects exit code 6. Five recovery files for three blocks are
    // likewise too many.
    const std::vector<Refusal> refusals = {
        {{"create", "--par1", "-c", "3", "a.bin"}, 3, "leave out --par1"},
        {{"create", "-c", "3", "-r", "5", "a.bin"}, 3, "-c and -r"},
        {{"create", "-s", "6", "a.bin"}, 3, "multiple of 4"},
        {{"create", "-s", "4", "-b", "9", "a.bin"}, 3, "-s and -b"},
        {{"create", "-n", "2", "-l", "a.bin"}, 3, "-n and -l"},
        // par2's words for a set with no file to protect.
        {{"create", "dir"}, 3, "You must specify a list of files when creating."},
        {{"create", "-s", "4", "a.bin"}, 6, "32768"},
        {{"create", "-c", "3", "-n", "5", "a.bin"}, 3, "Too many recovery files specified."},
        {{"create", "-B", "dir", "a.bin"}, 3, "You must specify a list of files when creating."},
    };
    for (const Refusal& refusal : refusals) {
        const CliResult result = run(refusal.arguments);
        EXPECT_EQ(result.exitCode, refusal.exitCode) << refusal.says;
        EXPECT_NE(result.err.find(refusal.says), std::string::npos) << result.err;
    }
    // Checked once after all the rows, so a file left by any of them shows up here.
    EXPECT_EQ(directoryNames(), (std::set<std::string>{"a.bin", "dir"}));
}

// Ctrl-C and SIGTERM while the set is being computed: cancelled with 128 +
// the signal, no PAR file and no temporary left, the data untouched.
TEST_F(CreatePar2Use, StopSignalsLeaveNoParFile) {
    // Four files of 24 MiB with 30 percent recovery give the run enough work for a signal to
    // arrive before it ends.
    std::vector<SampleFile> big;
    std::vector<std::string> arguments = {"create", "-q", "-r", "30", "-a", "big"};
    for (std::uint32_t i = 0; i < 4; ++i) {
        big.push_back({"big" + std::to_string(i) + ".bin", patternBytes(24u << 20, 20 + i)});
        arguments.push_back(big.back().name);
    }
    writeSample(big);
    const std::set<std::string> before = directoryNames();
    for (const auto& [signal, exitCode] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        std::unique_ptr<CliProcess> process = start(arguments);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Waits for the first temporary as the sign that writing has begun. A signal sent before
        // the program handles it would end the process by default action, and the exit code would
        // then be -1.
        while (leftoverNames().empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // If this fails, leaving the scope destroys the process object, which kills and reaps the
        // child.
        ASSERT_FALSE(leftoverNames().empty()) << "the run never started writing";
        process->sendSignal(signal);
        const CliResult result = process->wait();
        EXPECT_EQ(result.exitCode, exitCode) << result.err;
        // The second round depends on this too: a temporary left by the first would end its wait
        // loop at once.
        EXPECT_EQ(directoryNames(), before) << "signal " << signal;
    }
    expectContents(big);
}

} // namespace
} // namespace vorlan::testing
