// SPDX-License-Identifier: MIT
#include "par1/parity_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "app/product.h"
#include "hash/md5_hasher.h"
#include "support/par_fixture.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using namespace vorlan::testing;

// Checks how PAR 1 headers, their file lists and whole parity files are read, written, probed and
// validated. Reading tests build a byte image with the support helpers, damage chosen offsets, and
// compare the resulting status and text exactly. Building tests go the other way: records made
// from the same sample files must serialise to the bytes of the image, or survive a write and a
// read. The probe and validation tests work on complete sets on disk, where the control hash
// decides whether a parity file is accepted as intact.
const char* const kValueTooLarge =
    "Either this is the year 3000 and hard drives are\n"
    "amazingly huge now, (and I'm dead) or you're trying\n"
    "to load an invalid PAR file because one of the values\n"
    "in the file header has exceeded a 32-bit value";

// One record and one list serve all reads within a test, so a loop also checks that a read
// replaces the state left by the one before it.
class ParityFileTest : public ::testing::Test {
protected:
    // Writes `bytes` as a PAR file and reads its header.
    bool read(const Bytes& bytes) {
        // The same name is overwritten on each call, which lets a test read many images in a
        // single directory.
        writeFileBytes(dir / "x.par", bytes);
        return readNamed("x.par");
    }
    bool readNamed(const std::string& name) {
        dataFiles = {DataFile{}};  // must be replaced or left alone, never appended to
        return record.readHeader(dir.path().string(), name, generator, dataFiles);
    }

    TempDirectory dir;
    ParityFile record;
    std::string generator;
    std::vector<DataFile> dataFiles;
};

TEST_F(ParityFileTest, ReadsHeaderAndFileList) {
    ParFileImage image = parImageFor(sampleFiles(), 3);
    image.version = 0x12345678;  // ignored when reading
    image.entries[1].status = 0xFFFFFFFE;  // bit 0 clear, other bits ignored
    const Bytes bytes = image.bytes();
    ASSERT_TRUE(read(bytes)) << record.statusText;

    EXPECT_EQ(record.status, FileStatus::Unknown);
    EXPECT_EQ(record.statusText, "Unknown");
    EXPECT_EQ(record.name, "x.par");
    EXPECT_EQ(record.directory, dir.path().string());
    EXPECT_EQ(record.fullPath(), (dir / "x.par").string());
    EXPECT_EQ(record.controlHash, controlHashOf(bytes));
    EXPECT_EQ(record.setHash, image.setHash);
    EXPECT_EQ(record.volumeNumber, 3u);
    // The parity data is the last 17000 bytes of the image, so its offset is the file size less
    // that amount.
    EXPECT_EQ(record.dataOffset, bytes.size() - 17000);
    EXPECT_EQ(record.dataSize, 17000u);
    EXPECT_EQ(generator, "Vorlan v2.9.0");

    ASSERT_EQ(dataFiles.size(), 3u);
    const auto files = sampleFiles();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dataFiles[i].name, files[i].name);
        EXPECT_EQ(dataFiles[i].directory, dir.path().string());
        EXPECT_EQ(dataFiles[i].fileSize, files[i].content.size());
        EXPECT_EQ(dataFiles[i].fileMd5, image.entries[i].md5);
        EXPECT_EQ(dataFiles[i].md5First16k, image.entries[i].md5First16k);
        EXPECT_EQ(dataFiles[i].status, FileStatus::Unknown);
        // Entry 1 was given a status with bit 0 clear, so it alone must come back as not
        // recoverable.
        EXPECT_EQ(dataFiles[i].recoverable, i != 1);
    }
    EXPECT_NE(dataFiles[2].fileMd5, dataFiles[2].md5First16k);  // 17000 bytes > 16 KiB
}

// The list starts with the placeholder from readNamed, so an empty result shows that a successful
// read clears it even when there are no entries to store.
TEST_F(ParityFileTest, FileCountZeroGivesEmptyList) {
    ParFileImage image;
    ASSERT_TRUE(read(image.bytes())) << record.statusText;
    EXPECT_TRUE(dataFiles.empty());
}

