// SPDX-License-Identifier: MIT
// What vorlan-cli says it did, and runs over several sets: the actions of
// repair and fix-names, --keep-damaged, and PAR files and directories given
// together.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cli/cli_fixture.h"

namespace vorlan::testing {
namespace {

class CliBatchTest : public CliTest {
protected:
    static std::vector<SampleFile> sample(std::uint8_t seed) {
        return {{"a.rar", patternBytes(60000, seed)},
                {"b.rar", patternBytes(70000, static_cast<std::uint8_t>(seed + 1))},
                {"c.rar", patternBytes(50001, static_cast<std::uint8_t>(seed + 2))}};
    }

    // A set of the sample in `subdirectory` of the set directory, with two
    // volumes and note.nfo not recoverable.
    std::vector<SampleFile> createIn(const std::string& subdirectory, std::uint8_t seed) {
        std::vector<SampleFile> files = sample(seed);
        files.push_back({"note.nfo", patternBytes(900, static_cast<std::uint8_t>(seed + 3))});
        for (SampleFile& file : files) file.name = subdirectory + "/" + file.name;
        std::filesystem::create_directories(pathOf(subdirectory));
        writeSample(files);
        const CliResult created =
            run({"create", "--par1", "-q", "-n", "2", "-N", subdirectory + "/note.nfo", subdirectory + "/a.rar",
                 subdirectory + "/b.rar", subdirectory + "/c.rar"});
        EXPECT_EQ(created.exitCode, 0) << describe(created);
        return files;
    }

