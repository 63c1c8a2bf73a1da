// SPDX-License-Identifier: MIT
// vorlan-cli killed (SIGKILL) at random moments of create and repair: the
// data files and the PAR files that were there before are never damaged, a
// PAR file or rebuilt file that bears its name is always complete, and the
// temporaries a kill leaves are never taken for set members and are removed
// by the next run. The moments come from a seeded generator; VORLAN_CRASH_SEED
// picks another seed.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#include "cli_fixture.h"

namespace vorlan::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 50;

std::uint32_t crashSeed() {
    if (const char* seed = std::getenv("VORLAN_CRASH_SEED"); seed != nullptr && *seed != '\0') {
        return static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10));
    }
    return 20250917;
}

bool isTemporary(const std::string& name) {
    return name.find(".vorlan-tmp-") != std::string::npos;
}

class CrashSafetyTest : public CliTest {
protected:
    // Several files, so that a run lasts long enough to be cut anywhere.
    static std::vector<SampleFile> dataFiles() {
        std::vector<SampleFile> files;
        for (std::uint32_t i = 0; i < 6; ++i) {
            files.push_back({"part" + std::to_string(i) + ".bin",
                             patternBytes(300000 + 70001 * i, 40 + i)});
        }
        return files;
    }

    std::map<std::string, Bytes> filesNamed(const std::string& prefix) const {
        std::map<std::string, Bytes> files;
        for (const std::string& name : directoryNames()) {
            if (name.rfind(prefix, 0) == 0) files[name] = readFileBytes(pathOf(name));
        }
        return files;
    }

    // Runs `arguments` to its end; its duration.
    Clock::duration timedRun(const std::vector<std::string>& arguments, int expectedExit) const {
        const Clock::time_point start = Clock::now();
        const CliResult result = run(arguments);
        EXPECT_EQ(result.exitCode, expectedExit) << result.out << result.err;
        return Clock::now() - start;
    }

    // Starts `arguments` and kills it after a random part of `span`. True
    // when the kill came before the process ended.
    bool runAndKill(const std::vector<std::string>& arguments, Clock::duration span,
                    std::mt19937& random) const {
        std::uniform_int_distribution<long long> delay(
            0, std::chrono::duration_cast<std::chrono::microseconds>(span).count());
        const auto process = start(arguments);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        process->sendSignal(SIGKILL);
        return process->wait().signal == SIGKILL;
    }
};