// One way to spoil a good image: the damage is applied to a fresh copy, and the message must equal
// the record's status text exactly.
struct ReadFailure {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* message;
};

TEST_F(ParityFileTest, ReadFailuresNameTheirCause) {
    // The first entry follows the 0x60-byte header. Its name begins after a fixed part of 56
    // bytes, so entryByte(56) is 0x98, the low byte of the first UTF-16 unit.
    auto entryByte = [](std::size_t entryOffset) { return 0x60 + entryOffset; };
    // The returned function copies field and value. Capturing them by reference would leave it
    // reading parameters that are gone by the time the case runs.
    auto setEntry = [](std::size_t field, std::uint64_t value) {
        return [=](Bytes& b) { putLe64(b, 0x60 + field, value); };
    };
    // Header numbers are 8-byte little-endian, so setting any of bytes 4 to 7 pushes a value past
    // 32 bits: byte 4 set to 1 adds 2^32. The entry size 0x100000040 has a plausible low half, 64,
    // and would pass if it were cut to 32 bits. Where the count is raised to 4, the 17000 data
    // bytes are removed as well, so the fourth entry meets the end of the file and not parity
    // bytes.
    const ReadFailure cases[] = {
        {"shorter than a header", [](Bytes& b) { b.resize(95); }, "read failed"},
        {"empty file", [](Bytes& b) { b.clear(); }, "read failed"},
        {"PAR then not five zeros", [](Bytes& b) { b[7] = 1; }, "identifier mismatch, possibly invalid file?"},
        {"other magic", [](Bytes& b) { b[0] = 'Q'; }, "identifier mismatch, possibly invalid file?"},
        {"volume number high half", [](Bytes& b) { b[0x30 + 4] = 1; }, kValueTooLarge},
        {"file count high half", [](Bytes& b) { b[0x38 + 7] = 0x80; }, kValueTooLarge},
        {"file list offset high half", [](Bytes& b) { b[0x40 + 4] = 1; }, kValueTooLarge},
        {"file list size high half", [](Bytes& b) { b[0x48 + 5] = 1; }, kValueTooLarge},
        {"data offset high half", [](Bytes& b) { b[0x50 + 6] = 1; }, kValueTooLarge},
        {"data size high half", [](Bytes& b) { b[0x58 + 4] = 1; }, kValueTooLarge},
        {"list offset past the end", [](Bytes& b) { putLe64(b, 0x40, 0xFFFFFF00); }, "unable to read file entry"},
        {"list cut inside the last entry", [](Bytes& b) { b.resize(b.size() - 17000 - 10); }, "unable to read file entry"},
        {"list cut inside a fixed part", [](Bytes& b) { b.resize(0x60 + 30); }, "unable to read file entry"},
        {"count beyond the entries", [](Bytes& b) { putLe64(b, 0x38, 4); b.resize(b.size() - 17000); }, "unable to read file entry"},
        {"entry size below 56", setEntry(0x00, 55), "unable to read file entry"},
        {"entry size high half", setEntry(0x00, 0x100000040ull), "unable to read file entry"},
        {"entry file size high half", setEntry(0x10, 0x100000000ull), "unable to read file entry"},
        {"entry name over 520 bytes", setEntry(0x00, 56 + 521), "unable to read file entry"},
        {"entry with empty name", setEntry(0x00, 56), "unable to read file entry"},
        {"name starting with a zero unit", [&](Bytes& b) { b[entryByte(56)] = 0; }, "unable to read file entry"},
    };
    const Bytes good = parImageFor(sampleFiles(), 1).bytes();
    for (const auto& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        EXPECT_FALSE(read(bytes)) << c.what;
        EXPECT_EQ(record.status, FileStatus::Error) << c.what;
        EXPECT_EQ(record.statusText, c.message) << c.what;
        // Several cases fail after earlier entries have been read successfully. The caller's list
        // must still hold just the placeholder, so entries may be handed over only once the whole
        // list has been read.
        EXPECT_EQ(dataFiles.size(), 1u) << c.what << ": list changed on failure";
    }
}

