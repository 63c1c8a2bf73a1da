// SPDX-License-Identifier: MIT
#include "par1/parity_set.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <filesystem>

#include "io/stream_reader.h"
#include "hash/hash_file.h"
#include "support/par_fixture.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using namespace vorlan::testing;

// Runs ParitySet against real PAR sets written into a temporary directory. A test lays down a set
// with writeParSet, renames, copies or damages files, loads through one PAR file and compares the
// resulting list, texts and statuses. Loading finds the sibling volumes and marks just the chosen
// PAR file Valid, so the validation tests start from loaded records and call the validate methods
// afterwards. A failed load must empty the set and give its reason under the heading below. The
// last two tests check the naming functions and a set made by parchive.
const std::string kLoadFailure = "An error has occurred while trying to read the PAR file:\n\n";

class ParitySetTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // A failed ASSERT_TRUE returns from this helper only; the calling test carries on with
    // whatever the set then holds. Success also requires that the error text stays empty.
    void load(const std::string& file) {
        std::string error;
        ASSERT_TRUE(set.load(path(file), error)) << error;
        EXPECT_TRUE(error.empty());
    }

    // "name:status" for every PAR file, in list order.
    std::vector<std::string> parityList() const {
        std::vector<std::string> list;
        for (const auto& file : set.parityFiles) {
            list.push_back(file.name + ":" + statusLabel(file.status));
        }
        return list;
    }

    using Names = std::vector<std::string>;

    // Declared before the set, so it is destroyed after it: the directory outlives the object that
    // refers to its files.
    TempDirectory dir;
    ParitySet set;
};

// Two volumes plus the index file give three list entries. Only the file passed to load has been
// validated; its siblings are merely recognised and stay Unknown, as do the data files.
TEST_F(ParitySetTest, LoadsFromTheIndexFile) {
    const ParSetOnDisk disk = writeParSet(dir.path(), "set", sampleFiles(), 2);
    load("set.par");

    EXPECT_EQ(set.directory, dir.path().string());
    EXPECT_EQ(set.baseName, "set");
    EXPECT_EQ(set.generatorText, "Vorlan v2.9.0");
    EXPECT_EQ(set.setHash, disk.setHash);
    EXPECT_EQ(set.bitDepth, 8u);
    ASSERT_EQ(set.dataFiles.size(), 3u);
    for (const auto& file : set.dataFiles) {
        EXPECT_EQ(file.status, FileStatus::Unknown);
        EXPECT_EQ(file.directory, dir.path().string());
    }
    EXPECT_EQ(parityList(), (Names{"set.par:Valid", "set.p01:Unknown", "set.p02:Unknown"}));
    EXPECT_EQ(set.parityFiles[0].statusText, "Valid");
    EXPECT_EQ(set.parityFiles[1].statusText, "Unknown");
    EXPECT_EQ(set.parityFiles[2].volumeNumber, 2u);
}

// The Valid mark follows the file that was loaded, not the first entry. The order stays by volume
// number, so set.p03 is last although it was read first.
TEST_F(ParitySetTest, LoadsFromAVolume) {
    writeParSet(dir.path(), "set", sampleFiles(), 3);
    load("set.p03");
    EXPECT_EQ(set.baseName, "set");
    EXPECT_EQ(parityList(), (Names{"set.par:Unknown", "set.p01:Unknown", "set.p02:Unknown",
                                   "set.p03:Valid"}));
}

// For my.set.p01 the base name must be my.set. The second set, named my, puts files with the same
// beginning into the directory, so a cut at the first dot would point at the wrong set.
TEST_F(ParitySetTest, BaseNameIsCutAtTheLastDot) {
    writeParSet(dir.path(), "my.set", sampleFiles(), 1);
    writeParSet(dir.path(), "my", {{"other.bin", patternBytes(10, 4)}}, 1, true);
    load("my.set.p01");
    EXPECT_EQ(set.baseName, "my.set");
    EXPECT_EQ(parityList(), (Names{"my.set.par:Unknown", "my.set.p01:Valid"}));
}