TEST_F(CrashSafetyTest, CreateKilledAnywhereDamagesNothing) {
    const std::uint32_t seed = crashSeed();
    SCOPED_TRACE("VORLAN_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    const std::vector<SampleFile> files = dataFiles();
    writeSample(files);
    std::vector<std::string> create{"create", "--par1", "-q", "-n", "3", "-a", "new"};
    for (const SampleFile& file : files) create.push_back(file.name);
    // A set made before, under another name, and what a whole run makes.
    std::vector<std::string> createOld = create;
    createOld[6] = "old";
    timedRun(createOld, 0);
    const auto oldSet = filesNamed("old.");
    ASSERT_EQ(oldSet.size(), 4u);
    // The shorter of two whole runs sets the span, so that one slow run on a
    // busy machine does not push most kills past the end.
    Clock::duration once = timedRun(create, 0);
    const auto newSet = filesNamed("new.");
    ASSERT_EQ(newSet.size(), 4u);
    for (const auto& entry : newSet) fs::remove(pathOf(entry.first));
    once = std::min(once, timedRun(create, 0));
    for (const auto& entry : newSet) fs::remove(pathOf(entry.first));
    const Clock::duration span = once * 5 / 4;

    int killed = 0;
    int leftTemporaries = 0;
    for (int attempt = 0; attempt < kKills; ++attempt) {
        SCOPED_TRACE("kill " + std::to_string(attempt));
        if (runAndKill(create, span, random)) ++killed;
        expectContents(files);
        EXPECT_EQ(filesNamed("old."), oldSet);
        // Whatever PAR file bears its name is whole.
        for (const auto& [name, content] : filesNamed("new.")) {
            EXPECT_EQ(content, newSet.at(name)) << name;
        }
        for (const std::string& name : directoryNames()) {
            const bool expected = name.rfind("part", 0) == 0 || name.rfind("old.", 0) == 0 ||
                                  name.rfind("new.", 0) == 0 || isTemporary(name);
            EXPECT_TRUE(expected) << "stray file " << name;
            if (isTemporary(name)) ++leftTemporaries;
        }
    }
    // Most runs are killed before their end; a quarter is the floor that
    // still proves the kills reach the run on a loaded machine.
    EXPECT_GE(killed, kKills / 4);
    RecordProperty("kills", killed);
    RecordProperty("temporariesLeft", leftTemporaries);

    // Left temporaries are not set members; a load of another set leaves
    // them alone, and the next create of the set removes them.
    const CliResult check = run({"check", "-q", "old.par"});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    for (const std::string& name : leftoverNames()) {
        EXPECT_EQ(name.rfind(".new.", 0), 0u) << name;
    }
    timedRun(create, 0);
    EXPECT_EQ(filesNamed("new."), newSet);
    EXPECT_TRUE(leftoverNames().empty());
}

TEST_F(CrashSafetyTest, RepairKilledAnywhereDamagesNothing) {
    const std::uint32_t seed = crashSeed() + 1;
    SCOPED_TRACE("VORLAN_CRASH_SEED=" + std::to_string(seed - 1));
    std::mt19937 random(seed);
    const std::vector<SampleFile> files = dataFiles();
    writeSample(files);
    std::vector<std::string> create{"create", "--par1", "-q", "-n", "3", "-a", "set"};
    for (const SampleFile& file : files) create.push_back(file.name);
    timedRun(create, 0);
    const auto parFiles = filesNamed("set.");
    // One file gone, two damaged.
    const std::map<std::string, Bytes> damaged{
        {"part2.bin", Bytes(files[2].content.begin(), files[2].content.begin() + 1000)},
        {"part4.bin", [&] {
             Bytes bytes = files[4].content;
             bytes[bytes.size() / 2] ^= 1;
             return bytes;
         }()}};
    const auto damage = [&] {
        fs::remove(pathOf("part0.bin"));
        for (const auto& [name, content] : damaged) writeFileBytes(pathOf(name), content);
    };
    const std::vector<std::string> repair{"repair", "-q", "set.par"};
    damage();
    Clock::duration once = timedRun(repair, 0);
    expectContents(files);
    damage();
    once = std::min(once, timedRun(repair, 0));
    expectContents(files);
    const Clock::duration span = once * 5 / 4;

    int killed = 0;
    int leftTemporaries = 0;
    for (int attempt = 0; attempt < kKills; ++attempt) {
        SCOPED_TRACE("kill " + std::to_string(attempt));
        damage();
        if (runAndKill(repair, span, random)) ++killed;
        EXPECT_EQ(filesNamed("set."), parFiles);
        for (const SampleFile& file : files) {
            const fs::path path = pathOf(file.name);
            if (file.name == "part0.bin" && !fs::exists(path)) continue;
            const Bytes content = readFileBytes(path);
            const auto before = damaged.find(file.name);
            // Each file as it was or rebuilt whole, nothing in between.
            EXPECT_TRUE(content == file.content ||
                        (before != damaged.end() && content == before->second))
                << file.name;
        }
        for (const std::string& name : directoryNames()) {
            const bool expected =
                name.rfind("part", 0) == 0 || name.rfind("set.", 0) == 0 || isTemporary(name);
            EXPECT_TRUE(expected) << "stray file " << name;
            if (isTemporary(name)) ++leftTemporaries;
        }
    }
    // Most runs are killed before their end; a quarter is the floor that
    // still proves the kills reach the run on a loaded machine.
    EXPECT_GE(killed, kKills / 4);
    RecordProperty("kills", killed);
    RecordProperty("temporariesLeft", leftTemporaries);

    // The next run repairs the set and takes the temporaries with it.
    damage();
    timedRun(repair, 0);
    expectContents(files);
    EXPECT_TRUE(leftoverNames().empty()) << ::testing::PrintToString(leftoverNames());
}

} // namespace
} // namespace vorlan::testing