TEST_F(ParityFileTest, MissingFileCannotBeOpened) {
    EXPECT_FALSE(readNamed("absent.par"));
    EXPECT_EQ(record.status, FileStatus::Error);
    // The part after the colon is the C library's text for ENOENT, so this expectation depends on
    // its wording.
    EXPECT_EQ(record.statusText, "unable to open file: No such file or directory");
}

// A stranger's PAR file decides the names we later open, rename or delete:
// anything that is not one plain component of the set's directory is refused.
TEST_F(ParityFileTest, RefusesNamesThatLeaveTheDirectory) {
    // The bad name sits in the second entry, behind a good one. The backslash form is refused too,
    // although POSIX treats that character as an ordinary part of a name.
    for (const std::u16string& name :
         {std::u16string(u"../escape"), std::u16string(u"sub/file"), std::u16string(u"/etc/passwd"),
          std::u16string(u"..\\up"), std::u16string(u"."), std::u16string(u"..")}) {
        ParFileImage image = parImageFor(sampleFiles(), 0);
        image.entries[1].nameBytes = utf16le(name);
        EXPECT_FALSE(read(image.bytes()));
        EXPECT_EQ(record.statusText, "unable to read file entry");
    }
}

// The count drives a reservation: a forged count must fail on the missing
// entries, not exhaust memory.
TEST_F(ParityFileTest, ForgedFileCountFailsWithoutHugeAllocation) {
    // 0xFFFFFFFF is the largest count that passes the 32-bit check, and 0x80000000 is the first
    // that would turn negative in a signed 32-bit integer. Each image still holds just three
    // entries, so the read has to stop at the fourth.
    for (const std::uint64_t count : {0xFFFFFFFFull, 0x80000000ull, 1000000ull}) {
        ParFileImage image = parImageFor(sampleFiles(), 0);
        image.fileCount = count;
        EXPECT_FALSE(read(image.bytes()));
        EXPECT_EQ(record.statusText, "unable to read file entry");
    }
}

// Holds the raw name bytes as stored on disk and the UTF-8 name expected from them; the name is
// compared only when the entry is accepted.
struct NameCase {
    const char* what;
    Bytes stored;
    bool accepted;
    std::string name;
};

TEST_F(ParityFileTest, NameLengthLimits) {
    // The limit counts bytes: 260 units of two bytes make exactly 520. In the odd-length case the
    // lone last byte becomes a unit with a zero high byte, giving "c". In the zero-unit case the
    // name stops at "ab", though the entry still occupies all eight name bytes.
    const NameCase cases[] = {
        {"520 bytes: 260 units", utf16le(std::u16string(260, u'n')), true, std::string(260, 'n')},
        {"521 bytes", Bytes(521, 'n'), false, ""},
        {"odd length", {'a', 0, 'b', 0, 'c'}, true, "abc"},
        {"zero unit ends the name", {'a', 0, 'b', 0, 0, 0, 'c', 0}, true, "ab"},
        {"non-ASCII", utf16le(u"\u00e9t\u00e9.rar"), true, "\xC3\xA9t\xC3\xA9.rar"},
    };
    for (const auto& c : cases) {
        ParFileImage image = parImageFor(sampleFiles(), 0);
        image.entries[0].nameBytes = c.stored;
        EXPECT_EQ(read(image.bytes()), c.accepted) << c.what << ": " << record.statusText;
        if (c.accepted) {
            // The second entry is found by stepping over the stored size of the first, not the
            // length of its decoded name. After the name "ab" from eight bytes, a step based on
            // the decoded text would land inside the first entry.
            ASSERT_EQ(dataFiles.size(), 3u);
            EXPECT_EQ(dataFiles[0].name, c.name) << c.what;
            EXPECT_EQ(dataFiles[1].name, "beta.bin") << c.what << ": next entry misplaced";
        }
    }
}

// Bytes of a single entry with no header around them, paired with the text the entry reader must
// leave in its own record.
struct EntryFailure {
    const char* what;
    Bytes entry;
    const char* message;
};

