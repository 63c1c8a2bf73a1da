// SPDX-License-Identifier: MIT
// The built vorlan-cli on real files: each subcommand's main path, the exit
// codes, the JSON document, questions, Ctrl-C and bad input.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "app/product.h"
#include "cli/cli_fixture.h"

namespace vorlan::testing {
namespace {

using namespace std::chrono_literals;

// Runs the command-line program on small generated sets and judges it by exit code, standard
// output, standard error and the files left behind. A typical test writes data files, creates a
// set, damages or renames something, then runs a subcommand and compares the directory with the
// original bytes. run waits for the program to end, while start hands back a running process that
// can be signalled before wait collects its result. The list here fixes the top-level JSON keys
// and their order, and is shared by the document checks for new and existing sets.
const std::vector<std::string> kDocumentKeys = {
    "schemaVersion", "parFile", "directory", "baseName", "generator", "setHash",
    "dataFiles", "parityFiles", "need", "counts", "summary", "verdict", "messages", "result"};

// Helpers for a set of four recoverable files and one unprotected file. Tests that need another
// mix of files write their own and call create directly.
class CliEndToEndTest : public CliTest {
protected:
    // Sizes and seeds differ from file to file, so a file rebuilt with the content of another one
    // cannot pass the comparison. The content can be generated again at any time, which lets a
    // test compare after a repair or restore deleted files.
    static std::vector<SampleFile> sample() {
        return {{"a.rar", patternBytes(100000, 1)},
                {"b.rar", patternBytes(120000, 2)},
                {"c.rar", patternBytes(90001, 3)},
                {"d.rar", patternBytes(110000, 4)}};
    }
    // Kept apart from sample(), because no volume can rebuild it: expectContents(sample()) then
    // covers just the files a repair can restore.
    static SampleFile note() { return {"info.nfo", patternBytes(700, 5)}; }

    // Writes the sample and creates a.par with `volumes` recovery volumes,
    // info.nfo not recoverable.
    void createSample(std::uint32_t volumes) {
        writeSample(sample());
        writeSample({note()});
        const CliResult created = run({"create", "--par1", "-q", "-n", std::to_string(volumes), "-N",
                                       "info.nfo", "a.rar", "b.rar", "c.rar", "d.rar"});
        // ASSERT_EQ needs a void function and returns from this helper only; the calling test
        // carries on after a failure here.
        ASSERT_EQ(created.exitCode, 0) << describe(created);
    }

