// SPDX-License-Identifier: MIT
// The built vorlan-cli where it must say exactly what happened: sets loaded
// from a lone copy, reports that cannot be written, hostile names, signals
// and the questions of create.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <random>

#include "cli/cli_fixture.h"

namespace vorlan::testing {
namespace {

using namespace std::chrono_literals;

class CliIntegrityTest : public CliTest {
protected:
    static std::string readFileText(const std::filesystem::path& path) {
        if (!std::filesystem::exists(path)) return {};
        const Bytes bytes = readFileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }
    static std::vector<SampleFile> sample() {
        return {{"a.rar", patternBytes(100000, 1)},
                {"b.rar", patternBytes(120000, 2)},
                {"c.rar", patternBytes(90001, 3)}};
    }
    void createSample(std::uint32_t volumes) {
        writeSample(sample());
        const CliResult created =
            run({"create", "--par1", "-q", "-n", std::to_string(volumes), "a.rar", "b.rar", "c.rar"});
        ASSERT_EQ(created.exitCode, 0) << describe(created);
    }
};

// A PAR file whose name takes no part in discovery (a backup copy) still
// loads: its set is checked as the window would check it.
TEST_F(CliIntegrityTest, ACopyWithoutVolumesBesideItLoads) {
    createSample(1);
    std::filesystem::copy_file(pathOf("a.par"), pathOf("copy.par.bak"));
    std::filesystem::remove(pathOf("a.par"));
    std::filesystem::remove(pathOf("a.p01"));

    const CliResult checked = run({"check", "--json", "copy.par.bak"});
    EXPECT_EQ(checked.exitCode, 0) << describe(checked);
    const JsonValue document = parseJson(checked);
    EXPECT_EQ(document["result"].text, "ok");
    EXPECT_EQ(document["dataFiles"].items.size(), 3u);
    EXPECT_TRUE(document["parityFiles"].items.empty());

    std::filesystem::remove(pathOf("b.rar"));
    const CliResult damaged = run({"check", "copy.par.bak"});
    EXPECT_EQ(damaged.exitCode, 2) << describe(damaged);
    EXPECT_NE(damaged.out.find("Missing   b.rar"), std::string::npos) << damaged.out;
    const CliResult info = run({"info", "copy.par.bak"});
    EXPECT_EQ(info.exitCode, 0) << describe(info);
}

struct UnwritableReportCase {
    std::vector<std::string> arguments;
    StandardOutput output;
    std::string reason;
};

// The report is the result of the run: when it cannot be written the run
// failed, whatever the set's state.
TEST_F(CliIntegrityTest, AReportThatCannotBeWrittenIsAFailure) {
    createSample(1);
    const std::vector<UnwritableReportCase> cases = {
        {{"check", "--json", "a.par"}, StandardOutput::DeviceFull, "No space left on device"},
        {{"check", "a.par"}, StandardOutput::DeviceFull, "No space left on device"},
        {{"info", "--json", "a.par"}, StandardOutput::Closed, "Bad file descriptor"},
        {{"repair", "a.par"}, StandardOutput::Closed, "Bad file descriptor"},
    };
    for (const UnwritableReportCase& c : cases) {
        const CliResult result = run(c.arguments, c.output);
        const std::string what = ::testing::PrintToString(c.arguments) + "\n" + describe(result);
        EXPECT_EQ(result.exitCode, 6) << what;
        EXPECT_NE(result.err.find("vorlan-cli: cannot write the report to standard output: " +
                                  c.reason),
                  std::string::npos)
            << what;
    }
    // -qq writes no report: nothing can fail to be written; -q writes the verdict.
    EXPECT_EQ(run({"check", "-qq", "a.par"}, StandardOutput::DeviceFull).exitCode, 0);
    EXPECT_EQ(run({"check", "-q", "a.par"}, StandardOutput::DeviceFull).exitCode, 6);
}

// Three of four files missing and volumes 1, 2 and 4 left: enough by
// count, but that choice is singular. Check must not promise a repair that
// repair then refuses.
TEST_F(CliIntegrityTest, CheckAndRepairAgreeOnASingularChoiceOfVolumes) {
    std::vector<SampleFile> files = sample();
    files.push_back({"d.rar", patternBytes(70000, 4)});
    writeSample(files);
    ASSERT_EQ(run({"create", "--par1", "-q", "-n", "4", "a.rar", "b.rar", "c.rar", "d.rar"}).exitCode, 0);
    for (const char* name : {"a.rar", "b.rar", "c.rar"}) std::filesystem::remove(pathOf(name));
    flipByte(pathOf("a.p03"), 50000);

    const CliResult checked = run({"check", "--json", "a.par"});
    EXPECT_EQ(checked.exitCode, 2) << describe(checked);
    EXPECT_EQ(parseJson(checked)["result"].text, "unrepairable");
    const CliResult repaired = run({"repair", "a.par"});
    EXPECT_EQ(repaired.exitCode, 2) << describe(repaired);

    // With volume 3 back the same damage is repairable, and repaired.
    flipByte(pathOf("a.p03"), 50000);
    EXPECT_EQ(run({"check", "-q", "a.par"}).exitCode, 1);
    EXPECT_EQ(run({"repair", "-q", "a.par"}).exitCode, 0);
    expectContents(files);
}

// The monitor on a set that was never checked: an intact one ends complete;
// one missing file is offered for repair only once the others were read,
// and --repair then rebuilds it.
TEST_F(CliIntegrityTest, MonitorEndsOnFilesItHasRead) {
    std::vector<SampleFile> files = sample();
    files.push_back({"d.rar", patternBytes(70000, 4)});
    writeSample(files);
    ASSERT_EQ(run({"create", "--par1", "-q", "-n", "2", "a.rar", "b.rar", "c.rar", "d.rar"}).exitCode, 0);

    const CliResult complete = run({"monitor", "--repair", "a.par"});
    EXPECT_EQ(complete.exitCode, 0) << describe(complete);
    EXPECT_EQ(complete.err.find("[y/N]"), std::string::npos) << complete.err;
    EXPECT_TRUE(complete.out.ends_with("\nComplete: all 4 data files are valid.\n")) << complete.out;

    std::filesystem::remove(pathOf("d.rar"));
    const CliResult repaired = run({"monitor", "--repair", "--json", "a.par"});
    EXPECT_EQ(repaired.exitCode, 0) << describe(repaired);
    EXPECT_EQ(parseJson(repaired)["result"].text, "ok");
    expectContents(files);
}

// The create dialog's questions are asked, and answered No without a
// terminal: nothing is written then. The window's warning about data files
// outside the set's directory is given too, with what to do about it.
TEST_F(CliIntegrityTest, CreateAsksItsQuestionsAndWarnsAboutDataFilesElsewhere) {
    writeSample(sample());
    writeFileBytes(pathOf("empty.rar"), {});
    writeFileBytes(pathOf("tiny.rar"), patternBytes(900, 9));
    const std::set<std::string> before = directoryNames();
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{"a.rar", "empty.rar"}, std::vector<std::string>{"a.rar", "tiny.rar"}}) {
        std::vector<std::string> arguments = {"create", "--par1", "-n", "1"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        const CliResult refused = run(arguments);
        EXPECT_EQ(refused.exitCode, 6) << describe(refused);
        EXPECT_NE(refused.err.find("Would you like to continue anyway?"), std::string::npos);
        EXPECT_NE(refused.err.find("[y/N] n (standard input is not a terminal"), std::string::npos)
            << refused.err;
        EXPECT_EQ(directoryNames(), before);

        arguments.push_back("--yes");
        const CliResult accepted = run(arguments);
        EXPECT_EQ(accepted.exitCode, 0) << describe(accepted);
        EXPECT_NE(accepted.err.find("[y/N] y (--yes)"), std::string::npos) << accepted.err;
        std::filesystem::remove(pathOf("a.par"));
        std::filesystem::remove(pathOf("a.p01"));
    }

    std::filesystem::create_directories(pathOf("out"));
    const CliResult elsewhere = run({"create", "--par1", "--json", "-n", "1", "-o", "out", "a.rar", "b.rar"});
    EXPECT_EQ(elsewhere.exitCode, 0) << describe(elsewhere);
    const std::vector<std::string> messages = messagesOf(parseJson(elsewhere));
    ASSERT_EQ(messages.size(), 1u) << describe(elsewhere);
    EXPECT_EQ(messages[0], "Not all of the data files are in the output directory\n  " +
                               pathOf("out").string() +
                               "\nso the new set cannot be checked or repaired where it stands. "
                               "Copy or move\nthe data files into that directory, beside a.par, "
                               "before checking it.");
    EXPECT_NE(elsewhere.err.find("Copy or move"), std::string::npos);
    // Beside the set: no warning.
    const CliResult beside = run({"create", "--par1", "--json", "-n", "1", "a.rar", "b.rar"});
    EXPECT_TRUE(messagesOf(parseJson(beside)).empty()) << describe(beside);
}

// Names that would act on a terminal reach it escaped, in the file lines,
// the rename confirmation and the messages; JSON keeps them exact.
TEST_F(CliIntegrityTest, HostileNamesAreShownEscaped) {
    const std::string title = "\x1b]0;owned\x07.rar";
    const std::string forged = "x.rar\n  Valid     forged.rar";
    const std::vector<SampleFile> files = {{title, patternBytes(30000, 7)},
                                           {forged, patternBytes(30000, 8)}};
    writeSample(files);
    ASSERT_EQ(run({"create", "--par1", "-q", "-n", "1", "-a", "set", title, forged}).exitCode, 0);
    const auto expectNoControls = [](const std::string& text) {
        for (const char c : {'\x1b', '\x07', '\r'}) {
            EXPECT_EQ(text.find(c), std::string::npos) << ::testing::PrintToString(text);
        }
        EXPECT_EQ(text.find("\n  Valid     forged.rar"), std::string::npos) << text;
    };

    const CliResult checked = run({"check", "set.par"});
    EXPECT_EQ(checked.exitCode, 0) << describe(checked);
    expectNoControls(checked.out);
    EXPECT_NE(checked.out.find("Valid     \\x1b]0;owned\\x07.rar -- ["), std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("Valid     x.rar\\x0a  Valid     forged.rar -- ["),
              std::string::npos)
        << checked.out;
    const JsonValue document = parseJson(run({"check", "--json", "set.par"}));
    EXPECT_EQ(document["dataFiles"].items.at(0)["name"].text, title);

    // Swapped contents: Fix names lists both names, escaped.
    std::filesystem::rename(pathOf(title), pathOf("swap"));
    std::filesystem::rename(pathOf(forged), pathOf(title));
    std::filesystem::rename(pathOf("swap"), pathOf(forged));
    const CliResult fixing = run({"fix-names", "set.par"});
    expectNoControls(fixing.out);
    expectNoControls(fixing.err);
    EXPECT_NE(fixing.err.find("  \\x1b]0;owned\\x07.rar  ->  x.rar\\x0a  Valid     forged.rar\n"),
              std::string::npos)
        << fixing.err;
    EXPECT_NE(fixing.out.find("Misnamed  \\x1b]0;owned\\x07.rar -- ["), std::string::npos)
        << fixing.out;
}

// The window's settings are the window's: a terminal run reads them and
// writes only the archive state memory, and that only with --remember.
TEST_F(CliIntegrityTest, TheWindowsSettingsAreLeftAlone) {
    createSample(1);
    const std::filesystem::path store = root_.path() / "config" / "Hollowmere" / "Vorlan.ini";
    for (const char* command : {"check", "repair", "info", "fix-names"}) {
        EXPECT_EQ(run({command, "-q", "a.par"}).exitCode, 0) << command;
    }
    EXPECT_FALSE(std::filesystem::exists(store) &&
                 readFileText(store).find("lastDirectory") != std::string::npos)
        << readFileText(store);
    EXPECT_EQ(run({"check", "-q", "--remember", "a.par"}).exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(store));
    const std::string written = readFileText(store);
    EXPECT_NE(written.find("[Archive States]"), std::string::npos) << written;
    EXPECT_EQ(written.find("lastDirectory"), std::string::npos) << written;
}

struct StopSignalCase {
    int signal;
    int exitCode;
};
const std::vector<StopSignalCase> kStopSignals = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};