// The entry's own reason, which the header read keeps to itself.
TEST(DataFileEntry, ReadFailuresNameTheirCause) {
    // The size field is set apart from the number of name bytes present, so the two can disagree:
    // entry(66, 1, 9) announces ten name bytes and supplies nine.
    auto entry = [](std::uint64_t entrySize, std::uint64_t fileSize, std::size_t nameBytes) {
        ParEntry e;
        e.entrySize = entrySize;
        e.fileSize = fileSize;
        e.nameBytes = Bytes(nameBytes, 'a');
        return e.bytes();
    };
    // In the high-half case the low 32 bits are 58, which matches the two name bytes, so nothing
    // but the upper half is wrong. Sizes below 56 can't even cover the fixed part, and they report
    // the same text as a name over 520 bytes. Size 56 is consistent but leaves an empty name,
    // which has its own message.
    const EntryFailure cases[] = {
        {"fixed part cut", Bytes(55, 0), "read failed"},
        {"name cut", entry(56 + 10, 1, 9), "read failed"},
        {"entry size high half", entry(0x100000000ull + 58, 1, 2), kValueTooLarge},
        {"file size high half", entry(58, 0x100000000ull, 2), kValueTooLarge},
        {"entry size 0", entry(0, 1, 0), "filename of data file too long"},
        {"entry size 55", entry(55, 1, 0), "filename of data file too long"},
        {"entry size 56 + 521", entry(56 + 521, 1, 521), "filename of data file too long"},
        {"entry size 56: empty name", entry(56, 1, 0), "data file name is not a plain file name"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
        ASSERT_TRUE(file);
        std::fwrite(c.entry.data(), 1, c.entry.size(), file.get());
        // The position is at the end after writing, and C requires a repositioning call before an
        // update stream switches from writing to reading.
        std::rewind(file.get());
        DataFile record;
        EXPECT_FALSE(record.readEntry(file.get(), "/d")) << c.what;
        EXPECT_EQ(record.status, FileStatus::Error) << c.what;
        EXPECT_EQ(record.statusText, c.message) << c.what;
    }
    DataFile record;
    EXPECT_FALSE(record.readEntry(nullptr, "/d"));
    EXPECT_EQ(record.statusText, "Invalid file pointer (internal error)");
}

// Freshly read entries must also show Unknown, so this default stands for "not checked yet" until
// a validation sets something else.
TEST(DataFileEntry, NewRecordIsRecoverableUnknown) {
    const DataFile record;
    EXPECT_TRUE(record.recoverable);
    EXPECT_EQ(record.status, FileStatus::Unknown);
    EXPECT_EQ(record.statusText, "Unknown");
    EXPECT_EQ(record.fileSize, 0u);
}

TEST(GeneratorText, LabelsAndVersion) {
    // The top byte selects the label and the other three are the version numbers, shown in
    // decimal: 0x80102030 has no known label and gives 16, 32 and 48. A label outside the known
    // ones still keeps its version.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x00000000, "Undefined v0.0.0"}, {0x01010203, "Mirror v1.2.3"},
        {0x02000902, "PAR v0.9.2"},       {0x03FF0001, "SmartPar v255.0.1"},
        {0x04000000, "Unknown v0.0.0"},   {0x80102030, "Unknown v16.32.48"},
        {0xFE000101, "Newspost v0.1.1"},  {0xFF020900, "Vorlan v2.9.0"},
    };
    for (const auto& [word, text] : cases) {
        EXPECT_EQ(generatorText(word), text) << std::hex << word;
    }
}

// Builds the record straight from the content in memory, so its hashes don't depend on the code
// that reads files.
DataFile dataFileFor(const FixtureFile& file) {
    DataFile record;
    record.name = file.name;
    record.fileSize = static_cast<std::uint32_t>(file.content.size());
    record.fileMd5 = md5Of(file.content.data(), file.content.size());
    // For content of 16384 bytes or less, this covers the whole file and equals the full hash. A
    // 17000-byte file gets two different values.
    record.md5First16k =
        md5Of(file.content.data(), std::min<std::size_t>(file.content.size(), 16384));
    record.recoverable = file.recoverable;
    return record;
}

