// SPDX-License-Identifier: MIT
// Set assembly from crafted PAR 2.0 files: which files and packets are
// taken, what a set must hold, and the names it may use.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "par2/member_path.h"
#include "par2/par2_set.h"
#include "support/par2_packets.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using namespace testing;

// Builds small PAR 2.0 files in memory and checks what the loader takes from them, how it joins
// several files into one set, and which message a refused set gives. The helpers turn a list of
// names and contents into packets under one set ID; the fixture writes those to a temporary
// directory, and load fills the shared set or an error text. No member file is put on disk, so the
// results rest on the packets alone. Slices are 8 bytes long, which keeps counts easy to follow:
// 20 bytes make 3 slices. The last test uses no packets and checks member paths against real
// directories and symlinks.
constexpr std::size_t kSlice = 8;

struct CraftedFile {
    std::string name;
    Bytes content;
};

// The ID comes from the name alone. Two entries of one name therefore share an ID, as the
// duplicate test needs, while a description can carry a listed ID under another name.
Md5Digest idOf(const CraftedFile& file) { return digestOfText("id:" + file.name); }

// Keeps the order of `files`. That order is part of the main packet's body, so it also decides the
// set ID.
std::vector<Md5Digest> idsOf(const std::vector<CraftedFile>& files) {
    std::vector<Md5Digest> ids;
    for (const CraftedFile& file : files) ids.push_back(idOf(file));
    return ids;
}

// A set's ID is the MD5 of its main packet's body.
Md5Digest setIdOf(const std::vector<CraftedFile>& files) {
    const Bytes body = mainBody(kSlice, idsOf(files));
    return md5Of(body.data(), body.size());
}

// The critical packets of a set of `files` (all recoverable), sorted IDs not
// needed by the reader.
Bytes criticalPackets(const std::vector<CraftedFile>& files) {
    const Md5Digest setId = setIdOf(files);
    // The main packet has to come first: PacketsBeforeTheMainPacketAreTakenToo cuts it off the
    // front by its size.
    Bytes all = par2Packet(setId, kMain, mainBody(kSlice, idsOf(files)));
    for (const CraftedFile& file : files) {
        // Rounds up, so a short last slice counts: 20 bytes give (20 + 7) / 8 = 3, 8 bytes give 1,
        // an empty file 0. The checksum packet must list this many entries or the load is refused.
        const std::size_t slices = (file.content.size() + kSlice - 1) / kSlice;
        all = concat({all, par2Packet(setId, kFileDesc, fileDescriptionBody(idOf(file), file.content, file.name)),
                      par2Packet(setId, kIfsc, sliceChecksumBody(idOf(file), file.content, kSlice,
                                                                 std::vector<std::uint32_t>(slices, 0)))});
    }
    return concat({all, par2Packet(setId, kCreator, textBody("crafted"))});
}

// The body is the exponent in four little-endian bytes, then `size` bytes filled with the
// exponent's low byte. A `size` other than kSlice makes a packet that is whole but does not fit
// the set's slice size.
Bytes recoveryPacket(const Md5Digest& setId, std::uint32_t exponent, std::size_t size = kSlice) {
    Bytes body;
    appendLe(body, exponent, 4);
    body.insert(body.end(), size, static_cast<std::uint8_t>(exponent));
    return par2Packet(setId, kRecvSlic, body);
}

// A test's loads all share set_ and error_, so a later load has to replace whatever an earlier one
// left there.
class Par2SetTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (directory_ / name).string(); }
    void write(const std::string& name, const Bytes& bytes) const { writeFileBytes(directory_ / name, bytes); }
    bool load(const std::string& name) { return set_.load(path(name), error_); }

    TempDirectory directory_;
    Par2Set set_;
    std::string error_;
    const std::vector<CraftedFile> files_ = {{"one.bin", patternBytes(20, 1)},
                                             {"sub/two.bin", patternBytes(8, 2)}};
    // Computed from files_, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    const Md5Digest setId_ = setIdOf(files_);
};