// Waits until the run has begun writing its temporaries, then sends
// `signal`; the run's result.
CliResult stopWhileWriting(std::unique_ptr<CliProcess> process, int signal,
                           const std::function<bool()>& writing) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!writing() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(writing()) << "the run never started writing";
    process->sendSignal(signal);
    return process->wait();
}

// SIGTERM (a shutdown, kill) and SIGHUP (the terminal went away) stop a
// run the way Ctrl-C does: cancelled, temporaries gone, 128 + the signal.
TEST_F(CliIntegrityTest, StopSignalsCancelCreateAndRepairCleanly) {
    std::vector<std::string> arguments = {"create", "--par1", "--json", "-n", "2"};
    std::vector<SampleFile> big;
    for (std::uint32_t i = 0; i < 4; ++i) {
        big.push_back({"big" + std::to_string(i) + ".bin", patternBytes(24u << 20, 20 + i)});
        arguments.push_back(big.back().name);
    }
    writeSample(big);
    const std::set<std::string> before = directoryNames();
    const auto writing = [this] { return !leftoverNames().empty(); };
    for (const StopSignalCase& c : kStopSignals) {
        const CliResult result = stopWhileWriting(start(arguments), c.signal, writing);
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        EXPECT_EQ(directoryNames(), before) << "signal " << c.signal;
        EXPECT_EQ(parseJson(result)["result"].text, "cancelled");
    }

    arguments[2] = "-q";
    ASSERT_EQ(run(arguments).exitCode, 0);
    std::filesystem::remove(pathOf("big2.bin"));
    const std::set<std::string> damaged = directoryNames();
    const CliResult stopped =
        stopWhileWriting(start({"repair", "big0.par"}), SIGTERM, writing);
    EXPECT_EQ(stopped.exitCode, 143) << describe(stopped);
    EXPECT_EQ(directoryNames(), damaged);
    EXPECT_EQ(run({"repair", "-q", "big0.par"}).exitCode, 0);
    expectContents(big);
}