// Keeps the order of the input, which becomes the order of entries in a built header.
std::vector<DataFile> dataFilesFor(const std::vector<FixtureFile>& files) {
    std::vector<DataFile> records;
    for (const auto& file : files) records.push_back(dataFileFor(file));
    return records;
}

TEST(ParityFileBuild, MatchesTheLayoutByteForByte) {
    std::vector<FixtureFile> files = sampleFiles();
    files[2].recoverable = false;  // the largest, so it must not set the data size
    for (const std::uint32_t volume : {0u, 2u}) {
        ParFileImage image = parImageFor(files, volume);
        image.dataArea.clear();
        // With the data area emptied, the image ends after its file list, which is where a built
        // header must end too.
        Bytes expected = image.bytes();
        ParityFile record;
        record.volumeNumber = volume;
        record.setHash = image.setHash;
        // Taken before the data size is patched below, so it equals the hash already stored in the
        // image. buildHeader writes the hash it is given and doesn't compute one; hashing after
        // the patch would make the two disagree for volume 2.
        record.controlHash = controlHashOf(expected);
        // An index file, volume 0, carries no parity and has size 0. Other volumes take the
        // largest recoverable file: the 17000-byte one was excluded above, which leaves 3000.
        putLe64(expected, 0x58, volume == 0 ? 0 : 3000);

        std::string error;
        const Bytes built = record.buildHeader(dataFilesFor(files), error);
        EXPECT_EQ(built, expected) << "volume " << volume << ": " << error;
    }
}

TEST(ParityFileBuild, IndexFileRoundTrip) {
    TempDirectory dir;
    const auto files = sampleFiles();
    ParityFile written;
    written.setHash = setHashOf(files);
    // An arbitrary digest is enough, since reading a header returns the stored control hash
    // without checking it against the file.
    written.controlHash = md5Of("c", 1);
    const std::string path = (dir / "s.par").string();
    {
        // The stream is closed at the end of this block, which flushes its buffer; reading the
        // file earlier could find it incomplete.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
        std::string error;
        ASSERT_TRUE(written.writeHeader(out.get(), dataFilesFor(files), error)) << error;
    }
    ParityFile read;
    std::string generator;
    std::vector<DataFile> dataFiles;
    ASSERT_TRUE(read.readHeader(dir.path().string(), "s.par", generator, dataFiles)) << read.statusText;
    EXPECT_EQ(read.dataSize, 0u);
    EXPECT_EQ(read.dataOffset, readFileBytes(path).size());  // the index file ends with its list
    EXPECT_EQ(read.controlHash, written.controlHash);
    EXPECT_EQ(read.setHash, written.setHash);
    EXPECT_EQ(generator, std::string("Vorlan v") + kVersionText);
    ASSERT_EQ(dataFiles.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(dataFiles[i].name, files[i].name);
        EXPECT_EQ(dataFiles[i].fileMd5, dataFileFor(files[i]).fileMd5);
    }
}