// Loads one volume and expects its neighbours to be found beside it. Each odd packet or file has
// its own exponent, so the final list of exponents tells which of them got in.
TEST_F(Par2SetTest, GathersEveryFileOfTheSetFromAnyOfThem) {
    write("set.par2", criticalPackets(files_));
    write("set.vol0+2.par2", concat({recoveryPacket(setId_, 0), recoveryPacket(setId_, 1),
                                     criticalPackets(files_)}));
    // A copy of exponent 1, one of the wrong size, one of another set.
    write("set.vol2+2.par2", concat({recoveryPacket(setId_, 1 + 65535), recoveryPacket(setId_, 2, 12),
                                     recoveryPacket(setId_, 3)}));
    // A different main packet body gives a different set ID, so other.par2 is no part of the
    // loaded set although it lies in the same directory. Its exponent 4 must not show up.
    const std::vector<CraftedFile> others = {{"other.bin", patternBytes(8, 3)}};
    write("other.par2", concat({recoveryPacket(setIdOf(others), 4), criticalPackets(others)}));
    write("notes.txt", recoveryPacket(setId_, 5));

    ASSERT_TRUE(load("set.vol0+2.par2")) << error_;
    EXPECT_EQ(set_.baseName, "set");
    EXPECT_EQ(set_.setId, setId_);
    EXPECT_EQ(set_.sliceSize, kSlice);
    EXPECT_EQ(set_.creator, "crafted");
    ASSERT_EQ(set_.members.size(), 2u);
    EXPECT_EQ(set_.members[0].name, "one.bin");
    EXPECT_EQ(set_.members[0].blockCount(), 3u);
    EXPECT_EQ(set_.members[1].name, "sub/two.bin");
    // Input slices are numbered through the whole set: one.bin takes 0 to 2, so sub/two.bin starts
    // at 3.
    EXPECT_EQ(set_.members[1].firstInputSlice, 3u);
    EXPECT_EQ(set_.inputSliceCount, 4u);

    // The file that was loaded leads the list, ahead of set.par2. notes.txt holds a packet of this
    // very set but is not among the files.
    ASSERT_EQ(set_.recoveryFiles.size(), 3u);
    EXPECT_EQ(set_.recoveryFiles[0].name, "set.vol0+2.par2");
    EXPECT_EQ(set_.recoveryFiles[0].recoveryBlocks, 2u);
    EXPECT_EQ(set_.recoveryFiles[1].name, "set.par2");
    EXPECT_EQ(set_.recoveryFiles[2].name, "set.vol2+2.par2");
    // Three packets were written to this file but one counts: exponent 65536 is 1 again modulo
    // 65535 and already present, and exponent 2 has 12 bytes where a slice has 8.
    EXPECT_EQ(set_.recoveryFiles[2].recoveryBlocks, 1u);
    std::vector<std::uint32_t> exponents;
    for (const Par2RecoverySlice& slice : set_.recoverySlices) exponents.push_back(slice.exponent);
    EXPECT_EQ(exponents, (std::vector<std::uint32_t>{0, 1, 3}));
}

// Only what the main packet lists is held: a file planted with packets for
// other IDs, or with second descriptions of listed ones, changes nothing.
TEST_F(Par2SetTest, KeepsOnlyPacketsForTheFilesTheMainPacketLists) {
    Bytes flood;
    // Each round adds a description and a checksum packet for an ID the main packet does not list:
    // 400 packets, all under the right set ID.
    for (int i = 0; i < 200; ++i) {
        const Md5Digest stranger = digestOfText("stranger " + std::to_string(i));
        flood = concat({flood, par2Packet(setId_, kFileDesc, fileDescriptionBody(stranger, {}, "x" + std::to_string(i))),
                        par2Packet(setId_, kIfsc, sliceChecksumBody(stranger, {}, kSlice, {0}))});
    }
    // Same file ID, other name. set.par2 is the file loaded, so its description is met first and
    // "one.bin" has to stay.
    const Bytes renamed = par2Packet(setId_, kFileDesc, fileDescriptionBody(idOf(files_[0]), files_[0].content, "later.bin"));
    write("set.par2", criticalPackets(files_));
    write("set.vol0+1.par2", concat({flood, renamed, recoveryPacket(setId_, 0)}));
    ASSERT_TRUE(load("set.par2")) << error_;
    ASSERT_EQ(set_.members.size(), 2u);
    EXPECT_EQ(set_.members[0].name, "one.bin");
    EXPECT_EQ(set_.recoverySlices.size(), 1u);
    ASSERT_EQ(set_.recoveryFiles.size(), 2u);
    EXPECT_EQ(set_.recoveryFiles[1].packets, 402u);  // all whole, and of the set
}