// The same for a PAR 2.0 repair, stopped at any point of its writing: the
// rebuild answers the request between slices, so no temporary is left.
TEST_F(CliIntegrityTest, StopSignalsCancelAPar2RepairCleanly) {
    std::vector<std::string> arguments = {"create", "-q", "-r", "60", "-a", "set"};
    std::vector<SampleFile> big;
    for (std::uint32_t i = 0; i < 4; ++i) {
        big.push_back({"big" + std::to_string(i) + ".bin", patternBytes(24u << 20, 40 + i)});
        arguments.push_back(big.back().name);
    }
    writeSample(big);
    ASSERT_EQ(run(arguments).exitCode, 0);
    std::filesystem::remove(pathOf("big1.bin"));
    std::filesystem::remove(pathOf("big3.bin"));
    const std::set<std::string> damaged = directoryNames();
    const auto writing = [this] { return !leftoverNames().empty(); };
    for (const StopSignalCase& c : kStopSignals) {
        const CliResult stopped = stopWhileWriting(start({"repair", "set.par2"}), c.signal, writing);
        EXPECT_EQ(stopped.exitCode, c.exitCode) << describe(stopped);
        EXPECT_EQ(directoryNames(), damaged) << "signal " << c.signal;
    }
    EXPECT_EQ(run({"repair", "-q", "set.par2"}).exitCode, 0);
    expectContents(big);
}

