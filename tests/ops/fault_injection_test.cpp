// SPDX-License-Identifier: MIT
// Every file-system call that create, repair, Fix names and a settings write
// make is made to fail in turn (EIO, ENOSPC, or a partial transfer), and each
// time: the outcome is either the whole success or a failure shown with its
// message and with every file as it was before, no temporary is left, and
// the same operation then succeeds without the fault.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/file_faults.h"
#include "app/settings_store.h"
#include "controller_fixture.h"
#include "io/staged_file.h"

namespace vorlan::testing {
namespace {

namespace fs = std::filesystem;

// Every entry of a directory with its content.
using Snapshot = std::map<std::string, Bytes>;

Snapshot snapshot(const fs::path& directory) {
    Snapshot files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        files[entry.path().filename().string()] = readBytes(entry.path());
    }
    return files;
}

// Makes the directory hold exactly `files` again.
void restore(const fs::path& directory, const Snapshot& files) {
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (files.count(entry.path().filename().string()) == 0) fs::remove(entry.path());
    }
    for (const auto& [name, content] : files) writeBytes(directory / name, content);
}

std::vector<std::string> names(const Snapshot& files) {
    std::vector<std::string> list;
    for (const auto& entry : files) list.push_back(entry.first);
    return list;
}

const char* kindName(FileCall kind) {
    switch (kind) {
    case FileCall::Open: return "open";
    case FileCall::Read: return "read";
    case FileCall::Write: return "write";
    case FileCall::Rename: return "rename";
    case FileCall::Sync: return "fsync";
    }
    return "?";
}

std::string describe(const FileFault& fault) {
    return std::string(kindName(fault.call)) + " #" + std::to_string(fault.ordinal) + " " +
           (fault.error == 0 ? std::string("short count") : std::strerror(fault.error));
}

constexpr FileCall kKinds[] = {FileCall::Open, FileCall::Read, FileCall::Write, FileCall::Rename,
                               FileCall::Sync};

// Calls of each kind that `operation` makes on files under `scope`.
template <typename Operation>
std::map<FileCall, std::uint64_t> countCalls(const fs::path& scope, Operation operation) {
    const FileFaultSession session(scope.string());
    operation();
    std::map<FileCall, std::uint64_t> counts;
    for (FileCall kind : kKinds) counts[kind] = session.count(kind);
    return counts;
}

// For every call counted: EIO, ENOSPC and, for transfers, a short count.
std::vector<FileFault> everyFault(const std::map<FileCall, std::uint64_t>& counts) {
    std::vector<FileFault> faults;
    for (const auto& [kind, count] : counts) {
        for (std::uint64_t ordinal = 1; ordinal <= count; ++ordinal) {
            faults.push_back({kind, ordinal, EIO});
            faults.push_back({kind, ordinal, ENOSPC});
            if (kind == FileCall::Read || kind == FileCall::Write) faults.push_back({kind, ordinal, 0});
        }
    }
    return faults;
}

bool anyStartsWith(const std::vector<std::string>& texts, const std::string& prefix) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.rfind(prefix, 0) == 0; });
}