// The set ID is the MD5 of the main packet's body: a main packet under the
// set's ID with another body is not the set's, wherever it comes.
TEST_F(Par2SetTest, AMainPacketThatDoesNotHashToItsSetIdIsNotTheSets) {
    // Lists one file instead of two under the unchanged set ID. Taken by mistake, it would leave
    // the set with a single member.
    const Bytes forged = par2Packet(setId_, kMain, mainBody(kSlice, {idOf(files_[0])}));
    write("set.par2", concat({forged, criticalPackets(files_)}));
    ASSERT_TRUE(load("set.par2")) << error_;
    EXPECT_EQ(set_.members.size(), 2u);

    // Now the forged packet is the sole main packet, so the load must fail rather than fall back
    // on it.
    write("set.par2", concat({forged, recoveryPacket(setId_, 0)}));
    std::filesystem::remove(directory_ / "set.vol0+1.par2");
    EXPECT_FALSE(load("set.par2"));
    EXPECT_NE(error_.find("main packet"), std::string::npos) << error_;
}

// Packets ahead of the main packet, in the loaded file or in another, are
// taken all the same.
TEST_F(Par2SetTest, PacketsBeforeTheMainPacketAreTakenToo) {
    const Bytes critical = criticalPackets(files_);
    // The packet's size is measured by building it again; the rest of `critical` starts at that
    // offset. mainLast is the same bytes with the main packet moved to the end.
    const std::size_t mainSize = par2Packet(setId_, kMain, mainBody(kSlice, idsOf(files_))).size();
    const Bytes mainLast = concat({Bytes(critical.begin() + static_cast<std::ptrdiff_t>(mainSize), critical.end()),
                                   Bytes(critical.begin(), critical.begin() + static_cast<std::ptrdiff_t>(mainSize))});
    // In the first round the loaded file ends with the main packet. In the second it has none, and
    // the main packet closes the other volume, so the loaded file's packets must be kept until
    // that one is read.
    for (const bool mainInLoadedFile : {true, false}) {
        SCOPED_TRACE(mainInLoadedFile);
        const Bytes head = concat({recoveryPacket(setId_, 2), recoveryPacket(setId_, 1)});
        write("set.vol1+2.par2", mainInLoadedFile ? concat({head, mainLast}) : concat({head, Bytes(critical.begin() + static_cast<std::ptrdiff_t>(mainSize), critical.end())}));
        write("set.vol3+1.par2", mainInLoadedFile ? recoveryPacket(setId_, 3) : concat({recoveryPacket(setId_, 3), mainLast}));
        ASSERT_TRUE(load("set.vol1+2.par2")) << error_;
        ASSERT_EQ(set_.members.size(), 2u);
        EXPECT_EQ(set_.creator, "crafted");
        std::vector<std::uint32_t> exponents;
        for (const Par2RecoverySlice& slice : set_.recoverySlices) exponents.push_back(slice.exponent);
        // The slices come out sorted by exponent, though 2 was written ahead of 1.
        EXPECT_EQ(exponents, (std::vector<std::uint32_t>{1, 2, 3}));
    }
}

// The extension plays no part for the file that is asked for by name; its first bytes decide.
TEST_F(Par2SetTest, LoadsAFileFoundByItsMagicWhateverItsName) {
    write("download.bin", criticalPackets(files_));
    EXPECT_TRUE(startsWithPar2Magic(path("download.bin")));
    ASSERT_TRUE(load("download.bin")) << error_;
    EXPECT_EQ(set_.members.size(), 2u);
    write("plain.txt", textBody("hello"));
    EXPECT_FALSE(startsWithPar2Magic(path("plain.txt")));
}