// Temporaries anywhere under the set's directory.
std::vector<std::string> temporariesBelow(const std::filesystem::path& directory) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".vorlan-tmp-") != std::string::npos) found.push_back(entry.path().string());
    }
    return found;
}

// Stop signals at any moment of a PAR 2.0 repair, whatever phase it is in
// (load, check, solve, rebuild, publish): what the run made goes with it.
// The moments come from a seeded generator, printed on failure.
TEST_F(CliIntegrityTest, StopSignalsAtRandomMomentsOfAPar2RepairLeaveNoTemporary) {
    std::vector<std::string> arguments = {"create", "--par2", "-q", "-r", "60", "-a", "set"};
    std::vector<SampleFile> files;
    for (std::uint32_t i = 0; i < 4; ++i) {
        files.push_back({"part" + std::to_string(i) + ".bin", patternBytes(3u << 20, 60 + i)});
        arguments.push_back(files.back().name);
    }
    writeSample(files);
    ASSERT_EQ(run(arguments).exitCode, 0);
    const auto damage = [this] {
        std::filesystem::remove(pathOf("part1.bin"));
        std::filesystem::remove(pathOf("part2.bin"));
    };
    damage();
    const std::set<std::string> damaged = directoryNames();
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(run({"repair", "-q", "set.par2"}).exitCode, 0);
    const auto span = std::chrono::steady_clock::now() - begin;
    damage();

    const std::uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(span).count());
    for (int i = 0; i < 15; ++i) {
        const StopSignalCase& c = kStopSignals[static_cast<std::size_t>(random()) % kStopSignals.size()];
        const auto wait = std::chrono::microseconds(delay(random));
        SCOPED_TRACE("signal " + std::to_string(c.signal) + " after " + std::to_string(wait.count()) + " us");
        auto process = start({"repair", "-q", "set.par2"});
        std::this_thread::sleep_for(wait);
        process->sendSignal(c.signal);
        const CliResult result = process->wait();
        EXPECT_EQ(temporariesBelow(setDir()), std::vector<std::string>{}) << describe(result);
        if (result.signal == 0 && result.exitCode != 0) {
            EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        }
        if (std::filesystem::exists(pathOf("part1.bin")) || std::filesystem::exists(pathOf("part2.bin"))) {
            // Published before the signal came: every file whole.
            expectContents(files);
            damage();
        }
        EXPECT_EQ(directoryNames(), damaged);
    }
}