    static std::vector<std::string> actionLines(const std::string& out) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < out.size()) {
            const std::size_t end = out.find('\n', start);
            const std::string line = out.substr(start, end - start);
            for (const char* label : {"Rebuilt ", "Renamed ", "Skipped ", "Failed  "}) {
                if (line.starts_with(label)) lines.push_back(line);
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return lines;
    }
};

// Repair names each file it rebuilt, renamed or left, in text and JSON;
// --keep-damaged keeps the damaged content under the first free NAME.N.
TEST_F(CliBatchTest, RepairSaysWhatItDidToEachFile) {
    const std::vector<SampleFile> files = createIn("one", 10);
    flipByte(pathOf("one/a.rar"), 100);
    std::filesystem::rename(pathOf("one/b.rar"), pathOf("one/misnamed.bin"));
    flipByte(pathOf("one/note.nfo"), 10);
    writeFileBytes(pathOf("one/a.rar.1"), patternBytes(10, 1));  // a person's file

    const Bytes damaged = readFileBytes(pathOf("one/a.rar"));
    const CliResult repaired = run({"repair", "--report", "--fix-names", "--keep-damaged", "--yes", "one/a.par"});
    EXPECT_EQ(repaired.exitCode, 2) << describe(repaired);  // note.nfo stays damaged
    EXPECT_EQ(actionLines(repaired.out),
              (std::vector<std::string>{
                  "Skipped   note.nfo: not recoverable",
                  "Rebuilt   a.rar (the damaged file kept as a.rar.2)",
                  "Renamed   misnamed.bin -> b.rar",
              })) << repaired.out;
    EXPECT_EQ(readFileBytes(pathOf("one/a.rar.2")), damaged);
    EXPECT_EQ(readFileBytes(pathOf("one/a.rar.1")), patternBytes(10, 1));
    EXPECT_EQ(readFileBytes(pathOf("one/a.rar")), files[0].content);
    EXPECT_EQ(readFileBytes(pathOf("one/b.rar")), files[1].content);

    // The same in JSON, after damaging c.rar; repair is par2's r, which
    // keeps the damaged file without --keep-damaged too.
    flipByte(pathOf("one/c.rar"), 7);
    const CliResult json = run({"repair", "--json", "one/a.par"});
    EXPECT_EQ(json.exitCode, 2) << describe(json);
    const JsonValue document = parseJson(json);
    ASSERT_EQ(document["actions"].items.size(), 2u) << json.out;
    // In the set's order: the file that is not recoverable comes first.
    const JsonValue& skipped = document["actions"].items[0];
    EXPECT_EQ(skipped["action"].text, "skipped");
    EXPECT_EQ(skipped["reason"].text, "not recoverable");
    const JsonValue& rebuilt = document["actions"].items[1];
    EXPECT_EQ(rebuilt.keys, (std::vector<std::string>{"file", "action", "keptAs"}));
    EXPECT_EQ(rebuilt["file"].text, "c.rar");
    EXPECT_EQ(rebuilt["action"].text, "rebuilt");
    EXPECT_EQ(rebuilt["keptAs"].text, "c.rar.1");
    EXPECT_TRUE(std::filesystem::exists(pathOf("one/c.rar.1")));

    // check reports no actions.
    EXPECT_FALSE(parseJson(run({"check", "--json", "one/a.par"})).has("actions"));
}

// Several PAR files and directories in one call: each set in turn under a
// heading, the exit code the worst of them, and in JSON a document per set.
TEST_F(CliBatchTest, SeveralSetsAreReportedInTurn) {
    createIn("downloads/first", 20);
    createIn("downloads/deeper/second", 30);
    createIn("third", 40);
    std::filesystem::remove(pathOf("downloads/deeper/second/b.rar"));
    // Foreign files beside the sets are passed over, a FIFO without waiting.
    writeFileBytes(pathOf("downloads/readme.txt"), patternBytes(100, 1));
    ASSERT_EQ(::mkfifo(pathOf("downloads/pipe.par").c_str(), 0600), 0);

    // Without -r only the sets directly in the directory count.
    const CliResult flat = run({"check", "downloads/first", "third/a.p02"});
    EXPECT_EQ(flat.exitCode, 0) << describe(flat);
    EXPECT_NE(flat.out.find("== Set 1 of 2: downloads/first/a.par\n"), std::string::npos) << flat.out;
    EXPECT_NE(flat.out.find("== Set 2 of 2: third/a.p02\n"), std::string::npos) << flat.out;

    const CliResult deep = run({"check", "--json", "-r", "downloads", "third"});
    EXPECT_EQ(deep.exitCode, 1) << describe(deep);
    const JsonValue document = parseJson(deep);
    EXPECT_EQ(document.keys, (std::vector<std::string>{"schemaVersion", "sets", "result"}));
    EXPECT_EQ(document["result"].text, "repairable");
    ASSERT_EQ(document["sets"].items.size(), 3u);
    EXPECT_EQ(document["sets"].items[0]["parFile"].text, pathOf("downloads/deeper/second/a.par").string());
    EXPECT_EQ(document["sets"].items[0]["result"].text, "repairable");
    EXPECT_EQ(document["sets"].items[1]["result"].text, "ok");
    EXPECT_EQ(document["sets"].items[2]["parFile"].text, pathOf("third/a.par").string());

    // repair over the same: every set ends intact.
    EXPECT_EQ(run({"repair", "-q", "-r", "downloads", "third"}).exitCode, 0);

    // A directory without a set and a missing file count as sets that did
    // not load: the worst code, and the others are still checked.
    std::filesystem::create_directories(pathOf("empty"));
    const CliResult mixed = run({"check", "empty", "third", "gone.par"});
    EXPECT_EQ(mixed.exitCode, 4) << describe(mixed);
    EXPECT_NE(mixed.err.find("vorlan-cli: no PAR set found in empty\n"), std::string::npos) << mixed.err;
    EXPECT_NE(mixed.err.find("vorlan-cli: cannot load 'gone.par': "), std::string::npos) << mixed.err;
    EXPECT_NE(mixed.out.find("Complete: all 4 data files are valid."), std::string::npos) << mixed.out;
}

} // namespace
} // namespace vorlan::testing