// Each case spoils one thing in a set of one 20-byte file, which needs a main packet, a
// description and 3 slice checksums.
TEST_F(Par2SetTest, CriticalPacketsMissingSaySo) {
    const std::vector<Md5Digest> ids = {idOf(files_[0])};
    const Md5Digest setId = setIdOf({files_[0]});
    const Bytes description = par2Packet(setId, kFileDesc, fileDescriptionBody(ids[0], files_[0].content, "one.bin"));
    const Bytes checksums = par2Packet(setId, kIfsc, sliceChecksumBody(ids[0], files_[0].content, kSlice, {0, 0, 0}));
    const Bytes main = par2Packet(setId, kMain, mainBody(kSlice, ids));
    // A length of 2^62 bytes would need 2^59 checksums: nothing of that
    // size is made or walked, the claim is refused.
    Bytes hugeBody = fileDescriptionBody(ids[0], files_[0].content, "one.bin");
    // Three 16-byte digests come before the length, which fills bytes 48 to 55 with the lowest
    // first. Setting the last of them to 0x40 gives 0x40 << 56 = 2^62.
    std::fill(hugeBody.begin() + 48, hugeBody.begin() + 56, 0);
    hugeBody[55] = 0x40;
    const Bytes huge = par2Packet(setId, kFileDesc, hugeBody);
    struct Case {
        const char* what;
        Bytes file;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"no main packet", concat({description, checksums}), "main packet"},
        {"no description", concat({main, checksums}), "description of file"},
        // Without checksums the slices are counted by the length alone.
        {"huge claimed length, no checksums", concat({main, huge}), "more than 32768 slices"},
        {"wrong slice count", concat({main, description,
                                      par2Packet(setId, kIfsc, sliceChecksumBody(ids[0], files_[0].content, kSlice, {0}))}),
         "do not match its length"},
        {"huge claimed length", concat({main, huge, checksums}), "do not match its length"},
        {"nothing whole", textBody("not a par2 file at all"), "no whole PAR 2.0 packet"},
    };
    for (const Case& c : cases) {
        write("set.par2", c.file);
        EXPECT_FALSE(load("set.par2")) << c.what;
        EXPECT_NE(error_.find(c.says), std::string::npos) << c.what << ": " << error_;
        // A refused load must not leave half a set behind.
        EXPECT_TRUE(set_.members.empty());
    }
}

TEST_F(Par2SetTest, RefusesNamesThatLeaveTheDirectory) {
    // Covers absolute paths, climbing with either separator, empty or dot components and control
    // bytes. The string with "\x01" is joined from two parts because "\x01b" would be read as one
    // escape, 0x1b.
    for (const std::string& name : std::vector<std::string>{"/etc/passwd", "../up.bin", "a/../../b", "a//b", "dir/", ".",
                                   std::string("a\x01") + "b", "..\\up.bin", "a\\..\\..\\b", "a\x7f"}) {
        write("set.par2", criticalPackets({{name, patternBytes(4, 3)}}));
        EXPECT_FALSE(load("set.par2")) << name;
        EXPECT_NE(error_.find("outside its directory"), std::string::npos) << error_;
    }
    // A NUL inside the stored name (not padding) is part of the name.
    write("set.par2", criticalPackets({{std::string("a\0b", 3), patternBytes(4, 3)}}));
    // Cut at the NUL, the name would be plain "a" and the load would succeed.
    EXPECT_FALSE(load("set.par2"));
}

