// SPDX-License-Identifier: MIT
#include "set/rename_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "par1/data_file.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using testing::TempDirectory;
namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed at the end of the statement and the
// content is on disk when the function returns. An existing file is truncated.
void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so tests that
// care about the difference also check existence or the directory listing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Name -> content of every entry; temporary names are reported as
// "<tmp>_NAME" so that expectations need not know the random digits.
std::map<std::string, std::string> directoryContents(const fs::path& directory) {
    // Static, so the pattern is compiled once. It wants exactly eight lowercase hex digits before
    // the underscore: 0012ab34_B is reduced to its B part, while 12ab34_B keeps its full name.
    static const std::regex temporary("^[0-9a-f]{8}_(.*)$");
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        std::smatch match;
        if (std::regex_match(name, match, temporary)) name = "<tmp>_" + match[1].str();
        // Two temporaries made for the same name collapse into one key here. Without this check
        // the second would silently replace the first in the map.
        EXPECT_EQ(contents.count(name), 0u) << name;
        contents[name] = entry.is_directory() ? "<dir>" : readFile(entry.path());
    }
    return contents;
}

// Records the Stop/Pause switching and the progress texts, in order.
struct CallLog {
    std::vector<std::string> calls;
    // Optional hook, run after the text has been logged. A test can use it to change the directory
    // between two steps of a running plan.
    std::function<void(const std::string&)> onProgress;

    // The returned callable holds a pointer to this log, so the log must outlive every use of it.
    StopPauseEnabler enabler() {
        return [this](bool enabled) { calls.push_back(enabled ? "enable" : "disable"); };
    }
    // Static because it is passed as a plain function pointer, with the log travelling separately
    // as self. The percentage is cut to a whole number, so 49.9 is logged as 49.
    static bool progress(void* self, const std::string& text, float percent) {
        auto* log = static_cast<CallLog*>(self);
        log->calls.push_back(text + " " + std::to_string(static_cast<int>(percent)));
        if (log->onProgress) log->onProgress(text);
        return false;  // a cancel answer must not stop the renames
    }
};

// One table row: directory contents before, the renames as from and to pairs in plan order, and
// the expected contents in the form directoryContents returns.
struct PlanCase {
    const char* what;
    std::map<std::string, std::string> before;
    std::vector<std::pair<std::string, std::string>> renames;
    std::map<std::string, std::string> after;
};