TEST_F(ParitySetTest, LoadsAFileWithoutExtension) {
    writeParSet(dir.path(), "set", sampleFiles(), 1);
    std::filesystem::copy_file(dir / "set.p01", dir / "set");
    load("set");
    EXPECT_EQ(set.baseName, "set");
    // "set" itself fails the extension test; its twin set.p01 carries the same
    // control hash and is the one marked.
    EXPECT_EQ(parityList(), (Names{"set.par:Unknown", "set.p01:Valid"}));
}

TEST_F(ParitySetTest, LoadsByBareNameFromTheCurrentDirectory) {
    writeParSet(dir.path(), "set", sampleFiles(), 1);
    // The working directory belongs to the whole process. It is put back before the first
    // assertion, because a failing ASSERT would return early and leave later tests running in a
    // temporary directory that is gone.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::string error;
    const bool loaded = set.load("set.p01", error);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(loaded) << error;
    // Both paths are resolved after the old working directory is back, so a relative result such
    // as "." would name the wrong place and fail. canonical also evens out symbolic links in the
    // temporary path.
    EXPECT_EQ(std::filesystem::canonical(set.directory), std::filesystem::canonical(dir.path()));
    EXPECT_EQ(parityList(), (Names{"set.par:Unknown", "set.p01:Valid"}));
    EXPECT_EQ(set.dataFiles[0].directory, set.directory);
}