    // The comparison is exact and ordered, so a key that is added, dropped or moved in the
    // document fails here until kDocumentKeys follows. "created" comes last and is expected for
    // create alone.
    static void expectDocumentKeys(const JsonValue& document, bool created) {
        std::vector<std::string> keys = kDocumentKeys;
        if (created) keys.push_back("created");
        EXPECT_EQ(document.keys, keys);
    }
    // Statuses come back in the set's order. For a set made by createSample that is info.nfo
    // first, then a.rar to d.rar.
    static std::vector<std::string> statusesOf(const JsonValue& files) {
        std::vector<std::string> statuses;
        for (const JsonValue& file : files.items) statuses.push_back(file["status"].text);
        return statuses;
    }
};

// One set goes through create, info and check in turn. The document from create is kept in `made`,
// and the later outputs are compared with it, so the three subcommands must describe the same set
// alike.
TEST_F(CliEndToEndTest, CreateInfoAndCheckReportTheNewSet) {
    writeSample(sample());
    writeSample({note()});
    const CliResult created = run({"create", "--par1", "--json", "-n", "2", "-N", "info.nfo", "a.rar",
                                   "b.rar", "c.rar", "d.rar"});
    ASSERT_EQ(created.exitCode, 0) << describe(created);
    const JsonValue made = parseJson(created);
    expectDocumentKeys(made, true);
    EXPECT_EQ(made["result"].text, "ok");
    EXPECT_EQ(made["parFile"].text, pathOf("a.par").string());
    EXPECT_EQ(made["directory"].text, setDir().string());
    EXPECT_EQ(made["baseName"].text, "a");
    EXPECT_EQ(made["generator"].text, std::string("Vorlan v") + kVersionText);
    EXPECT_TRUE(std::regex_match(made["setHash"].text, std::regex("[0-9a-f]{32}")))
        << made["setHash"].text;
    // Two volumes give three files: a.par itself, a.p01 and a.p02.
    ASSERT_EQ(made["created"].items.size(), 3u);
    for (const JsonValue& path : made["created"].items) {
        EXPECT_TRUE(std::filesystem::is_regular_file(path.text)) << path.text;
    }
    EXPECT_EQ(made["created"].items[2].text, pathOf("a.p02").string());
    // Non-recoverable files come first in a new set.
    const JsonValue& data = made["dataFiles"];
    ASSERT_EQ(data.items.size(), 5u);
    EXPECT_EQ(data.items[0].keys,
              (std::vector<std::string>{"name", "size", "recoverable", "status", "statusText"}));
    // With info.nfo at index 0, a.rar is at 1 and b.rar at 2, which is why the size check below
    // reads index 2.
    EXPECT_EQ(data.items[0]["name"].text, "info.nfo");
    EXPECT_FALSE(data.items[0]["recoverable"].boolean);
    EXPECT_EQ(data.items[2]["name"].text, "b.rar");
    EXPECT_EQ(data.items[2]["size"].number, 120000);
    EXPECT_TRUE(data.items[2]["recoverable"].boolean);
    EXPECT_EQ(data.items[2]["statusText"].text, "Just created");
    EXPECT_EQ(made["parityFiles"].items[1].keys,
              (std::vector<std::string>{"name", "volume", "status", "statusText"}));
    // Total counts all five files and the bracket says how many of them are not recoverable. Files
    // that were just created count as valid without a separate check.
    EXPECT_EQ(made["summary"].text,
              "Total: 5 (1 NR)    Valid: 5    Corrupt: 0    Misnamed: 0    Missing: 0    ???: 0"
              "    Err: 0    Need: 0");

    // info from any volume of the set: the same set, nothing checked.
    const CliResult info = run({"info", "--json", "a.p02"});
    ASSERT_EQ(info.exitCode, 0) << describe(info);
    const JsonValue shown = parseJson(info);
    expectDocumentKeys(shown, false);
    EXPECT_EQ(shown["setHash"].text, made["setHash"].text);
    std::vector<double> volumes;
    for (const JsonValue& parity : shown["parityFiles"].items) volumes.push_back(parity["volume"].number);
    // a.par is listed as volume 0, followed by the two recovery volumes. The values are doubles
    // because the test's JSON reader holds numbers that way.
    EXPECT_EQ(volumes, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(shown["dataFiles"].items.size(), 5u);
    // Nothing was read: what the set needs is not known yet.
    EXPECT_EQ(shown["need"].kind, JsonValue::Kind::Null);
    EXPECT_EQ(shown["counts"]["need"].kind, JsonValue::Kind::Null);
    EXPECT_EQ(shown["counts"]["unknown"].number, 5);
    EXPECT_EQ(shown["schemaVersion"].number, 2);

    const CliResult infoText = run({"info", "a.par"});
    EXPECT_EQ(infoText.exitCode, 0);
    // The text form shows the same unknown as a question mark and names the command that would
    // settle it.
    EXPECT_NE(infoText.out.find("Err: 0    Need: ?\nNot checked: 5 data files, 2 volumes. "
                                "Run: vorlan-cli check a.par\n"),
              std::string::npos) << infoText.out;
    EXPECT_NE(infoText.out.find(std::string("Created by:  Vorlan v") + kVersionText +
                                 "\nSet hash:    " + made["setHash"].text),
              std::string::npos) << infoText.out;

    const CliResult checked = run({"check", "a.par"});
    EXPECT_EQ(checked.exitCode, 0) << describe(checked);
    EXPECT_TRUE(checked.err.empty()) << checked.err;
    // 120000 / 1024 = 117.1875, shown as 117.19KB; the 700 bytes of info.nfo are below one KB and
    // stay in bytes.
    EXPECT_NE(checked.out.find("  Valid     b.rar -- [117.19KB] -- (Valid)\n"), std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("  Valid     info.nfo -- [700 bytes] -- (Valid) -- not recoverable\n"),
              std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("  Valid     a.p01 -- (Valid) -- volume #1\n"), std::string::npos);
    // The summary line must match the one create reported, character for character, spacing
    // included.
    EXPECT_NE(checked.out.find(made["summary"].text + "\nComplete: all 5 data files are valid.\n"),
              std::string::npos) << checked.out;

    // -q keeps the verdict only; -qq is silent.
    const CliResult quiet = run({"check", "-q", "a.par"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, "Complete: all 5 data files are valid.\n") << describe(quiet);
    EXPECT_TRUE(quiet.err.empty()) << describe(quiet);
    const CliResult silent = run({"check", "-qq", "a.par"});
    EXPECT_EQ(silent.exitCode, 0);
    EXPECT_TRUE(silent.out.empty() && silent.err.empty()) << describe(silent);
}

TEST_F(CliEndToEndTest, DamagedSetIsRepairableAndRepairRestoresIt) {
    // Two volumes against one missing and one corrupt file is the exact limit of what can be
    // repaired.
    createSample(2);
    std::filesystem::remove(pathOf("b.rar"));
    flipByte(pathOf("c.rar"), 4000);

    const CliResult checked = run({"check", "--json", "a.par"});
    EXPECT_EQ(checked.exitCode, 1) << describe(checked);
    const JsonValue document = parseJson(checked);
    EXPECT_EQ(document["result"].text, "repairable");
    // "need" is the number of further volumes required, not the number of damaged files: 2 damaged
    // less 2 volumes leaves 0.
    EXPECT_EQ(document["need"].number, 0);
    const JsonValue& counts = document["counts"];
    EXPECT_EQ(counts.keys, (std::vector<std::string>{"total", "nonRecoverable", "valid", "corrupt",
                                                     "misnamed", "missing", "unknown", "error",
                                                     "need"}));
    // The states add up to the total: 3 valid + 1 corrupt + 1 missing = 5. info.nfo is among the
    // valid ones and is counted again under nonRecoverable.
    for (const auto& [key, expected] : std::vector<std::pair<std::string, double>>{
             {"total", 5}, {"nonRecoverable", 1}, {"valid", 3}, {"corrupt", 1}, {"missing", 1},
             {"misnamed", 0}, {"unknown", 0}, {"error", 0}, {"need", 0}}) {
        EXPECT_EQ(counts[key].number, expected) << key;
    }
    EXPECT_EQ(document["verdict"].text,
              "Repairable: 2 files damaged, no volume to spare. Run: vorlan-cli repair a.par");
    EXPECT_EQ(statusesOf(document["dataFiles"]),
              (std::vector<std::string>{"valid", "valid", "missing", "corrupt", "valid"}));

    const CliResult repaired = run({"repair", "--json", "a.par"});
    EXPECT_EQ(repaired.exitCode, 0) << describe(repaired);
    const JsonValue after = parseJson(repaired);
    EXPECT_EQ(after["result"].text, "ok");
    EXPECT_EQ(statusesOf(after["dataFiles"]), std::vector<std::string>(5, "valid"));
    // The status alone would only repeat the program's own opinion, so the bytes are compared with
    // freshly generated content too.
    expectContents(sample());
    EXPECT_TRUE(leftoverNames().empty());

    // Nothing to do: exit 0 at once.
    EXPECT_EQ(run({"repair", "-q", "a.par"}).exitCode, 0);
}

TEST_F(CliEndToEndTest, TooFewVolumesOrADamagedUnprotectedFileIsUnrepairable) {
    // Two files will be missing with one volume to rebuild them, so one more volume is needed.
    createSample(1);
    std::filesystem::remove(pathOf("a.rar"));
    std::filesystem::remove(pathOf("d.rar"));
    const CliResult checked = run({"check", "--json", "a.par"});
    EXPECT_EQ(checked.exitCode, 2) << describe(checked);
    EXPECT_EQ(parseJson(checked)["need"].number, 1);
    EXPECT_EQ(parseJson(checked)["result"].text, "unrepairable");

    const CliResult repaired = run({"repair", "--json", "a.par"});
    EXPECT_EQ(repaired.exitCode, 2) << describe(repaired);
    const std::string reason = "You do not have enough parity files to recover the set";
    const std::vector<std::string> messages = messagesOf(parseJson(repaired));
    ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
    // The reason must reach both the JSON messages and standard error, so a caller that reads just
    // one of them still learns it.
    EXPECT_NE(messages[0].find(reason), std::string::npos) << messages[0];
    EXPECT_NE(repaired.err.find(reason), std::string::npos) << repaired.err;
    // A refused repair must not leave a partly rebuilt file under the real name.
    EXPECT_FALSE(std::filesystem::exists(pathOf("a.rar")));

    // Every recoverable file fine, the unprotected one damaged: nothing can
    // rebuild it.
    writeSample(sample());
    flipByte(pathOf("info.nfo"), 10);
    const CliResult unprotected = run({"check", "a.par"});
    EXPECT_EQ(unprotected.exitCode, 2) << describe(unprotected);
    EXPECT_EQ(run({"repair", "-q", "a.par"}).exitCode, 2);
}

TEST_F(CliEndToEndTest, RememberTrustsOnlyUnchangedFilesAndNeverRepairsFromAChangedOne) {
    writeSample(sample());
    ageFiles(setDir());
    ASSERT_EQ(run({"create", "--par1", "-q", "--remember", "-n", "1", "a.rar", "b.rar", "c.rar", "d.rar"})
                  .exitCode,
              0);
    // Run again because the set directory now holds the PAR files as well, which did not exist at
    // the first call.
    ageFiles(setDir());
    ASSERT_EQ(run({"check", "-q", "--remember", "a.par"}).exitCode, 0);
    // Same length, other content: a status remembered for the file as it
    // was is not carried over to it.
    flipByte(pathOf("b.rar"), 5);
    const CliResult changed = run({"check", "--json", "--remember", "a.par"});
    EXPECT_EQ(changed.exitCode, 1) << describe(changed);
    // This set has no info.nfo, so index 1 is b.rar.
    EXPECT_EQ(statusesOf(parseJson(changed)["dataFiles"]),
              (std::vector<std::string>{"valid", "corrupt", "valid", "valid"}));

    // The only volume, remembered Valid, is damaged in place: the repair
    // reads it again and refuses instead of rebuilding wrong bytes.
    flipByte(pathOf("a.p01"), 200);
    // Read after the flip: the refused repair must leave exactly these damaged bytes, not the
    // original ones.
    const Bytes damaged = readFileBytes(pathOf("b.rar"));
    const CliResult repaired = run({"repair", "--json", "--remember", "a.par"});
    EXPECT_EQ(repaired.exitCode, 2) << describe(repaired);
    EXPECT_EQ(readFileBytes(pathOf("b.rar")), damaged);
}

TEST_F(CliEndToEndTest, FixNamesRenamesOnlyWhenTheQuestionIsAnsweredYes) {
    // All three have the same size, so the content has to tell them apart.
    const std::vector<SampleFile> files = {{"one.rar", patternBytes(50000, 11)},
                                           {"two.rar", patternBytes(50000, 12)},
                                           {"three.rar", patternBytes(50000, 13)}};
    writeSample(files);
    ASSERT_EQ(run({"create", "--par1", "-q", "-n", "1", "one.rar", "two.rar", "three.rar"}).exitCode, 0);
    // Swaps one.rar and two.rar through a third name. Renaming one straight onto the other would
    // replace it and lose its content.
    std::filesystem::rename(pathOf("one.rar"), pathOf("swap"));
    std::filesystem::rename(pathOf("two.rar"), pathOf("one.rar"));
    std::filesystem::rename(pathOf("swap"), pathOf("two.rar"));

    // Standard input is not a terminal: the question is answered No.
    const CliResult refused = run({"fix-names", "--json", "one.par"});
    EXPECT_NE(refused.exitCode, 0) << describe(refused);
    // The question and the rename list go to standard error, which leaves standard output to the
    // JSON document.
    EXPECT_NE(refused.err.find("  one.rar  ->  two.rar\n"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("Rename these files? [y/N] n"), std::string::npos) << refused.err;
    const std::vector<std::string> messages = messagesOf(parseJson(refused));
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Operation cancelled"), messages.end())
        << ::testing::PrintToString(messages);
    // one.rar still holds the content of two.rar: after a No, nothing was renamed.
    EXPECT_EQ(readFileBytes(pathOf("one.rar")), files[1].content);

    const CliResult accepted = run({"fix-names", "--yes", "one.par"});
    EXPECT_EQ(accepted.exitCode, 0) << describe(accepted);
    EXPECT_NE(accepted.err.find("Rename these files? [y/N] y (--yes)"), std::string::npos);
    expectContents(files);

    // repair --fix-names puts names right before rebuilding anything.
    std::filesystem::rename(pathOf("three.rar"), pathOf("download.tmp"));
    const CliResult repaired = run({"repair", "--fix-names", "-y", "one.par"});
    EXPECT_EQ(repaired.exitCode, 0) << describe(repaired);
    expectContents(files);
    // The one volume could also have rebuilt three.rar from parity. That download.tmp is gone
    // shows the existing file was renamed instead.
    EXPECT_FALSE(std::filesystem::exists(pathOf("download.tmp")));
}

TEST_F(CliEndToEndTest, MonitorOffersTheRepairAndRepairsOnlyWhenAccepted) {
    // One volume covers the one missing file, so the monitor can make its offer without waiting
    // for more files.
    createSample(1);
    std::filesystem::remove(pathOf("c.rar"));
    const std::string offer =
        "The download monitor has determined that your download\ncan be completed by using "
        "parity archives to recover\nthe remaining files. Would you like to recover them now?";

    const CliResult declined = run({"monitor", "--json", "a.par"});
    // Exit code 1 is the code check gives for a repairable set: declining leaves the set as it
    // was.
    EXPECT_EQ(declined.exitCode, 1) << describe(declined);
    EXPECT_EQ(messagesOf(parseJson(declined)), std::vector<std::string>{offer});
    EXPECT_FALSE(std::filesystem::exists(pathOf("c.rar")));

    const CliResult accepted = run({"monitor", "--repair", "a.par"});
    EXPECT_EQ(accepted.exitCode, 0) << describe(accepted);
    // --repair answers the monitor's question, as --yes does for fix-names, and the echoed answer
    // names the option that gave it.
    EXPECT_NE(accepted.err.find("[y/N] y (--repair)"), std::string::npos) << accepted.err;
    expectContents(sample());
}

TEST_F(CliEndToEndTest, MonitorWaitsUntilEnoughFilesHaveArrived) {
    createSample(1);
    // Has to be read before the file is removed; it is what "arrives" later.
    const Bytes late = readFileBytes(pathOf("d.rar"));
    std::filesystem::remove(pathOf("c.rar"));
    std::filesystem::remove(pathOf("d.rar"));

    auto monitor = start({"monitor", "--interval", "1", "--repair", "a.par"});
    // Gives the monitor time to look at the incomplete set first: two files missing, one volume.
    // Once d.rar arrives, c.rar alone is missing and the volume suffices.
    std::this_thread::sleep_for(1500ms);
    // The download finishes one file: written aside, then moved in.
    writeFileBytes(pathOf("d.part"), late);
    // A rename within one directory shows the complete file at once, so the monitor cannot meet a
    // half-written d.rar.
    std::filesystem::rename(pathOf("d.part"), pathOf("d.rar"));
    const CliResult result = monitor->wait();
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    expectContents(sample());
}

TEST_F(CliEndToEndTest, CtrlCDuringCreationLeavesNoPartialParFile) {
    std::vector<std::string> arguments = {"create", "--par1", "--json", "-n", "4"};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::string name = "big" + std::to_string(i) + ".bin";
        // 32u << 20 is 32 MiB, 128 MiB over the four files, so that creation lasts long enough for
        // the signal to land in the middle of it.
        writeFileBytes(pathOf(name), patternBytes(32u << 20, 20 + i));
        arguments.push_back(name);
    }
    // Taken after the inputs are written and before creation starts, so any extra name at the end
    // comes from the cancelled run.
    const std::set<std::string> before = directoryNames();

    auto creation = start(arguments);
    // Wait until the engine has begun writing its temporary PAR files.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (leftoverNames().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    // Interrupting before the first temporary file exists would prove nothing about cleaning up,
    // so the test stops here if none appeared within 30 seconds.
    ASSERT_FALSE(leftoverNames().empty()) << "creation never started writing";
    creation->sendSignal(SIGINT);
    const CliResult result = creation->wait();

    // 130 is 128 + 2, the shell convention for SIGINT. The signal field is 0 because the program
    // catches the interrupt and exits by itself, which lets it still write the JSON document.
    EXPECT_EQ(result.exitCode, 130) << describe(result);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(directoryNames(), before);
    const JsonValue document = parseJson(result);
    EXPECT_EQ(document["result"].text, "cancelled");
    EXPECT_FALSE(document.has("created"));
}

TEST_F(CliEndToEndTest, CtrlCStopsAWaitingMonitor) {
    createSample(1);
    std::filesystem::remove(pathOf("a.rar"));
    std::filesystem::remove(pathOf("b.rar"));
    // With an hour between looks, the program can end in reasonable time only if the signal breaks
    // the wait.
    auto monitor = start({"monitor", "--interval", "3600", "a.par"});
    // Leaves time for the first report, which must still be in the output after the interrupt.
    std::this_thread::sleep_for(1s);
    monitor->sendSignal(SIGINT);
    const CliResult result = monitor->wait();
    EXPECT_EQ(result.exitCode, 130) << describe(result);
    EXPECT_NE(result.out.find("Missing   a.rar"), std::string::npos) << result.out;
}

// One call that must fail: its arguments, the exit code and a part of the error line. The part
// leaves out wording that a case does not pin down, such as why a PAR file was rejected.
struct BadInputCase {
    std::vector<std::string> arguments;
    int exitCode;
    std::string errorPart;
};

TEST_F(CliEndToEndTest, BadInputGetsOneLineAndItsExitCode) {
    createSample(1);
    writeFileBytes(pathOf("text.par"), bytesOf("this is not a parity archive\n"));
    writeFileBytes(pathOf("empty.par"), {});
    // A real volume cut to 60 bytes: it begins like a PAR file but ends early, unlike text.par,
    // which is no PAR file from its first byte.
    Bytes head = readFileBytes(pathOf("a.p01"));
    head.resize(60);
    writeFileBytes(pathOf("truncated.p01"), head);
    std::filesystem::create_directories(pathOf("folder.par"));

    const std::vector<BadInputCase> cases = {
        {{"check", "missing.par"}, 4, "cannot load 'missing.par': No such file or directory"},
        // A directory stands for the sets in it.
        {{"info", "folder.par"}, 4, "no PAR set found in folder.par"},
        {{"repair", "-r", "folder.par"}, 4, "no PAR set found in folder.par or below"},
        {{"check", "text.par"}, 4, "cannot load 'text.par': "},
        {{"fix-names", "empty.par"}, 4, "cannot load 'empty.par': "},
        {{"monitor", "truncated.p01"}, 4, "cannot load 'truncated.p01': "},
        {{"check", "--frobnicate", "a.par"}, 3, "unknown option '--frobnicate'"},
        {{"check"}, 3, "needs a PARFILE"},
        {{"create", "--par1", "-n", "1", "nothere.rar"}, 6, "cannot read 'nothere.rar': No such file"},
        {{"create", "--par1", "folder.par"}, 6, "cannot read 'folder.par': is a directory"},
    };
    for (const BadInputCase& c : cases) {
        const CliResult result = run(c.arguments);
        const std::string what = ::testing::PrintToString(c.arguments) + "\n" + describe(result);
        EXPECT_EQ(result.exitCode, c.exitCode) << what;
        // Without --json, standard output stays empty on failure, so a script reading it gets no
        // partial result.
        EXPECT_TRUE(result.out.empty()) << what;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << what;
        EXPECT_TRUE(result.err.starts_with("vorlan-cli: ")) << what;
        EXPECT_NE(result.err.find(c.errorPart), std::string::npos) << what;

        // Code 3 marks command-line mistakes. The JSON rerun covers the failures to load or
        // create, codes 4 and 6.
        if (c.exitCode == 3) continue;
        std::vector<std::string> withJson = c.arguments;
        withJson.push_back("--json");
        const CliResult json = run(withJson);
        EXPECT_EQ(json.exitCode, c.exitCode) << describe(json);
        const JsonValue document = parseJson(json);
        EXPECT_EQ(document["result"].text, "failed");
        // The prefix "vorlan-cli: " is 12 characters and the line ends in a newline, so size - 13
        // characters from position 12 are the bare message. With the prefix put back, the last
        // JSON message must equal the error line without its newline.
        EXPECT_EQ(messagesOf(document).back(), "vorlan-cli: " + result.err.substr(12, result.err.size() - 13));
    }

    // The dialog's own refusals and the engine's are message boxes: several
    // lines, still the documented code.
    writeFileBytes(pathOf("zero.rar"), {});
    // An empty file does not count as selected, so nothing is left to protect. --yes rules out an
    // unanswered question as the cause.
    const CliResult empty = run({"create", "--par1", "--yes", "zero.rar"});
    EXPECT_EQ(empty.exitCode, 6) << describe(empty);
    EXPECT_NE(empty.err.find("No files have been selected."), std::string::npos) << empty.err;
    // Nine volumes for two recoverable files is over the limit of one volume per file.
    const CliResult tooMany = run({"create", "--par1", "-n", "9", "a.rar", "b.rar"});
    EXPECT_EQ(tooMany.exitCode, 6) << describe(tooMany);
    EXPECT_NE(tooMany.err.find("Cannot create more parity files than recoverable data files"),
              std::string::npos) << tooMany.err;
    // Covers the whole test: none of the failed calls above may leave a temporary file.
    EXPECT_TRUE(leftoverNames().empty());
}

} // namespace
} // namespace vorlan::testing