TEST(ApplyRenamePlan, CyclesAndChainsEndWithEveryFileUnderItsProperName) {
    // File contents stand for identity: after the swap, B holding "a" proves that the former A
    // moved there. A file that occupies a proper name without being renamed by the plan ends under
    // a temporary name. The last case needs a file system that tells B from b.
    const std::vector<PlanCase> cases = {
        {"swap", {{"A", "a"}, {"B", "b"}}, {{"A", "B"}, {"B", "A"}}, {{"B", "a"}, {"A", "b"}}},
        {"unrelated file on the proper name",
         {{"X", "x"}, {"B", "old b"}},
         {{"X", "B"}},
         {{"B", "x"}, {"<tmp>_B", "old b"}}},
        {"free proper name", {{"A", "a"}}, {{"A", "B"}}, {{"B", "a"}}},
        {"three-cycle",
         {{"A", "a"}, {"B", "b"}, {"C", "c"}},
         {{"A", "B"}, {"B", "C"}, {"C", "A"}},
         {{"B", "a"}, {"C", "b"}, {"A", "c"}}},
        {"chain into a free name",
         {{"A", "a"}, {"B", "b"}},
         {{"A", "B"}, {"B", "C"}},
         {{"B", "a"}, {"C", "b"}}},
        {"names differing in case are different files",
         {{"x", "x"}, {"B", "old B"}, {"b", "b"}},
         {{"x", "B"}, {"b", "C"}},
         {{"B", "x"}, {"<tmp>_B", "old B"}, {"C", "b"}}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory directory;
        for (const auto& [name, content] : c.before) writeFile(directory / name, content);
        RenamePlan plan;
        // The two lists are parallel: the entry at one index is renamed to the proper name at the
        // same index.
        for (const auto& [from, to] : c.renames) {
            plan.currentNames.push_back(from);
            plan.properNames.push_back(to);
        }
        std::vector<DataFile> dataFiles;
        // Also covers a call with no data files, no enabler and no progress callback.
        applyRenamePlan(directory.path().string(), plan, dataFiles, {}, nullptr, nullptr);
        EXPECT_EQ(directoryContents(directory.path()), c.after);
    }
}

TEST(ApplyRenamePlan, MarksDataFilesUnderTheirProperNamesValid) {
    TempDirectory directory;
    writeFile(directory / "one.tmp", "1");
    writeFile(directory / "two.tmp", "2");
    std::vector<DataFile> dataFiles(4);
    const char* names[] = {"one.rar", "two.rar", "Two.rar", "three.rar"};
    // Each entry starts as Missing, so a Valid status afterwards can only come from the call.
    // Two.rar differs from a proper name in case alone, and three.rar is not in the plan.
    for (std::size_t i = 0; i < dataFiles.size(); ++i) {
        dataFiles[i].name = names[i];
        dataFiles[i].status = FileStatus::Missing;
        dataFiles[i].statusText = "Missing";
    }
    RenamePlan plan{{"one.tmp", "two.tmp"}, {"one.rar", "two.rar"}};

    CallLog log;
    applyRenamePlan(directory.path().string(), plan, dataFiles, log.enabler(), &CallLog::progress,
                    &log);

    EXPECT_EQ(dataFiles[0].status, FileStatus::Valid);
    EXPECT_EQ(dataFiles[0].statusText, "Valid");
    EXPECT_EQ(dataFiles[1].status, FileStatus::Valid);
    EXPECT_EQ(dataFiles[2].status, FileStatus::Missing);  // exact name only
    EXPECT_EQ(dataFiles[3].status, FileStatus::Missing);
    // The numbers count phases, not files: a plan with a single rename also reports 2 of 2. The
    // second text and the final enable show that the false returned by progress did not stop the
    // work.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"disable", "Renaming files (1 of 2)... 0",
                                                   "Renaming files (2 of 2)... 0", "enable"}));
}

TEST(ApplyRenamePlan, FailureMidwayStopsThereAndKeepsWhatWasDone) {
    TempDirectory directory;
    writeFile(directory / "A", "a");
    writeFile(directory / "D", "d");
    std::vector<DataFile> dataFiles(2);
    dataFiles[0].name = "B";
    dataFiles[1].name = "E";
    // The middle entry has no file behind it, so the first rename succeeds, the second fails with
    // ENOENT and the third is not reached.
    RenamePlan plan{{"A", "gone", "D"}, {"B", "C", "E"}};

    CallLog log;
    try {
        applyRenamePlan(directory.path().string(), plan, dataFiles, log.enabler(), nullptr,
                        nullptr);
        FAIL() << "no error";
    } catch (const RenameError& error) {
        // The message names the source path that could not be renamed, followed by the system's
        // text for the error.
        EXPECT_EQ(std::string(error.what()),
                  "Unable to rename a file, cannot finish rename process.\n" +
                      (directory / "gone").string() + "\n\nThe error returned was: " +
                      std::strerror(ENOENT) +
                      "\n\nDon't worry, your files are all still there, some of them may\n"
                      "just have strange names.");
    }
    EXPECT_EQ(directoryContents(directory.path()),
              (std::map<std::string, std::string>{{"B", "a"}, {"D", "d"}}));
    EXPECT_EQ(dataFiles[0].status, FileStatus::Valid);
    // The test never sets a status, so Unknown is what a new entry starts with, and E keeps it
    // because D was not renamed.
    EXPECT_EQ(dataFiles[1].status, FileStatus::Unknown);
    // Stop/Pause is enabled again even though the call ends in an exception.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"disable", "enable"}));
}