// Opens per file name in `directory` while `action` runs, seen through inotify.
// Closes are watched too: the queue merges identical consecutive events.
std::map<std::string, int> countOpens(const std::filesystem::path& directory,
                                      const std::function<void()>& action) {
    std::map<std::string, int> opens;
    // Non-blocking, so that the read loop below ends with an error result once the queue is empty
    // instead of waiting for further events.
    const int watcher = ::inotify_init1(IN_NONBLOCK);
    if (watcher < 0 || ::inotify_add_watch(watcher, directory.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ADD_FAILURE() << "inotify unavailable";
        return opens;
    }
    action();
    // The events are read in place through a cast pointer, so the buffer needs the alignment of
    // inotify_event.
    alignas(inotify_event) char buffer[65536];
    for (;;) {
        const ssize_t length = ::read(watcher, buffer, sizeof buffer);
        if (length <= 0) break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events on the watched directory itself, such as its opening for a listing, carry no
            // name and have len 0. They are left out, as are the close events.
            if (event->len > 0 && (event->mask & IN_OPEN) != 0) ++opens[event->name];
            // Events have variable length: len covers the name with its padding, so header plus
            // len leads to the start of the next one.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watcher);
    return opens;
}

// Loading reads the chosen file for its header and for its control hash, and
// every other PAR file for the probe and its header, nothing more.
TEST_F(ParitySetTest, LoadReadsEachFileOnlyAsOftenAsNeeded) {
    writeParSet(dir.path(), "set", sampleFiles(), 3);
    Md5Digest digest{};
    // Measures how many opens one hash of the file takes, so the expectation below does not depend
    // on how hashFile reads. A file that was not opened yields 0 from the map, which the next
    // assertion catches.
    const int hashOpens = countOpens(dir.path(), [&] {
        hashFile(path("set.p02"), digest, 1, 0, nullptr, nullptr, 32, StreamReader::kWholeFile);
    })["set.p02"];
    ASSERT_GT(hashOpens, 0);
    std::string error;
    const auto opens = countOpens(dir.path(), [&] { ASSERT_TRUE(set.load(path("set.p02"), error)); });
    // The whole map is compared, so opening any other file in the directory fails the test too.
    // For set.p02 the count is one header read plus the opens of one hash.
    EXPECT_EQ(opens, (std::map<std::string, int>{
                         {"set.par", 2}, {"set.p01", 2}, {"set.p02", 1 + hashOpens}, {"set.p03", 2}}));
}

// Base name and extension match in either case. Set.Q7R was written as volume 3 and still comes
// last, although its name no longer says so.
TEST_F(ParitySetTest, FindsVolumesWithUpperCaseNames) {
    writeParSet(dir.path(), "set", sampleFiles(), 3);
    std::filesystem::rename(dir / "set.p01", dir / "set.P01");
    std::filesystem::rename(dir / "set.p02", dir / "SET.pA2");
    std::filesystem::rename(dir / "set.p03", dir / "Set.Q7R");
    load("set.par");
    EXPECT_EQ(parityList(), (Names{"set.par:Valid", "set.P01:Unknown", "SET.pA2:Unknown",
                                   "Set.Q7R:Unknown"}));
}

TEST_F(ParitySetTest, IgnoresFilesOfOtherSetsAndOtherNames) {
    writeParSet(dir.path(), "set", sampleFiles(), 2);
    // Same name pattern, other set hash.
    const std::filesystem::path foreign = dir / "foreign";
    std::filesystem::create_directory(foreign);
    // Different data files give a different set hash, so the copy named set.p05 fits by name and
    // has to be refused by its header.
    writeParSet(foreign, "set", {{"x.bin", patternBytes(50, 5)}}, 5, false);
    std::filesystem::copy_file(foreign / "set.p05", dir / "set.p05");
    // Our own volume under names the discovery must pass over.
    for (const char* name : {"set.p011", "set.p1", "set.pxr", "set.zar", "sett.p03", "set.p03.bak"}) {
        std::filesystem::copy_file(dir / "set.p02", dir / name);
    }
    // A candidate name whose header cannot be read, and a directory.
    Bytes broken = readFileBytes(dir / "set.p01");
    putLe64(broken, 0x38, 99);
    // Must follow the patch: with the hash brought up to date, the altered header field is the one
    // thing wrong with the file.
    refreshControlHash(broken);
    writeFileBytes(dir / "set.p09", broken);
    std::filesystem::create_directory(dir / "set.p08");

    load("set.par");
    EXPECT_EQ(parityList(), (Names{"set.par:Valid", "set.p01:Unknown", "set.p02:Unknown"}));
}

// Three files claim volume 2 or 1. The exchange sort swaps set.p01 to the
// front and with it set.b.p02 ahead of set.a.p02, so set.b.p02 is the one
// kept (a stable sort would have kept set.a.p02).
TEST_F(ParitySetTest, OneFilePerVolumeNumberAsTheExchangeSortLeavesThem) {
    writeParSet(dir.path(), "set", sampleFiles(), 2);
    std::filesystem::remove(dir / "set.par");
    // The added .a and .b parts still pass as names of the set. In name order the volume numbers
    // are 2, 2, 1; swapping the first and third entries gives 1, 2, 2 with set.b.p02 in the
    // middle.
    std::filesystem::rename(dir / "set.p02", dir / "set.a.p02");
    std::filesystem::copy_file(dir / "set.a.p02", dir / "set.b.p02");
    load("set.p01");
    EXPECT_EQ(parityList(), (Names{"set.p01:Valid", "set.b.p02:Unknown"}));
}

TEST_F(ParitySetTest, ScanParityFilesRefreshesTheList) {
    writeParSet(dir.path(), "set", sampleFiles(), 1);
    load("set.par");
    // The same data files give the same set hash, so the new volumes 2 and 3 belong to the set
    // that is already loaded.
    writeParSet(dir.path(), "set", sampleFiles(), 3, false);
    std::filesystem::remove(dir / "set.par");
    // Starts with a dummy entry to show that the scan replaces the content of the vector and does
    // not append to it.
    std::vector<ParityFile> found{ParityFile{}};
    ASSERT_TRUE(set.scanParityFiles(found));
    std::vector<std::string> names;
    for (const auto& file : found) {
        names.push_back(file.name + ":" + file.statusText);
    }
    EXPECT_EQ(names, (Names{"set.p01:Unknown", "set.p02:Unknown", "set.p03:Unknown"}));

    set.directory = path("gone");
    EXPECT_FALSE(set.scanParityFiles(found));
}

TEST_F(ParitySetTest, LoadFailures) {
    writeParSet(dir.path(), "set", sampleFiles(), 2);
    load("set.par");  // a full set first: a failure must empty it

    // One failing load: prepare creates the file just before the call, and message is the expected
    // text without the common heading. The cases share one directory, so what an earlier one
    // prepared is still there for the later ones.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string file;
        std::string message;
    };
    // The heading, then the file and the reason it could not be read.
    const auto unreadable = [&](const std::string& name, const std::string& reason) {
        return "Unable to read file header\n\n" + path(name) + ": " + reason;
    };
    const Case cases[] = {
        {"missing", [] {}, "absent.par",
         unreadable("absent.par", "unable to open file: No such file or directory")},
        {"not a PAR file", [&] { writeFileBytes(dir / "text.par", Bytes(200, 'x')); }, "text.par",
         unreadable("text.par", "identifier mismatch, possibly invalid file?")},
        {"a directory", [&] { std::filesystem::create_directory(dir / "d.par"); }, "d.par",
         unreadable("d.par", "unable to open file: Is a directory")},
        {"damaged data area", [&] { flipByte(dir / "set.p02", 400); }, "set.p02",
         "Cannot validate file.\n\nThe file status is reported to be:\n\nCorrupt"},
        // Opening a FIFO for reading waits for a writer, for ever.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path("pipe.par").c_str(), 0600), 0); }, "pipe.par",
         unreadable("pipe.par", "unable to open file: not a regular file")},
        // One file twice: a rebuild of one entry would overwrite the other.
        {"a name listed twice",
         [&] {
             // The sample files already contain beta.bin, so the extra entry repeats a name with
             // different content.
             ParFileImage image = parImageFor(sampleFiles(), 0);
             image.entries.push_back(entryFor("beta.bin", patternBytes(10, 9)));
             writeFileBytes(dir / "twice.par", image.bytes());
         },
         "twice.par", "The PAR file lists the data file beta.bin twice"},
    };
    ::alarm(30);  // a hang fails the test instead of stalling the run
    for (const auto& c : cases) {
        c.prepare();
        std::string error;
        EXPECT_FALSE(set.load(path(c.file), error)) << c.what;
        EXPECT_EQ(error, kLoadFailure + c.message) << c.what;
        // The first case has to clear the full set loaded above; the later ones show that a failed
        // load leaves nothing half filled.
        EXPECT_TRUE(set.directory.empty() && set.baseName.empty() && set.dataFiles.empty() &&
                    set.parityFiles.empty()) << c.what;
    }
    ::alarm(0);
    // The set loads again afterwards.
    load("set.p01");
    // set.p02 is damaged in its data area, which the scan does not read.
    EXPECT_EQ(parityList(), (Names{"set.par:Unknown", "set.p01:Valid", "set.p02:Unknown"}));
}