// A run killed outright leaves its temporaries; the next load of the set,
// whatever the command, removes those of the set's own names in every
// directory of the set, and nothing else.
TEST_F(CliIntegrityTest, TheNextRunClearsWhatAKilledPar2RepairLeft) {
    const std::vector<SampleFile> files = {{"top.bin", patternBytes(12u << 20, 80)},
                                           {"sub/deep.bin", patternBytes(12u << 20, 81)}};
    std::filesystem::create_directories(pathOf("sub"));
    writeSample(files);
    ASSERT_EQ(run({"create", "--par2", "-q", "-r", "100", "-a", "set", "top.bin", "sub/deep.bin"}).exitCode, 0);
    std::filesystem::remove(pathOf("top.bin"));
    std::filesystem::remove(pathOf("sub/deep.bin"));

    auto process = start({"repair", "-q", "set.par2"});
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (temporariesBelow(setDir()).size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    process->sendSignal(SIGKILL);
    EXPECT_EQ(process->wait().signal, SIGKILL);
    EXPECT_EQ(temporariesBelow(setDir()).size(), 2u);
    // Named as ours would be, but for no file of the set: a person's file.
    writeFileBytes(pathOf("sub/.other.bin.vorlan-tmp-ABCDEF"), patternBytes(10, 1));

    EXPECT_EQ(run({"check", "-q", "set.par2"}).exitCode, 1);
    EXPECT_EQ(temporariesBelow(setDir()), std::vector<std::string>{pathOf("sub/.other.bin.vorlan-tmp-ABCDEF").string()});
    EXPECT_EQ(run({"repair", "-q", "set.par2"}).exitCode, 0);
    expectContents(files);
}

// Hundreds of files rebuilt at once under a descriptor limit far below
// their number (soft and hard, so the raise at start cannot lift it).
TEST_F(CliIntegrityTest, ManyFilesRepairUnderALowDescriptorLimit) {
    std::vector<std::string> arguments = {"create", "--par2", "-q", "-r", "40", "-s", "512", "-a", "set"};
    std::vector<SampleFile> files;
    for (std::uint32_t i = 0; i < 600; ++i) {
        files.push_back({"file" + std::to_string(i) + ".dat", patternBytes(100 + i % 400, i)});
        arguments.push_back(files.back().name);
    }
    writeSample(files);
    ASSERT_EQ(run(arguments).exitCode, 0);
    for (std::uint32_t i = 0; i < 600; i += 3) std::filesystem::remove(pathOf(files[i].name));
    const CliResult result = run({"repair", "-q", "set.par2"}, StandardOutput::LogFile, 64);
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    expectContents(files);
    EXPECT_TRUE(leftoverNames().empty());
}

// A member another program holds open for writing is left as it is and
// named; the rest is rebuilt, and the verdict says what to run once it is
// closed.
TEST_F(CliIntegrityTest, AHeldPar2MemberDoesNotStopTheOthersRebuild) {
    const std::vector<SampleFile> files = {{"lost.bin", patternBytes(600000, 90)},
                                           {"held.bin", patternBytes(500000, 91)},
                                           {"kept.bin", patternBytes(400000, 92)}};
    writeSample(files);
    ASSERT_EQ(run({"create", "--par2", "-q", "-r", "80", "-a", "set", "lost.bin", "held.bin", "kept.bin"}).exitCode, 0);
    std::filesystem::remove(pathOf("lost.bin"));
    const int writer = ::open(pathOf("held.bin").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const CliResult result = run({"repair", "--report", "set.par2"});
    ::close(writer);
    ASSERT_TRUE(std::filesystem::exists(pathOf("lost.bin"))) << describe(result);
    EXPECT_EQ(readFileBytes(pathOf("lost.bin")), files[0].content);
    EXPECT_NE(result.out.find("Skipped   held.bin"), std::string::npos) << describe(result);
    EXPECT_NE(result.out.find("Waiting: held.bin is open for writing in another program and left as "
                              "it is; once it is closed, run: vorlan-cli repair set.par2"),
              std::string::npos)
        << describe(result);
    EXPECT_EQ(run({"repair", "-q", "set.par2"}).exitCode, 0);
    expectContents(files);
}

// -t 1 keeps every computing step on the main thread and -T 1 hashes one
// file at a time: the solve and the rebuild give the same files.
TEST_F(CliIntegrityTest, OneThreadRepairsAPar2SetAsAllCoresDo) {
    const std::vector<SampleFile> files = {{"lost.bin", patternBytes(600000, 93)},
                                           {"damaged.bin", patternBytes(500000, 94)}};
    writeSample(files);
    ASSERT_EQ(run({"c", "-q", "-r", "60", "set.par2", "lost.bin", "damaged.bin"}).exitCode, 0);
    std::filesystem::remove(pathOf("lost.bin"));
    Bytes damaged = files[1].content;
    for (std::size_t at = 1000; at < damaged.size(); at += 50000) damaged[at] ^= 0x55;
    writeFileBytes(pathOf("damaged.bin"), damaged);
    const CliResult result = run({"r", "-t", "1", "-T", "1", "set.par2"});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    expectContents(files);
    EXPECT_TRUE(leftoverNames().empty());
}

// A run blocked in a system call (here: waiting for the settings lock that
// another process holds) still ends soon after the signal, with its status.
TEST_F(CliIntegrityTest, AStopSignalEndsARunBlockedInASystemCall) {
    createSample(1);
    const std::filesystem::path store = root_.path() / "config" / "Hollowmere";
    std::filesystem::create_directories(store);
    for (const StopSignalCase& c : kStopSignals) {
        const int lock = ::open((store / "Vorlan.ini.lock").c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        auto blocked = start({"fix-names", "--remember", "a.par"});
        // A slow start (sanitizers, a loaded machine) must not meet the
        // signal before the run handles it.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!blocked->catchesSignal(c.signal) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(blocked->catchesSignal(c.signal)) << "signal " << c.signal << " is not handled";
        std::this_thread::sleep_for(300ms);
        blocked->sendSignal(c.signal);
        // Generous against a loaded machine; without the watchdog the run
        // waits for the lock for ever.
        const std::optional<CliResult> result = blocked->waitFor(10s);
        ::close(lock);
        ASSERT_TRUE(result.has_value()) << "signal " << c.signal << ": the run did not end";
        EXPECT_EQ(result->exitCode, c.exitCode) << describe(*result);
    }
    expectContents(sample());
}

} // namespace
} // namespace vorlan::testing