TEST(ApplyRenamePlan, FileAppearingOnAProperNameIsNeverOverwritten) {
    TempDirectory directory;
    writeFile(directory / "A", "a");
    RenamePlan plan{{"A"}, {"B"}};
    CallLog log;
    // Phase 1 found B free; B appears before phase 2 renames onto it.
    log.onProgress = [&](const std::string& text) {
        // This text is reported before phase 2 makes its first rename, which gives the hook its
        // chance to occupy B.
        if (text == "Renaming files (2 of 2)...") writeFile(directory / "B", "intruder");
    };
    std::vector<DataFile> dataFiles;
    try {
        applyRenamePlan(directory.path().string(), plan, dataFiles, {}, &CallLog::progress, &log);
        FAIL() << "no error";
    } catch (const RenameError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(std::string("The error returned was: ") +
                                                       std::strerror(EEXIST) + "\n\n"));
    }
    EXPECT_EQ(directoryContents(directory.path()),
              (std::map<std::string, std::string>{{"A", "a"}, {"B", "intruder"}}));
}

TEST(ApplyRenamePlan, RefusesNamesThatAreNotBareFileNamesBeforeTouchingAnything) {
    // Bad names are tried on both sides of a rename. The last one is built with an explicit length
    // of 3, because a plain literal would end at the null byte and become the acceptable name B.
    const std::vector<std::pair<std::string, std::string>> unsafe = {
        {"A", ""},      {"A", "."},     {"A", ".."},          {"A", "sub/B"},
        {"A", "../B"},  {"..", "B"},    {"/etc/passwd", "B"}, {"A", std::string("B\0C", 3)},
    };
    for (const auto& [from, to] : unsafe) {
        SCOPED_TRACE(from + " -> " + to);
        TempDirectory directory;
        fs::create_directory(directory / "sub");
        writeFile(directory / "A", "a");
        writeFile(directory / "B", "b");  // would be moved aside by phase 1
        // The bad pair comes second, behind a valid one. Checking each pair just before renaming
        // it would already have moved B, so the whole plan has to be checked first.
        RenamePlan plan{{"B", from}, {"Z", to}};
        CallLog log;
        std::vector<DataFile> dataFiles;
        EXPECT_THROW(applyRenamePlan(directory.path().string(), plan, dataFiles, log.enabler(),
                                     &CallLog::progress, &log),
                     RenameError);
        // The refusal comes before Stop/Pause is disabled and before the first progress text.
        EXPECT_TRUE(log.calls.empty());
        EXPECT_EQ(directoryContents(directory.path()),
                  (std::map<std::string, std::string>{{"A", "a"}, {"B", "b"}, {"sub", "<dir>"}}));
    }
    // Inconsistent lists are refused too.
    RenamePlan uneven{{"A", "B"}, {"C"}};
    std::vector<DataFile> dataFiles;
    EXPECT_THROW(applyRenamePlan("/nonexistent", uneven, dataFiles, {}, nullptr, nullptr),
                 RenameError);
}

TEST(MakeTemporaryName, EightHexDigitsUnderscoreNameAndFree) {
    TempDirectory directory;
    const std::regex shape("^[0-9a-f]{8}_name\\.rar$");
    // Calls within one second start from the same seed and draw the same sequence, so later rounds
    // must step past the names already taken.
    for (int i = 0; i < 20; ++i) {
        const std::string name = makeTemporaryName(directory.path().string(), "name.rar");
        EXPECT_TRUE(std::regex_match(name, shape)) << name;
        EXPECT_FALSE(fs::exists(directory / name));
        writeFile(directory / name, "");  // the next call must avoid it
    }
    // A repeated name would have overwritten an earlier file and left fewer than twenty entries.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator()),
              20);
}

// The names the generator draws for a seed, in order.
std::vector<std::string> drawnNames(unsigned seed, const std::string& name, int count) {
    // Must mirror the generator exactly: same seed, high half drawn before the low half, same
    // formatting. Otherwise the tests below would occupy the wrong names.
    std::srand(seed);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        // Each half keeps 15 bits, so a high half of 0x1234 and a low half of 0x0056 give the
        // digits 12340056.
        const unsigned high = static_cast<unsigned>(std::rand()) & 0x7FFFu;
        const unsigned low = static_cast<unsigned>(std::rand()) & 0x7FFFu;
        // Eight digits and the terminating null.
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", (high << 16) | low);
        names.push_back(std::string(digits) + "_" + name);
    }
    return names;
}