// The PAR file opens but its directory cannot be listed (execute without read
// permission). Root is not bound by permissions, so the load runs in a child
// process that gives up root first.
TEST_F(ParitySetTest, UnlistableDirectoryFailsTheScan) {
    writeParSet(dir.path(), "set", sampleFiles(), 1);
    const std::string expected = kLoadFailure + "Unable to scan the directory for PAR files";
    // The child leaves through _exit on every path, so the destructor of its copy of the temporary
    // directory does not run and delete the files under the parent. Its verdict travels in the
    // exit code.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0) {
            // Ownership changes while the process is still root, and the group goes before the
            // user: after setuid the right to do either is lost.
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                if (::chown(entry.path().c_str(), kNobody, kNobody) != 0) ::_exit(2);
            }
            if (::chown(dir.path().c_str(), kNobody, kNobody) != 0 || ::setgid(kNobody) != 0 ||
                ::setuid(kNobody) != 0) {
                ::_exit(2);
            }
        }
        // Write and execute without read: a file inside can be opened by its name, but the
        // directory cannot be listed.
        if (::chmod(dir.path().c_str(), 0300) != 0) ::_exit(2);
        ParitySet isolated;
        std::string error;
        const bool loaded = isolated.load(path("set.par"), error);
        ::_exit(!loaded && error == expected && isolated.dataFiles.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Comes after waitpid, so the child is finished with the directory, and before the assertion,
    // so the directory can be listed and removed even when the test fails.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong result, 2: could not set the test up";
}