TEST(ParityFileBuild, Failures) {
    ParityFile record;
    std::string error;
    // A header with no files is refused when building, although the reader accepts a file count of
    // zero.
    EXPECT_TRUE(record.buildHeader({}, error).empty());
    EXPECT_EQ(error, "no datafiles in archive");

    // The limit is 520 bytes of UTF-16LE on disk, whatever the UTF-8 length.
    const std::string smile = "\xF0\x9F\x98\x80";  // two units
    const std::string han = "\xE6\x97\xA5";        // one unit, three UTF-8 bytes
    // 260 three-byte characters take 780 bytes in UTF-8 but 520 on disk, and fit. 130 characters
    // of two units each also take 520; one more letter makes 522 and fails. The last two are short
    // enough but aren't plain file names.
    const std::pair<std::string, bool> names[] = {
        {std::string(260, 'n'), true},
        {std::string(261, 'n'), false},
        {[&] { std::string s; for (int i = 0; i < 260; ++i) s += han; return s; }(), true},
        {[&] { std::string s; for (int i = 0; i < 130; ++i) s += smile; return s; }(), true},
        {[&] { std::string s; for (int i = 0; i < 130; ++i) s += smile; return s + "n"; }(), false},
        {"../up", false},
        {"", false},
    };
    for (const auto& [name, fits] : names) {
        std::vector<DataFile> files(2);
        // A good entry comes first, so a failure on the second must discard what was already built
        // and return nothing.
        files[0].name = "ok";
        files[1].name = name;
        // Success is expected to leave the text empty, so a message from the previous name must
        // not linger.
        error.clear();
        EXPECT_EQ(record.buildHeader(files, error).empty(), !fits) << name.size();
        EXPECT_EQ(error, fits ? "" : "Unable to write file entry to PAR header") << name.size();
        EXPECT_EQ(files[1].serialiseEntry().empty(), !fits);
    }

    // This entry is valid, so the failures below can come only from the stream.
    std::vector<DataFile> one(1);
    one[0].name = "a";
    EXPECT_FALSE(record.writeHeader(nullptr, one, error));
    EXPECT_EQ(error, "invalid file pointer (internal error)");

    TempDirectory dir;
    writeFileBytes(dir / "ro", {});
    // The file has to exist before it can be opened for reading. Writing to a stream opened with
    // "rb" fails, which stands in for a disk error.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> readOnly(
        std::fopen((dir / "ro").c_str(), "rb"), &std::fclose);
    EXPECT_FALSE(record.writeHeader(readOnly.get(), one, error));
    EXPECT_EQ(error, "write failed");
    EXPECT_FALSE(one[0].writeEntry(readOnly.get()));
    EXPECT_FALSE(one[0].writeEntry(nullptr));
}

TEST(ParityFileProbe, AcceptsOnlyTheSetsParFiles) {
    TempDirectory dir;
    const ParSetOnDisk set = writeParSet(dir.path(), "s", sampleFiles(), 1);
    const std::string d = dir.path().string();
    EXPECT_TRUE(probeParFile(d, "s.par", set.setHash));
    EXPECT_TRUE(probeParFile(d, "s.p01", set.setHash));
    // The file itself is a good PAR file; just the expected set hash differs, so membership of the
    // set is tested apart from the format.
    EXPECT_FALSE(probeParFile(d, "s.p01", md5Of("other", 5)));
    EXPECT_FALSE(probeParFile(d, "absent.par", set.setHash));
    EXPECT_FALSE(probeParFile(d, "alpha.bin", set.setHash));

    Bytes bytes = readFileBytes(set.parFiles[0]);
    // One byte less than the 96-byte header.
    bytes.resize(95);
    writeFileBytes(dir / "short.par", bytes);
    EXPECT_FALSE(probeParFile(d, "short.par", set.setHash));
    // Read again because the buffer was cut to 95 bytes above; otherwise the short length could
    // cause the refusal instead of the changed identifier.
    bytes = readFileBytes(set.parFiles[0]);
    bytes[3] = 'X';
    writeFileBytes(dir / "magic.par", bytes);
    EXPECT_FALSE(probeParFile(d, "magic.par", set.setHash));
    // On Linux fopen can open a directory for reading, and the error appears only when data is
    // read, so a successful open proves nothing.
    std::filesystem::create_directory(dir / "folder.par");
    EXPECT_FALSE(probeParFile(d, "folder.par", set.setHash));
}

// The flag comes last with a default, so most rows can leave it out. When set, the header is read
// after the damage, and the record takes its control hash from the changed file.
struct ParValidationCase {
    const char* what;
    std::function<void(const std::filesystem::path&)> prepare;
    FileStatus status;
    const char* text;
    bool headerReadAfterDamage = false;
};