TEST(MakeTemporaryName, GivesUpAfterOneHundredTakenNames) {
    // The generator is seeded from the clock in seconds: repeat until the
    // occupied names and the call fall within the same second.
    for (int tries = 0; tries < 10; ++tries) {
        TempDirectory directory;
        const std::time_t second = std::time(nullptr);
        const auto names = drawnNames(static_cast<unsigned>(second), "f", 100);
        // With the first 99 names taken, the call has to reach its last attempt. It can return
        // names[99] only by seeding afresh, since drawnNames has already advanced the shared
        // generator by a hundred names.
        for (std::size_t i = 0; i < 99; ++i) writeFile(directory / names[i], "");
        const std::string hundredth = makeTemporaryName(directory.path().string(), "f");
        writeFile(directory / names[99], "");
        const std::string none = makeTemporaryName(directory.path().string(), "f");
        // If the second changed, the call may have drawn from another seed, so this try is dropped
        // before anything is compared.
        if (std::time(nullptr) != second) continue;
        EXPECT_EQ(hundredth, names[99]);
        EXPECT_EQ(none, "");
        return;
    }
    FAIL() << "the clock kept changing seconds";
}

TEST(ApplyRenamePlan, NoFreeTemporaryNameFailsWithItsMessage) {
    for (int tries = 0; tries < 10; ++tries) {
        TempDirectory directory;
        const std::time_t second = std::time(nullptr);
        // B is occupied by a file the plan does not rename, so it needs a temporary name, and all
        // hundred candidates are taken.
        for (const std::string& name : drawnNames(static_cast<unsigned>(second), "B", 100)) {
            writeFile(directory / name, "");
        }
        writeFile(directory / "A", "a");
        writeFile(directory / "B", "b");
        RenamePlan plan{{"A"}, {"B"}};
        std::vector<DataFile> dataFiles;
        // Stays empty if nothing is thrown, which then fails the comparison below.
        std::string message;
        try {
            applyRenamePlan(directory.path().string(), plan, dataFiles, {}, nullptr, nullptr);
        } catch (const RenameError& error) {
            message = error.what();
        }
        if (std::time(nullptr) != second) continue;
        // Unlike a failed rename, this message carries neither a path nor a system error text.
        EXPECT_EQ(message,
                  "Unable to get a temporary name, cannot finish rename process.\n\nDon't worry, "
                  "your files are all still there, some of them may\njust have strange names.");
        EXPECT_EQ(readFile(directory / "A"), "a");
        EXPECT_EQ(readFile(directory / "B"), "b");
        return;
    }
    FAIL() << "the clock kept changing seconds";
}

TEST(RenameWithoutReplacing, BothWaysMoveToAFreeNameAndRefuseATakenOne) {
    // Both functions share one signature and one contract: 0 on success, otherwise the errno value
    // as the result.
    for (auto* rename : {&renameWithoutReplacing, &renameByLinking}) {
        TempDirectory directory;
        const std::string from = (directory / "from").string();
        const std::string free = (directory / "free").string();
        const std::string taken = (directory / "taken").string();
        writeFile(from, "moving");
        writeFile(taken, "staying");

        EXPECT_EQ(rename(from, taken), EEXIST);
        EXPECT_EQ(readFile(from), "moving");
        EXPECT_EQ(readFile(taken), "staying");

        EXPECT_EQ(rename(from, free), 0);
        // A move made through a second link could leave both names behind, so the old one is
        // checked as well.
        EXPECT_FALSE(fs::exists(from));
        EXPECT_EQ(readFile(free), "moving");
        // Now the source is missing and the target is taken; the missing source decides the
        // result.
        EXPECT_EQ(rename(from, free), ENOENT);
    }
}

} // namespace
} // namespace vorlan
