// SPDX-License-Identifier: MIT
#include "par1/creation_engine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/file_faults.h"
#include "app/options.h"
#include "hash/md5_hasher.h"
#include "support/engine_fixture.h"

namespace vorlan {
namespace {

using testing::Bytes;
using testing::FixtureFile;
using testing::patternBytes;
using testing::ProgressLog;
using testing::readFileBytes;

// Runs createParity on small sets and checks the PAR files it writes, the records it fills in and
// the messages it shows. The usual path is writeDataFiles, then create, which rebuilds the records
// and calls the engine, then checkedDataArea, which reads a PAR file back and hands its data to be
// compared with reference parity. Failing runs are judged by their message and by what is left on
// disk. The fixture members hold the state of the latest run, so checkedDataArea has to follow a
// successful create.
constexpr const char* kHeading = "Unable to generate parity archive: \n\n";

class CreationEngineTest : public testing::EngineTest {
protected:
    // Builds new records and PAR file entries on each call, so one test can run the engine many
    // times without hashes carried over in them. It does not call writeDataFiles; a test does that
    // first, and may damage the files in between.
    bool create(const std::vector<FixtureFile>& files, std::uint32_t volumes,
                ProgressLog* log = nullptr) {
        records_ = dataRecords(files);
        parity_ = parityRecords("set", volumes);
        // Without a log both the callback and its context are null, so such a run has no progress
        // reports and no way to be cancelled.
        return createParity(setHash_, parity_, records_, log ? &ProgressLog::callback : nullptr,
                            log, ui_);
    }

    // The data area of a written PAR file, after checking what every PAR
    // file must satisfy: a header that reads back with our records, the
    // set hash, and a control hash over everything from offset 32.
    Bytes checkedDataArea(std::uint32_t volume, const std::vector<FixtureFile>& files) {
        const std::filesystem::path path = pathOf(testing::volumeName("set", volume));
        const Bytes bytes = readFileBytes(path);
        ParityFile read;
        std::string generator;
        std::vector<DataFile> entries;
        // The checks here are EXPECT and not ASSERT because a fatal gtest assertion needs a
        // function returning void, and this one returns Bytes. A failed check is therefore
        // recorded and the function runs on.
        EXPECT_TRUE(read.readHeader(setDir().string(), path.filename().string(), generator, entries));
        EXPECT_EQ(read.volumeNumber, volume);
        EXPECT_EQ(read.setHash, testing::setHashOf(files));
        EXPECT_EQ(read.setHash, setHash_);
        EXPECT_EQ(read.setHash, parity_[volume].setHash);
        // In the PAR 1.0 layout the control hash itself fills bytes 16 to 31, so the hashed range
        // begins right behind it.
        EXPECT_EQ(read.controlHash, md5Of(bytes.data() + 32, bytes.size() - 32));
        EXPECT_EQ(read.controlHash, parity_[volume].controlHash);
        EXPECT_EQ(entries.size(), files.size());
        // Bounding by both sizes keeps a wrong entry count, already reported above, from becoming
        // an access past the end of entries.
        for (std::size_t i = 0; i < files.size() && i < entries.size(); ++i) {
            const Bytes& content = files[i].content;
            EXPECT_EQ(entries[i].name, files[i].name);
            EXPECT_EQ(entries[i].fileSize, content.size());
            EXPECT_EQ(entries[i].recoverable, files[i].recoverable);
            EXPECT_EQ(entries[i].fileMd5, md5Of(content.data(), content.size()));
            // The clamp keeps the hash inside short contents: 1000 bytes are hashed as 1000, while
            // 200000 bytes are hashed as 16384.
            EXPECT_EQ(entries[i].md5First16k,
                      md5Of(content.data(), std::min<std::size_t>(content.size(), 16384)));
            // The entries come from the file on disk and records_ from the vector handed to the
            // engine, so the fingerprints must reach both places.
            EXPECT_EQ(records_[i].fileMd5, entries[i].fileMd5);
            EXPECT_EQ(records_[i].md5First16k, entries[i].md5First16k);
        }
        // An offset equal to the file size is allowed and gives an empty data area, which is what
        // the tests expect of the index file.
        EXPECT_LE(read.dataOffset, bytes.size());
        return Bytes(bytes.begin() + read.dataOffset, bytes.end());
    }