TEST(ParityFileValidate, StatusesAndTexts) {
    // The control hash covers the file from 0x20 to its end. A flip at 0x20 or in the last byte is
    // therefore Corrupt, while one at offset 0 goes unnoticed and stays Valid. Cutting to 200
    // bytes leaves the header whole but changes the hashed range; growing by one byte does too. An
    // empty file is an Error, not Corrupt.
    const ParValidationCase cases[] = {
        {"intact", [](const auto&) {}, FileStatus::Valid, "Valid"},
        {"byte flipped after the control hash range start", [](const auto& p) { flipByte(p, 0x20); }, FileStatus::Corrupt, "Corrupt"},
        {"byte flipped in the data area", [](const auto& p) { flipByte(p, std::filesystem::file_size(p) - 1); }, FileStatus::Corrupt, "Corrupt"},
        {"control hash itself changed", [](const auto& p) { flipByte(p, 0x10); }, FileStatus::Corrupt, "Corrupt", true},
        {"truncated", [](const auto& p) { truncateFile(p, 200); }, FileStatus::Corrupt, "Corrupt"},
        {"extended", [](const auto& p) { truncateFile(p, std::filesystem::file_size(p) + 1); }, FileStatus::Corrupt, "Corrupt"},
        {"identifier changed (outside the hash)", [](const auto& p) { flipByte(p, 0); }, FileStatus::Valid, "Valid"},
        {"zero length", [](const auto& p) { truncateFile(p, 0); }, FileStatus::Error, "Cannot get file length"},
        {"missing", [](const auto& p) { std::filesystem::remove(p); }, FileStatus::Missing, "File is missing"},
        {"a directory", [](const auto& p) { std::filesystem::remove(p); std::filesystem::create_directory(p); }, FileStatus::Error, "Not a regular file"},
    };
    for (const auto& c : cases) {
        // Each case damages its files, so each gets a new directory and set.
        TempDirectory dir;
        const ParSetOnDisk set = writeParSet(dir.path(), "s", sampleFiles(), 1);
        const Bytes original = readFileBytes(set.parFiles[1]);
        ParityFile record;
        record.directory = dir.path().string();
        record.name = "s.p01";
        // Taken from the undamaged bytes, as if the header had been loaded before the file changed
        // on disk.
        record.controlHash = controlHashOf(original);
        c.prepare(set.parFiles[1]);
        if (c.headerReadAfterDamage) {
            std::string generator;
            std::vector<DataFile> dataFiles;
            ASSERT_TRUE(record.readHeader(record.directory, record.name, generator, dataFiles));
            // Confirms that the flip at 0x10 reached the stored hash. Without reading it back, the
            // record would keep the original hash, the unchanged bytes from 0x20 on would match
            // it, and the case would come out Valid.
            ASSERT_NE(record.controlHash, controlHashOf(original));
        }

        Md5Digest digest{};
        EXPECT_EQ(record.validate(digest, 1, 0, nullptr, nullptr), c.status == FileStatus::Valid) << c.what;
        EXPECT_EQ(record.status, c.status) << c.what;
        EXPECT_EQ(record.statusText, c.text) << c.what;
        if (c.status == FileStatus::Valid) {
            EXPECT_EQ(digest, record.controlHash);
        }
    }
}

// The reader's offsets are 32-bit: a PAR file past 4 GiB cannot be hashed
// whole, so it is never called Valid on a partial hash.
TEST(ParityFileValidate, FilesPast4GiBAreNotHashedInPart) {
    TempDirectory dir;
    const ParSetOnDisk set = writeParSet(dir.path(), "s", sampleFiles(), 1);
    ParityFile record;
    std::string generator;
    std::vector<DataFile> dataFiles;
    ASSERT_TRUE(record.readHeader(dir.path().string(), "s.p01", generator, dataFiles));
    std::error_code error;
    // The low 32 bits of the new size are 10, so a length cut to 32 bits would look like a tiny
    // file. Growing this way leaves a hole on file systems that support it, needing little disk
    // space; where the size is refused, the test is skipped.
    std::filesystem::resize_file(set.parFiles[1], (std::uintmax_t{1} << 32) + 10, error);
    if (error) GTEST_SKIP() << "no sparse 4 GiB file here: " << error.message();
    Md5Digest digest{};
    EXPECT_FALSE(record.validate(digest, 1, 0, nullptr, nullptr));
    // Error, not Corrupt: the contents could not be judged, which is different from a hash that
    // was computed and did not match.
    EXPECT_EQ(record.status, FileStatus::Error);
    EXPECT_EQ(record.statusText, "Unable to read the file");
}

} // namespace
} // namespace vorlan