// Sets made on Windows store folders with '\\'; an empty file has no
// slices, and other clients write no checksum packet for it.
TEST_F(Par2SetTest, BackslashSeparatesFoldersAndEmptyFilesNeedNoChecksums) {
    const CraftedFile empty{"empty.bin", {}};
    const CraftedFile windows{"sub\\deeper\\three.bin", patternBytes(12, 3)};
    const std::vector<CraftedFile> members = {files_[0], empty, windows};
    const Md5Digest setId = setIdOf(members);
    // Put together by hand, since criticalPackets writes a checksum packet for an empty file too.
    Bytes file = par2Packet(setId, kMain, mainBody(kSlice, idsOf(members)));
    for (const CraftedFile& member : members) {
        const std::size_t slices = (member.content.size() + kSlice - 1) / kSlice;
        file = concat({file, par2Packet(setId, kFileDesc, fileDescriptionBody(idOf(member), member.content, member.name))});
        if (slices == 0) continue;
        file = concat({file, par2Packet(setId, kIfsc, sliceChecksumBody(idOf(member), member.content, kSlice,
                                                                         std::vector<std::uint32_t>(slices, 0)))});
    }
    write("set.par2", file);
    ASSERT_TRUE(load("set.par2")) << error_;
    ASSERT_EQ(set_.members.size(), 3u);
    EXPECT_EQ(set_.members[1].name, "empty.bin");
    EXPECT_EQ(set_.members[1].blockCount(), 0u);
    EXPECT_EQ(set_.members[2].name, "sub/deeper/three.bin");
    // 3 slices for 20 bytes, none for the empty file, 2 for 12 bytes.
    EXPECT_EQ(set_.inputSliceCount, 5u);
}

// The plain name "one.bin" stays valid in both loads, so the new name and the later refusal can
// come from the Unicode packet alone.
TEST_F(Par2SetTest, UnicodeNamesOverrideAndAreCheckedToo) {
    const Md5Digest id = idOf(files_[0]);
    const Md5Digest setId = setIdOf({files_[0]});
    write("set.par2", concat({criticalPackets({files_[0]}),
                              par2Packet(setId, kUniFileN, unicodeNameBody(id, u"d\u00e9j\u00e0/vu.bin"))}));
    ASSERT_TRUE(load("set.par2")) << error_;
    EXPECT_EQ(set_.members[0].name, "d\xc3\xa9j\xc3\xa0/vu.bin");

    write("set.par2", concat({criticalPackets({files_[0]}),
                              par2Packet(setId, kUniFileN, unicodeNameBody(id, u"../escape"))}));
    EXPECT_FALSE(load("set.par2"));
}

// The repeated entry clashes in both ID and name, as idOf makes the one from the other.
TEST_F(Par2SetTest, DuplicateNamesAndIdsAreRefused) {
    write("set.par2", criticalPackets({files_[0], files_[0]}));
    EXPECT_FALSE(load("set.par2"));
    EXPECT_NE(error_.find("twice"), std::string::npos) << error_;
}

// `away` leads out of the set directory and `alias` to a directory inside it, so following a
// symlink is not refused as such; where it ends decides.
TEST(Par2MemberPath, SymlinkedDirectoriesMustStayInside) {
    TempDirectory root;
    std::filesystem::create_directory(root / "set");
    std::filesystem::create_directory(root / "set" / "real");
    std::filesystem::create_directory(root / "outside");
    std::filesystem::create_directory_symlink("../outside", root / "set" / "away");
    std::filesystem::create_directory_symlink("real", root / "set" / "alias");
    const std::string set = (root / "set").string();

    EXPECT_TRUE(staysInsideDirectory(set, "top.bin"));
    EXPECT_TRUE(staysInsideDirectory(set, "real/file.bin"));
    EXPECT_TRUE(staysInsideDirectory(set, "alias/file.bin"));
    // Directories that do not exist yet are no reason to refuse, as createMemberDirectories makes
    // them below.
    EXPECT_TRUE(staysInsideDirectory(set, "new/deeper/file.bin"));
    EXPECT_FALSE(staysInsideDirectory(set, "away/file.bin"));
    EXPECT_FALSE(staysInsideDirectory(set, "real/../away/file.bin"));  // never safe anyway
    EXPECT_FALSE(isSafeMemberPath("real/../away/file.bin"));

    std::string error;
    EXPECT_TRUE(createMemberDirectories(set, "new/deeper/file.bin", error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(root / "set" / "new" / "deeper"));
    // It must refuse before making anything: following `away` would create `more` in the outside
    // directory.
    EXPECT_FALSE(createMemberDirectories(set, "away/more/file.bin", error));
    EXPECT_FALSE(std::filesystem::exists(root / "outside" / "more"));
}

} // namespace
} // namespace vorlan