// Loads a small set whose data records stand in the order one.bin, two.bin, three.bin. The parity
// list is set.par at index 0 and set.p01 at index 1, and the tests rely on these positions.
class MisnamedTest : public ParitySetTest {
protected:
    // Two data files of equal size, so one can carry the other's content.
    void SetUp() override {
        files = {{"one.bin", patternBytes(4096, 11)},
                 {"two.bin", patternBytes(4096, 12)},
                 {"three.bin", patternBytes(500, 13)}};
        writeParSet(dir.path(), "set", files, 1);
        load("set.par");
    }
    std::vector<FixtureFile> files;
};

// For a data file the result false signals Misnamed, not damage: a corrupt, short or missing file
// still returns true. two.bin keeps its own content and therefore stays Valid.
TEST_F(MisnamedTest, FileHoldingAnotherFilesContentIsMisnamed) {
    writeFileBytes(dir / "one.bin", files[1].content);
    EXPECT_FALSE(set.validateDataFile(set.dataFiles[0], 3, 0, nullptr, nullptr));
    EXPECT_EQ(set.dataFiles[0].status, FileStatus::Misnamed);
    EXPECT_EQ(set.dataFiles[0].statusText, "File is misnamed, should be two.bin");

    EXPECT_TRUE(set.validateDataFile(set.dataFiles[1], 3, 1, nullptr, nullptr));
    EXPECT_EQ(set.dataFiles[1].status, FileStatus::Valid);
}

TEST_F(MisnamedTest, OnlyFilesReadToTheEndCanBeMisnamed) {
    // Corrupt with no match elsewhere: stays Corrupt, result true.
    flipByte(dir / "one.bin", 0);
    EXPECT_TRUE(set.validateDataFile(set.dataFiles[0], 1, 0, nullptr, nullptr));
    EXPECT_EQ(set.dataFiles[0].statusText, "Corrupt");

    // A short file holding another file's prefix is Error, never Misnamed;
    // likewise a longer one.
    Bytes prefix = files[1].content;
    // 4000 of the 4096 recorded bytes remain, which gives the 96 missing bytes in the text below.
    prefix.resize(4000);
    writeFileBytes(dir / "one.bin", prefix);
    EXPECT_TRUE(set.validateDataFile(set.dataFiles[0], 1, 0, nullptr, nullptr));
    EXPECT_EQ(set.dataFiles[0].status, FileStatus::Error);
    EXPECT_EQ(set.dataFiles[0].statusText, "File is incomplete by 96 bytes");

    // three.bin holds one.bin's content: wrong size, so Corrupt by size only.
    writeFileBytes(dir / "three.bin", files[0].content);
    EXPECT_TRUE(set.validateDataFile(set.dataFiles[2], 1, 0, nullptr, nullptr));
    // 4096 bytes instead of 500 are 3596 too many, and 3596 / 1024 rounds to 3.51.
    EXPECT_EQ(set.dataFiles[2].statusText, "File is large by 3.51KB");
}

TEST_F(MisnamedTest, IndexCheckedValidation) {
    std::string error;
    // Three data files have the indices 0 to 2 and two PAR files 0 and 1, so 3 here and 2 below
    // are the first values out of range.
    EXPECT_FALSE(set.validateDataFileAt(3, 1, 0, nullptr, nullptr, error));
    EXPECT_EQ(error, "Cannot validate data file (index out of range)");
    error.clear();
    EXPECT_FALSE(set.validateParityFileAt(2, 1, 0, nullptr, nullptr, error));
    EXPECT_EQ(error, "Cannot validate parity file (index out of range)");

    // Cleared once for the next three calls. The error text is for a bad index; a missing data
    // file or a corrupt volume shows in the status and leaves it empty.
    error.clear();
    std::filesystem::remove(dir / "three.bin");
    EXPECT_TRUE(set.validateDataFileAt(2, 1, 0, nullptr, nullptr, error));
    EXPECT_EQ(set.dataFiles[2].status, FileStatus::Missing);
    EXPECT_TRUE(set.validateParityFileAt(1, 1, 0, nullptr, nullptr, error));
    EXPECT_EQ(set.parityFiles[1].status, FileStatus::Valid);
    flipByte(dir / "set.p01", 100);
    EXPECT_FALSE(set.validateParityFileAt(1, 1, 0, nullptr, nullptr, error));
    EXPECT_EQ(set.parityFiles[1].status, FileStatus::Corrupt);
    EXPECT_TRUE(error.empty());
}