bool anyContains(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

// A write, sync or rename that fails cannot be absorbed: the operation must
// fail and say so with the system's text.
bool mustFail(const FileFault& fault) {
    return fault.error != 0 &&
           (fault.call == FileCall::Write || fault.call == FileCall::Sync ||
            fault.call == FileCall::Rename);
}

std::string systemText(const FileFault& fault) { return std::strerror(fault.error); }

class FaultInjectionTest : public ControllerTest {
protected:
    // Every run reads the files afresh, so that each makes the same calls.
    void SetUp() override { setOption(options::rememberStates, 0); }

    // Files big enough for several 64 KiB blocks and pieces.
    static std::vector<SetFile> files() {
        return {{"alpha.bin", contentBytes(1000, 1)},
                {"beta.bin", contentBytes(150000, 2)},
                {"gamma.bin", contentBytes(70000, 3)}};
    }
};

TEST_F(FaultInjectionTest, CreateFailsWholeOrSucceedsWhole) {
    // An older set of the same name is there: it must survive every failure.
    writeSet({{"old.bin", contentBytes(5000, 7)}}, 1, "made");
    CreateRequest request;
    for (const SetFile& file : files()) {
        writeBytes(setDir_ / file.name, file.content);
        request.recoverableFiles.push_back(pathOf(file.name));
    }
    request.baseFileName = "made";
    request.outputDirectory = dir();
    request.volumeCount = 2;
    setOption(options::loadAfterCreate, 0);
    const Snapshot before = snapshot(setDir_.path());
    const auto create = [&] {
        view_.createRequests.push_back(request);
        controller_.createCommand();
    };

    const auto counts = countCalls(setDir_.path(), create);
    ASSERT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
    const Snapshot created = snapshot(setDir_.path());
    ASSERT_NE(created, before);
    ASSERT_EQ(created.count("made.p02"), 1u);

    const std::vector<FileFault> faults = everyFault(counts);
    ASSERT_GT(faults.size(), 60u);
    RecordProperty("faults", static_cast<int>(faults.size()));
    for (const FileFault& fault : faults) {
        SCOPED_TRACE(describe(fault));
        restore(setDir_.path(), before);
        view_.clearRecords();
        {
            const FileFaultSession session(dir(), fault);
            create();
            ASSERT_TRUE(session.fired());
        }
        const Snapshot after = snapshot(setDir_.path());
        const std::vector<std::string> texts = view_.messageTexts();
        if (fault.error == 0) {
            // A partial transfer is taken up where it stopped.
            EXPECT_TRUE(texts.empty()) << ::testing::PrintToString(texts);
            EXPECT_EQ(after, created);
            continue;
        }
        EXPECT_TRUE(anyStartsWith(texts, "Unable to generate parity archive: \n\n"))
            << ::testing::PrintToString(texts);
        if (mustFail(fault)) {
            EXPECT_TRUE(anyContains(texts, "Unable to write: " + systemText(fault)))
                << ::testing::PrintToString(texts);
        }
        EXPECT_EQ(names(after), names(before));
        EXPECT_TRUE(after == before) << "a file changed";
        EXPECT_FALSE(controller_.busy());

        view_.clearRecords();
        create();
        EXPECT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
        EXPECT_TRUE(snapshot(setDir_.path()) == created);
    }
}

TEST_F(FaultInjectionTest, RepairFailsWholeOrSucceedsWhole) {
    writeSet(files(), 2);
    const Snapshot good = snapshot(setDir_.path());
    fs::remove(setDir_ / "alpha.bin");
    Bytes damaged = readBytes(setDir_ / "beta.bin");
    damaged[140000] ^= 0x20;
    writeBytes(setDir_ / "beta.bin", damaged);
    const Snapshot before = snapshot(setDir_.path());
    const auto loadDamaged = [&] {
        restore(setDir_.path(), before);
        load();
        ASSERT_FALSE(allDataValid());
        view_.clearRecords();
    };

    loadDamaged();
    const auto counts = countCalls(setDir_.path(), [&] { controller_.repairCommand(); });
    ASSERT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
    ASSERT_TRUE(snapshot(setDir_.path()) == good);

    const std::vector<FileFault> faults = everyFault(counts);
    ASSERT_GT(faults.size(), 60u);
    RecordProperty("faults", static_cast<int>(faults.size()));
    int failures = 0;
    for (const FileFault& fault : faults) {
        SCOPED_TRACE(describe(fault));
        loadDamaged();
        {
            const FileFaultSession session(dir(), fault);
            controller_.repairCommand();
            ASSERT_TRUE(session.fired());
        }
        const Snapshot after = snapshot(setDir_.path());
        const std::vector<std::string> texts = view_.messageTexts();
        const bool restored = after == good;
        // Every file either as it was or rebuilt, never half of either. (A
        // read that fails in the check after a finished rebuild shows on
        // that file's status.)
        EXPECT_TRUE(restored || after == before) << ::testing::PrintToString(names(after));
        if (fault.error == 0) {
            EXPECT_TRUE(restored);
            EXPECT_TRUE(allDataValid());
            EXPECT_TRUE(texts.empty()) << ::testing::PrintToString(texts);
        } else if (!restored) {
            ++failures;
            EXPECT_TRUE(after == before) << "a file changed";
            EXPECT_EQ(names(after), names(before));
            EXPECT_TRUE(anyStartsWith(texts, "Unable to restore data files: \n\n"))
                << ::testing::PrintToString(texts);
            if (mustFail(fault)) {
                EXPECT_TRUE(anyContains(texts, "Unable to write: " + systemText(fault)))
                    << ::testing::PrintToString(texts);
            }
        } else {
            EXPECT_FALSE(mustFail(fault)) << "a failed write was reported as success";
            EXPECT_FALSE(anyStartsWith(texts, "Unable to restore data files: \n\n"));
        }
        EXPECT_FALSE(controller_.busy());

        if (!restored) {
            view_.clearRecords();
            controller_.repairCommand();
            EXPECT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
            EXPECT_TRUE(snapshot(setDir_.path()) == good);
        }
    }
    EXPECT_GT(failures, 0);
}

// The contents of the data files, whatever their names: what Fix names must
// never lose.
std::multiset<Bytes> dataContents(const Snapshot& files) {
    std::multiset<Bytes> contents;
    for (const auto& [name, content] : files) {
        if (name.rfind("set.", 0) != 0) contents.insert(content);
    }
    return contents;
}

TEST_F(FaultInjectionTest, FixNamesKeepsEveryFileAndFinishesOnTheNextRun) {
    writeSet(files(), 1);
    const Snapshot good = snapshot(setDir_.path());
    // Two files swapped (one must be moved aside first) and one renamed.
    fs::rename(setDir_ / "alpha.bin", setDir_ / "swap.tmp");
    fs::rename(setDir_ / "beta.bin", setDir_ / "alpha.bin");
    fs::rename(setDir_ / "swap.tmp", setDir_ / "beta.bin");
    fs::rename(setDir_ / "gamma.bin", setDir_ / "gamma.download");
    const Snapshot before = snapshot(setDir_.path());
    const auto fixNames = [&] {
        view_.renameAnswers.assign(1, true);
        controller_.fixNamesCommand();
        view_.renameAnswers.clear();
    };
    const auto loadMisnamed = [&] {
        restore(setDir_.path(), before);
        load();
        view_.clearRecords();
    };

    loadMisnamed();
    const auto counts = countCalls(setDir_.path(), fixNames);
    ASSERT_TRUE(view_.messages.empty()) << ::testing::PrintToString(view_.messageTexts());
    ASSERT_TRUE(snapshot(setDir_.path()) == good);
    ASSERT_GE(counts.at(FileCall::Rename), 4u);

    const std::vector<FileFault> faults = everyFault(counts);
    RecordProperty("faults", static_cast<int>(faults.size()));
    for (const FileFault& fault : faults) {
        SCOPED_TRACE(describe(fault));
        loadMisnamed();
        {
            const FileFaultSession session(dir(), fault);
            fixNames();
            ASSERT_TRUE(session.fired());
        }
        const Snapshot after = snapshot(setDir_.path());
        const std::vector<std::string> texts = view_.messageTexts();
        EXPECT_EQ(dataContents(after), dataContents(before)) << "a data file was lost";
        for (const char* par : {"set.par", "set.p01"}) EXPECT_EQ(after.at(par), good.at(par));
        if (fault.error == 0) {
            EXPECT_TRUE(after == good);
            EXPECT_TRUE(texts.empty()) << ::testing::PrintToString(texts);
        }
        if (fault.call == FileCall::Rename && fault.error != 0) {
            ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
            // The Parts' first line, the file that could not be renamed, then
            // the system's reason.
            EXPECT_EQ(texts[0].rfind("Unable to rename a file, cannot finish rename process.\n" +
                                         dir() + "/",
                                     0),
                      0u)
                << texts[0];
            EXPECT_NE(texts[0].find("\n\nThe error returned was: " + systemText(fault) + "\n\n"),
                      std::string::npos)
                << texts[0];
        }
        EXPECT_FALSE(controller_.busy());

        // Whatever names were left, the next run puts every file right.
        load();
        if (!allDataValid()) fixNames();
        EXPECT_TRUE(snapshot(setDir_.path()) == good)
            << ::testing::PrintToString(names(snapshot(setDir_.path())));
    }
}

TEST_F(FaultInjectionTest, SettingsWriteKeepsTheOldFileOrWritesTheNewOneWhole) {
    const fs::path storeDirectory = configHome_.path() / "Hollowmere";
    SettingsStore store = SettingsStore::forCurrentUser();
    ASSERT_TRUE(store.writeString("Options", "first", std::string(5000, 'a')));
    ASSERT_TRUE(store.writeInteger("Options", "second", 42));
    const Snapshot before = snapshot(storeDirectory);
    const auto write = [&] { return store.writeString("Options", "first", "new value"); };

    bool written = false;
    const auto counts = countCalls(storeDirectory, [&] { written = write(); });
    ASSERT_TRUE(written);
    const Snapshot changed = snapshot(storeDirectory);

    const std::vector<FileFault> faults = everyFault(counts);
    ASSERT_GT(faults.size(), 10u);
    RecordProperty("faults", static_cast<int>(faults.size()));
    for (const FileFault& fault : faults) {
        SCOPED_TRACE(describe(fault));
        restore(storeDirectory, before);
        bool result = false;
        {
            const FileFaultSession session(storeDirectory.string(), fault);
            result = write();
            ASSERT_TRUE(session.fired());
        }
        const Snapshot after = snapshot(storeDirectory);
        if (result) {
            // Only a partial transfer, or the directory's sync after the
            // rename published the new file, may go unnoticed.
            EXPECT_TRUE(fault.error == 0 || fault.call == FileCall::Sync ||
                        fault.call == FileCall::Open);
            EXPECT_TRUE(after == changed);
            EXPECT_EQ(store.readInteger("Options", "second", 0), 42u);
        } else {
            EXPECT_NE(fault.error, 0);
            EXPECT_TRUE(after == before) << ::testing::PrintToString(names(after));
        }
        EXPECT_TRUE(write());
        EXPECT_TRUE(snapshot(storeDirectory) == changed);
    }
}

// Temporaries of a killed run are removed by the next load; while some copy
// writes temporaries in the directory (here a StagedFile still alive) none
// there is touched, and neither is anything else ever.
TEST_F(FaultInjectionTest, StaleTemporariesGoLiveOnesStay) {
    writeSet(files(), 1);
    writeBytes(setDir_ / ".set.p01.vorlan-tmp-AbC123", contentBytes(100, 4));
    writeBytes(setDir_ / ".beta.bin.vorlan-tmp-zz9ZZ9", contentBytes(100, 5));
    writeBytes(setDir_ / ".notes.vorlan-tmp-short", contentBytes(10, 6));
    // Named as ours would be, but for no file of the set: a person's file.
    writeBytes(setDir_ / ".notes.vorlan-tmp-ABCDEF", contentBytes(10, 7));
    writeBytes(setDir_ / ".other.p01.vorlan-tmp-ABCDEF", contentBytes(10, 8));
    const Snapshot before = snapshot(setDir_.path());
    {
        StagedFile live;
        ASSERT_TRUE(live.create(dir(), "gamma.bin"));
        ASSERT_TRUE(live.append("x", 1));
        const std::string liveName = fs::path(live.temporaryPath()).filename().string();
        ASSERT_TRUE(isStagedFileName(liveName));

        load();
        Snapshot during = snapshot(setDir_.path());
        EXPECT_EQ(during.count(liveName), 1u);
        during.erase(liveName);
        EXPECT_TRUE(during == before);
        ASSERT_TRUE(live.commit());
    }
    EXPECT_EQ(readBytes(setDir_ / "gamma.bin"), Bytes{'x'});

    load();
    const Snapshot after = snapshot(setDir_.path());
    EXPECT_EQ(after.count(".set.p01.vorlan-tmp-AbC123"), 0u);
    EXPECT_EQ(after.count(".beta.bin.vorlan-tmp-zz9ZZ9"), 0u);
    EXPECT_EQ(after.count(".notes.vorlan-tmp-short"), 1u);
    EXPECT_EQ(after.count(".notes.vorlan-tmp-ABCDEF"), 1u);
    EXPECT_EQ(after.count(".other.p01.vorlan-tmp-ABCDEF"), 1u);

    // The settings store's own temporaries go at its next write.
    SettingsStore store = SettingsStore::forCurrentUser();
    ASSERT_TRUE(store.writeInteger("Options", "value", 1));
    const fs::path stale = store.file().string() + ".Xy12Z9";
    writeBytes(stale, contentBytes(10, 8));
    ASSERT_TRUE(store.writeInteger("Options", "value", 2));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(store.file().string() + ".lock"));
}

// Publishing replaces a regular file only: a directory in the way makes the
// commit fail and stays where it is, and the temporary goes.
TEST_F(FaultInjectionTest, CommitNeverMovesADirectoryAside) {
    fs::create_directory(setDir_ / "taken");
    writeBytes(setDir_ / "taken" / "inside", contentBytes(10, 1));
    StagedFile output;
    ASSERT_TRUE(output.create(dir(), "taken"));
    ASSERT_TRUE(output.append("data", 4));
    EXPECT_FALSE(output.commit());
    EXPECT_TRUE(fs::is_directory(setDir_ / "taken"));
    EXPECT_EQ(readBytes(setDir_ / "taken" / "inside"), contentBytes(10, 1));
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(setDir_.path())) {
        entries.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(entries, std::vector<std::string>{"taken"});
}

} // namespace
} // namespace vorlan::testing