    // In the order of the files passed to create, so index i is the same file in both lists.
    std::vector<DataFile> records_;
    // Indexed by volume number: entry 0 is the index file and entry 1 the first recovery volume.
    std::vector<ParityFile> parity_;
    Md5Digest setHash_{};
};

// With a single input there is nothing to combine it with, so the first volume must equal that
// file byte for byte.
TEST_F(CreationEngineTest, OneFileOneVolumeHoldsTheFileItself) {
    const std::vector<FixtureFile> files = {{"only.bin", patternBytes(100000, 1)}};
    writeDataFiles(files);
    ProgressLog log;
    ASSERT_TRUE(create(files, 1, &log)) << ::testing::PrintToString(messageTexts());
    EXPECT_EQ(checkedDataArea(1, files), files[0].content);
    EXPECT_TRUE(checkedDataArea(0, files).empty());
    EXPECT_TRUE(testing::leftoverTemporaries(setDir()).empty());
    EXPECT_TRUE(ui_.messages.empty());
    // 100000 bytes make one full stripe of 65536 and a second of 34464, with one report for each.
    EXPECT_EQ(log.count("Generating parity data..."), 2);  // two 64 KiB stripes
    EXPECT_EQ(log.count("Fingerprinting PAR file headers..."), 1);
    // The control hashes are reported under the PAR files' own names, from
    // the first.
    EXPECT_GT(log.count("Validating  --  set.par"), 0);
    // Progress text must name the final PAR files, not the temporaries they are built under.
    for (const auto& report : log.reports) EXPECT_EQ(report.text.find("vorlan-tmp"), std::string::npos);
}

// Every volume equals the reference parity: volume 1 is the exclusive or,
// non-recoverable files (one larger than S) take no part but are
// fingerprinted, an empty file has the MD5 of nothing, and a file shorter
// than 16 KiB has equal fingerprints.
TEST_F(CreationEngineTest, VolumesMatchTheReferenceParity) {
    // The volume length comes from a.bin, the longest recoverable file at 200000 bytes; notes.txt
    // would stretch it to 500000 if it were counted by mistake. b.bin ends exactly on the second
    // 64 KiB stripe.
    const std::vector<FixtureFile> files = {{"a.bin", patternBytes(200000, 1)},
                                            {"notes.txt", patternBytes(500000, 2), false},
                                            {"empty.bin", {}},
                                            {"short.bin", patternBytes(1000, 4)},
                                            {"b.bin", patternBytes(131072, 5)},
                                            {"tiny.txt", patternBytes(7, 6), false}};
    writeDataFiles(files);
    // Four of the six files are recoverable, so four volumes is the most the engine accepts. The
    // empty file counts towards that limit although it adds no bytes.
    ASSERT_TRUE(create(files, 4)) << ::testing::PrintToString(messageTexts());
    for (std::uint32_t volume = 1; volume <= 4; ++volume) {
        EXPECT_EQ(checkedDataArea(volume, files), testing::referenceParity(files, volume))
            << "volume " << volume;
    }
    EXPECT_EQ(records_[2].fileMd5, md5Of(nullptr, 0));
    EXPECT_EQ(records_[3].fileMd5, records_[3].md5First16k);
}

// More files than one group of MD5 lanes holds, so both threads hash, with
// sizes that end on, just before and just after a 64 KiB stripe.
TEST_F(CreationEngineTest, ManyFilesOfEveryStripeShape) {
    std::vector<FixtureFile> files;
    const std::size_t sizes[] = {65536, 65535, 65537, 131072, 200000, 1, 64, 16384, 16385};
    for (std::uint32_t i = 0; i < 37; ++i) {
        // Each round of nine files adds 4096 bytes, so f0 has 65536 bytes and f9 has 69632. Files
        // 3, 10, 17, 24 and 31 are non-recoverable, which leaves 32 that enter the parity.
        files.push_back({"f" + std::to_string(i), patternBytes(sizes[i % 9] + (i / 9) * 4096, i + 1),
                         i % 7 != 3});
    }
    writeDataFiles(files);
    ASSERT_TRUE(create(files, 5)) << ::testing::PrintToString(messageTexts());
    for (std::uint32_t volume = 1; volume <= 5; ++volume) {
        EXPECT_EQ(checkedDataArea(volume, files), testing::referenceParity(files, volume))
            << "volume " << volume;
    }
}

// Zero volumes is a valid request that yields just the index file. No recoverable file is needed
// then, but the listed files are still read for their fingerprints.
TEST_F(CreationEngineTest, IndexFileAloneForNonRecoverableFiles) {
    const std::vector<FixtureFile> files = {{"a.txt", patternBytes(20000, 1), false},
                                            {"b.txt", {}, false}};
    writeDataFiles(files);
    ASSERT_TRUE(create(files, 0)) << ::testing::PrintToString(messageTexts());
    EXPECT_TRUE(checkedDataArea(0, files).empty());
    EXPECT_EQ(records_[0].fileMd5, md5Of(files[0].content.data(), files[0].content.size()));
}

TEST_F(CreationEngineTest, RefusalsWriteNothing) {
    const auto manyFiles = [](std::size_t count) {
        std::vector<FixtureFile> files;
        for (std::size_t i = 0; i < count; ++i) files.push_back({"f" + std::to_string(i), patternBytes(3, static_cast<std::uint32_t>(i))});
        return files;
    };
    struct Case {
        const char* name;
        std::vector<FixtureFile> files;
        int volumes;  // -1: an empty PAR file list
        std::string message;  // empty: accepted
    };
    // Limits are tried on both sides. Three recoverable files accept three volumes and refuse
    // four; 200 files accept 54 volumes and refuse 55. The last case has a recoverable file, so it
    // passes the count test, but its length is zero; the 9 bytes of the non-recoverable file do
    // not help.
    const std::vector<Case> cases = {
        {"no PAR files", manyFiles(2), -1, "No parity files to be generated"},
        {"as many volumes as files", manyFiles(3), 3, ""},
        {"one volume more than files", manyFiles(3), 4,
         "Cannot create more parity files than recoverable data files"},
        {"200 files, 54 volumes", manyFiles(200), 54, ""},
        {"200 files, 55 volumes", manyFiles(200), 55,
         "Parity and data files may not total a value greater than 2^bit_depth"},
        {"only empty recoverable files", {{"e", {}}, {"t", patternBytes(9, 1), false}}, 1,
         "No file size to any of the data files?!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from an empty directory means that a PAR file found afterwards can only come
        // from this case.
        std::filesystem::remove_all(setDir());
        std::filesystem::create_directories(setDir());
        writeDataFiles(c.files);
        ui_.clearRecord();
        records_ = dataRecords(c.files);
        // The sign has to be tested before the cast, which would turn -1 into 4294967295 volumes.
        // An empty list also differs from zero volumes, which still has the index file.
        parity_ = c.volumes < 0 ? std::vector<ParityFile>{} : parityRecords("set", static_cast<std::uint32_t>(c.volumes));
        // The engine is called directly because create builds its own list and could not pass an
        // empty one.
        const bool created = createParity(setHash_, parity_, records_, nullptr, nullptr, ui_);
        if (c.message.empty()) {
            EXPECT_TRUE(created) << ::testing::PrintToString(messageTexts());
            EXPECT_TRUE(std::filesystem::exists(pathOf(testing::volumeName("set", static_cast<std::uint32_t>(c.volumes)))));
        } else {
            EXPECT_FALSE(created);
            EXPECT_EQ(messageTexts(), std::vector<std::string>{kHeading + c.message});
            EXPECT_FALSE(std::filesystem::exists(pathOf("set.par")));
        }
        EXPECT_TRUE(testing::leftoverTemporaries(setDir()).empty());
    }
}

// With no memory to spare the stripes are 4 KiB: many stripes per file,
// files ending inside, on and just after one, and the same volumes.
TEST_F(CreationEngineTest, NarrowStripesWriteTheSameVolumes) {
    // This has to be set before create, so that it is in force when the engine runs.
    ASSERT_TRUE(writeOption(options::memoryPercent, 0));
    // In stripes of 4096 bytes, a is nine stripes and 3136 bytes, b exactly two stripes, c three
    // stripes and one byte, and d four stripes and 3616 bytes.
    const std::vector<FixtureFile> files = {{"a", patternBytes(40000, 1)},
                                            {"b", patternBytes(8192, 2)},
                                            {"c", patternBytes(12289, 3), false},
                                            {"d", patternBytes(20000, 4)}};
    writeDataFiles(files);
    ASSERT_TRUE(create(files, 3)) << ::testing::PrintToString(messageTexts());
    for (std::uint32_t volume = 1; volume <= 3; ++volume) {
        EXPECT_EQ(checkedDataArea(volume, files), testing::referenceParity(files, volume))
            << "volume " << volume;
    }
}

// A cancel, or a data file that has shrunk since it was listed, leaves no
// PAR file and no temporary behind, and a file that already bore a PAR
// file's name keeps its content.
TEST_F(CreationEngineTest, FailuresLeaveNoSetBehindAndOldFilesUntouched) {
    // In 64 KiB stripes the longer file takes five, since 300000 is 4 * 65536 + 37856, which
    // leaves enough reports for the case that cancels late.
    const std::vector<FixtureFile> files = {{"a", patternBytes(300000, 1)}, {"b", patternBytes(100000, 2)}};
    struct Case {
        const char* name;
        std::string cancelOnText;
        int cancelAfter;
        bool shrink;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"cancel while generating", "Generating parity data...", 2, false, "Operation cancelled"},
        // Parity of the first stripes is on disk by then.
        {"cancel late in generating", "Generating parity data...", 4, false, "Operation cancelled"},
        {"cancel before headers", "Fingerprinting PAR file headers...", 0, false, "Operation cancelled"},
        {"cancel while fingerprinting", "Validating  --  set.par", 0, false, "Operation cancelled"},
        {"shrunk data file", "", 0, true,
         "Unable to read\n" + pathOf("b").string() + ": the file ends before its recorded size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeDataFiles(files);
        // This plays the older file that must survive. The two volumes are removed instead, so
        // finding one later would mean that the failed run left it.
        testing::writeFileBytes(pathOf("set.par"), Bytes{1, 2, 3});
        std::filesystem::remove(pathOf("set.p01"));
        std::filesystem::remove(pathOf("set.p02"));
        std::vector<FixtureFile> listed = files;
        // The record still says 100000 bytes while the disk has 99999, so the shortage shows only
        // against the recorded size. The next case is unaffected because writeDataFiles runs again
        // at the top of the loop.
        if (c.shrink) testing::truncateFile(pathOf("b"), 99999);
        ProgressLog log;
        log.cancelOnText = c.cancelOnText;
        log.cancelAfter = c.cancelAfter;
        ui_.clearRecord();
        EXPECT_FALSE(create(listed, 2, &log));
        EXPECT_EQ(messageTexts(), std::vector<std::string>{kHeading + c.message});
        EXPECT_EQ(readFileBytes(pathOf("set.par")), (Bytes{1, 2, 3}));
        EXPECT_FALSE(std::filesystem::exists(pathOf("set.p01")));
        EXPECT_FALSE(std::filesystem::exists(pathOf("set.p02")));
        EXPECT_TRUE(testing::leftoverTemporaries(setDir()).empty());
    }
}

// Every open, read and write the engine makes fails in turn: the message
// keeps the engine's own words first and names the file (or the directory
// it syncs) and the system's reason on the line below.
TEST_F(CreationEngineTest, SystemFailuresNameTheFileAndTheReason) {
    const std::vector<FixtureFile> files = {{"a", patternBytes(100000, 1)},
                                            {"b", patternBytes(90000, 2)}};
    writeDataFiles(files);
    std::map<FileCall, std::uint64_t> counts;
    {
        // Given no fault, the session just counts the calls under the set directory. These counts
        // fix how many faults the loops below inject. The block ends the session before another
        // one begins.
        const FileFaultSession session(setDir().string());
        ASSERT_TRUE(create(files, 2));
        for (FileCall kind : {FileCall::Open, FileCall::Read, FileCall::Write}) {
            counts[kind] = session.count(kind);
        }
    }
    int faults = 0;
    for (const auto& entry : counts) faults += static_cast<int>(entry.second);
    RecordProperty("faults", faults);
    for (const auto& [kind, count] : counts) {
        // A count of zero would let the inner loop pass without testing anything.
        ASSERT_GT(count, 0u);
        // The three kinds get different errors, so a message carrying the reason of another kind
        // would be noticed.
        const int error = kind == FileCall::Write ? ENOSPC : kind == FileCall::Open ? EACCES : EIO;
        // Ordinals start at 1 and include the count: with three writes, the first, second and
        // third fail in separate runs.
        for (std::uint64_t ordinal = 1; ordinal <= count; ++ordinal) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " #" + std::to_string(ordinal));
            ui_.clearRecord();
            {
                // The session covers the engine run alone, so the checks that follow are not
                // subject to the fault.
                const FileFaultSession session(setDir().string(), {kind, ordinal, error});
                EXPECT_FALSE(create(files, 2));
            }
            const std::vector<std::string> texts = messageTexts();
            ASSERT_FALSE(texts.empty());
            const std::string& shown = texts.back();
            EXPECT_EQ(shown.rfind(kHeading, 0), 0u) << shown;
            // The search starts behind the heading, which contains line breaks of its own. The
            // break it finds is the one between the engine's words and the path.
            const std::size_t line = shown.find('\n', std::string(kHeading).size());
            ASSERT_NE(line, std::string::npos) << shown;
            // Only the directory prefix is compared, because the path may be a file inside the
            // directory or the directory itself.
            EXPECT_EQ(shown.compare(line + 1, setDir().string().size(), setDir().string()), 0)
                << shown;
            EXPECT_TRUE(shown.ends_with(std::string(": ") + std::strerror(error))) << shown;
        }
    }
}

// Here set.p01 is both an input and the name of the first volume, so going ahead would destroy
// data needed for the parity.
TEST_F(CreationEngineTest, RefusesToWriteOverItsOwnInput) {
    const std::vector<FixtureFile> files = {{"set.p01", patternBytes(5000, 1)}, {"b", patternBytes(100, 2)}};
    writeDataFiles(files);
    ASSERT_FALSE(create(files, 1));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_NE(ui_.messages[0].text.find("would replace one of the data files"), std::string::npos);
    EXPECT_EQ(readFileBytes(pathOf("set.p01")), files[0].content);
    EXPECT_FALSE(std::filesystem::exists(pathOf("set.par")));

    // The same file reached through another spelling of its directory.
    ui_.clearRecord();
    records_ = dataRecords(files);
    parity_ = parityRecords("set", 1);
    // Going up and back into set gives a path that differs as text but leads to the same file, so
    // comparing path strings alone would miss the clash.
    parity_[1].directory = (setDir() / ".." / "set").string();
    EXPECT_FALSE(createParity(setHash_, parity_, records_, nullptr, nullptr, ui_));
    EXPECT_EQ(readFileBytes(pathOf("set.p01")), files[0].content);
}

TEST_F(CreationEngineTest, RefusesADataFileOf4GiBOrMore) {
    const std::vector<FixtureFile> files = {{"a", patternBytes(5000, 1)}};
    writeDataFiles(files);
    // 4294967296 bytes is one more than 32 bits can hold, hence the smallest size that must be
    // refused. The resize follows writeDataFiles, which creates the file with 5000 bytes.
    std::filesystem::resize_file(pathOf("a"), 0x100000000ull);  // sparse
    records_ = dataRecords(files);  // a size cut to 32 bits would read 5000
    parity_ = parityRecords("set", 1);
    EXPECT_FALSE(createParity(setHash_, parity_, records_, nullptr, nullptr, ui_));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, std::string(kHeading) + "The data file a is 4 GB or larger; PAR files cannot record its size");
    EXPECT_FALSE(std::filesystem::exists(pathOf("set.par")));
}

} // namespace
} // namespace vorlan