TEST(VolumeNaming, NamesAndDiscoveryTest) {
    // The letter moves on every hundred volumes from p, and the rest forms two digits: 255 gives r
    // and 55. Volume 0 is the index file.
    const std::pair<std::uint32_t, const char*> names[] = {
        {0, "s.par"}, {1, "s.p01"}, {9, "s.p09"}, {99, "s.p99"},
        {100, "s.q00"}, {199, "s.q99"}, {200, "s.r00"}, {255, "s.r55"},
    };
    for (const auto& [volume, name] : names) {
        EXPECT_EQ(volumeFileName("s", volume), name);
    }
    // The accepted samples have p or q, then a digit or a, then a digit or r, in either case. Each
    // refused one breaks this by its length or by one character.
    for (const char* yes : {"par", "PAR", "p01", "P99", "q00", "pa7", "q3r", "QAR"}) {
        EXPECT_TRUE(isParityExtension(yes)) << yes;
    }
    for (const char* no : {"", "p", "p0", "p001", "r01", "pb1", "p0x", "zar", "pa", "ppr"}) {
        EXPECT_FALSE(isParityExtension(no)) << no;
    }
}

// A set written by another PAR tool loads, and every file of it checks Valid.
TEST(ParitySetInterop, LoadsASetWrittenByParchive) {
    if (!std::filesystem::exists("/usr/bin/parchive")) GTEST_SKIP() << "parchive not installed";
    TempDirectory dir;
    const auto files = sampleFiles();
    for (const auto& file : files) writeFileBytes(dir / file.name, file.content);
    // Changing into the directory first lets the tool be given bare file names, which are compared
    // with the recorded names below.
    const std::string command = "cd '" + dir.path().string() +
                                "' && /usr/bin/parchive a -n2 set.par alpha.bin beta.bin gamma.bin"
                                " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    ParitySet set;
    std::string error;
    ASSERT_TRUE(set.load((dir / "set.p02").string(), error)) << error;
    // rfind with position 0 tests for a prefix, so the version that follows may differ between
    // installations.
    EXPECT_EQ(set.generatorText.rfind("PAR v", 0), 0u) << set.generatorText;
    EXPECT_EQ(set.setHash, setHashOf(files));
    ASSERT_EQ(set.dataFiles.size(), 3u);
    ASSERT_EQ(set.parityFiles.size(), 3u);
    for (std::size_t i = 0; i < set.dataFiles.size(); ++i) {
        EXPECT_EQ(set.dataFiles[i].name, files[i].name);
        EXPECT_TRUE(set.validateDataFile(set.dataFiles[i], 3, static_cast<std::uint32_t>(i), nullptr, nullptr));
        EXPECT_EQ(set.dataFiles[i].status, FileStatus::Valid) << set.dataFiles[i].statusText;
        // The hash covers at most the first 16384 bytes; a shorter file is hashed whole.
        EXPECT_EQ(set.dataFiles[i].md5First16k,
                  md5Of(files[i].content.data(), std::min<std::size_t>(files[i].content.size(), 16384)));
    }
    for (std::uint32_t v = 0; v < 3; ++v) {
        ParityFile& file = set.parityFiles[v];
        EXPECT_EQ(file.volumeNumber, v);
        // The index file carries no parity data, whereas each volume holds as many bytes as the
        // largest data file.
        EXPECT_EQ(file.dataSize, v == 0 ? 0u : 17000u);
        EXPECT_TRUE(set.validateParityFile(file, 1, 0, nullptr, nullptr)) << file.name;
        EXPECT_EQ(file.status, FileStatus::Valid) << file.name;
    }
}

} // namespace
} // namespace vorlan
