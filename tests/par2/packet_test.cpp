// SPDX-License-Identifier: MIT
// The packet layer: header checks, body shapes, and the scan of a file that
// mixes whole packets with damage, foreign bytes and copies.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "par2/packet.h"
#include "par2/packet_scanner.h"
#include "support/par2_packets.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using namespace testing;

// Checks how packets are read, from single headers and bodies up to whole files. The first tests
// pass bytes from the packet builders straight to the parsers, then spoil one property at a time.
// The scan tests join good, damaged and foreign pieces into one file and compare the packets
// taken, their offsets and the count of skipped bytes. These digests serve as set and file IDs,
// and a scan test's set of seen packets lasts through all its scans.
const Md5Digest kSet = digestOfText("set");
const Md5Digest kOtherSet = digestOfText("other set");
const Md5Digest kFile = digestOfText("file");

TEST(Par2PacketHeader, RefusesBadMagicAndLengths) {
    const Bytes good = par2Packet(kSet, kCreator, textBody("maker"));
    PacketHeader header;
    ASSERT_TRUE(readPacketHeader(good.data(), header));
    EXPECT_EQ(header.length, good.size());
    EXPECT_EQ(header.setId, kSet);
    EXPECT_EQ(header.type, kCreator);

    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
    };
    // The lengths 70 and 60 fail for different reasons: 70 is above the 64 byte header but no
    // multiple of 4, while 60 is a multiple of 4 but too short.
    for (const Case& c : {Case{"magic", 3, 'X'}, Case{"length not a multiple of 4", 8, 70},
                          Case{"shorter than a header", 8, 60}}) {
        Bytes bad = good;
        // The length is eight bytes, low byte first. Clearing them all leaves the value written
        // next as the whole length.
        if (c.offset == 8) std::fill(bad.begin() + 8, bad.begin() + 16, 0);
        bad[c.offset] = c.value;
        EXPECT_FALSE(readPacketHeader(bad.data(), header)) << c.what;
    }
}

TEST(Par2PacketBodies, MainPacketShapes) {
    MainPacket main;
    const Bytes body = mainBody(4096, {kFile}, {kSet});
    ASSERT_TRUE(parseMainPacket(body.data(), body.size(), main));
    EXPECT_EQ(main.sliceSize, 4096u);
    EXPECT_EQ(main.recoveryFileIds, std::vector<Md5Digest>{kFile});
    EXPECT_EQ(main.otherFileIds, std::vector<Md5Digest>{kSet});

    Bytes tooMany = body;
    // The count of recovery files follows the eight bytes of slice size, so its low byte is at 8.
    tooMany[8] = 3;  // claims three recovery files, the body holds two IDs
    EXPECT_FALSE(parseMainPacket(tooMany.data(), tooMany.size(), main));
    const Bytes zeroSlice = mainBody(0, {kFile});
    EXPECT_FALSE(parseMainPacket(zeroSlice.data(), zeroSlice.size(), main));
    const Bytes oddSlice = mainBody(4094, {kFile});
    EXPECT_FALSE(parseMainPacket(oddSlice.data(), oddSlice.size(), main));
    // Four bytes short, the ID list no longer divides into whole 16 byte IDs.
    EXPECT_FALSE(parseMainPacket(body.data(), body.size() - 4, main));
}

TEST(Par2PacketBodies, DescriptionChecksumsAndNames) {
    const Bytes content = patternBytes(10, 1);
    const Bytes description = fileDescriptionBody(kFile, content, "dir/name.bin");
    FileDescriptionPacket parsed;
    ASSERT_TRUE(parseFileDescriptionPacket(description.data(), description.size(), parsed));
    EXPECT_EQ(parsed.fileId, kFile);
    EXPECT_EQ(parsed.length, 10u);
    EXPECT_EQ(parsed.name, "dir/name.bin");  // padding dropped
    EXPECT_EQ(parsed.fileMd5, md5Of(content.data(), content.size()));
    // The fixed fields take 56 bytes: three 16 byte digests and an 8 byte length. At 55 the length
    // is cut.
    EXPECT_FALSE(parseFileDescriptionPacket(description.data(), 55, parsed));

    // Ten bytes in slices of 8 make two slices, hence two checksums. Each entry is 20 bytes, an
    // MD5 and a CRC-32, so dropping 4 bytes below leaves the second one incomplete.
    const Bytes checksums = sliceChecksumBody(kFile, content, 8, {0x11223344u, 0x55667788u});
    SliceChecksumPacket slices;
    ASSERT_TRUE(parseSliceChecksumPacket(checksums.data(), checksums.size(), slices));
    ASSERT_EQ(slices.slices.size(), 2u);
    EXPECT_EQ(slices.slices[1].crc32, 0x55667788u);
    EXPECT_FALSE(parseSliceChecksumPacket(checksums.data(), checksums.size() - 4, slices));

    // The last character before the extension lies outside the 16 bit range, so it is stored as a
    // surrogate pair and must come out as one four byte UTF-8 sequence, not two of three bytes.
    const Bytes unicode = unicodeNameBody(kFile, u"\u00e9t\u00e9/\U0001F600.txt");
    UnicodeNamePacket name;
    ASSERT_TRUE(parseUnicodeNamePacket(unicode.data(), unicode.size(), name));
    EXPECT_EQ(name.name, "\xc3\xa9t\xc3\xa9/\xf0\x9f\x98\x80.txt");

    // The control character becomes a question mark, and the zeros that fill the body up to 8
    // bytes are dropped.
    EXPECT_EQ(parseCreatorPacket(textBody("maker\x01").data(), 8), "maker?");
}

class Par2ScanTest : public ::testing::Test {
protected:
    // Each call overwrites the same file but passes the same seen_, so a second scan in one test
    // returns only packets the first did not take.
    PacketScanResult scan(const Bytes& bytes, const Md5Digest* setId = nullptr) {
        const auto path = directory_ / "file.par2";
        writeFileBytes(path, bytes);
        PacketScanResult result;
        std::string error;
        EXPECT_TRUE(scanPacketFile(path.string(), setId, seen_, result, error)) << error;
        return result;
    }
    TempDirectory directory_;
    std::set<Md5Digest> seen_;
};

TEST_F(Par2ScanTest, TakesWholePacketsOnceAndPassesOverTheRest) {
    const Bytes creator = par2Packet(kSet, kCreator, textBody("maker"));
    const Bytes main = par2Packet(kSet, kMain, mainBody(4, {kFile}));
    Bytes damaged = par2Packet(kSet, kFileDesc, fileDescriptionBody(kFile, {}, "x"));
    // Byte 70 lies past the 64 byte header, so the header still reads well and only the packet's
    // hash can show the damage.
    damaged[70] ^= 1;
    const Bytes unknown = par2Packet(kSet, par2Type("Unknown"), textBody("skip me"));
    // Ends in the first four bytes of the packet magic and stands right before real packets, so
    // the search must not lose a true start after a false one.
    const Bytes foreign = {'j', 'u', 'n', 'k', 'P', 'A', 'R', '2'};
    Bytes recovery;
    appendLe(recovery, 7, 4);
    recovery.insert(recovery.end(), 8, 0xAB);
    const Bytes slice = par2Packet(kSet, kRecvSlic, recovery);
    Bytes cut = par2Packet(kSet, kCreator, textBody("cut short"));
    // The stated length now reaches four bytes into the piece that follows. It fits in the file,
    // so the hash has to reject it.
    cut.resize(cut.size() - 4);
    // A download cut inside the next packet's header.
    const Bytes cutHeader(creator.begin(), creator.begin() + 30);

    const Bytes file =
        concat({foreign, creator, damaged, main, creator, unknown, foreign, slice, cut, cutHeader});
    const PacketScanResult result = scan(file);
    ASSERT_EQ(result.packets.size(), 3u);
    EXPECT_EQ(result.packets[0].header.type, kCreator);
    EXPECT_EQ(result.packets[0].offset, foreign.size());
    EXPECT_EQ(result.packets[0].body, textBody("maker"));
    EXPECT_EQ(result.packets[1].header.type, kMain);
    EXPECT_EQ(result.packets[2].header.type, kRecvSlic);
    EXPECT_EQ(result.packets[2].exponent, 7u);
    // A recovery slice is reported by exponent and place, without its data in the body.
    EXPECT_TRUE(result.packets[2].body.empty());
    EXPECT_EQ(result.fileLength, file.size());
    // The copy of the creator packet and the unknown packet are whole; the
    // rest is not.
    EXPECT_EQ(result.bytesSkipped,
              2 * foreign.size() + damaged.size() + cut.size() + cutHeader.size());

    // Read again in a second file: every packet is a copy of one taken.
    EXPECT_TRUE(scan(file).packets.empty());
}

// Many small packets are checked together: damage, a run of damage, a
// length that runs over the next packets and another set's packet among
// them, in a file long enough that packets
// straddle the stretches the scan reads at a time, give what a packet at a
// time gives.
TEST_F(Par2ScanTest, ManyPacketsWithDamageAmongThemAreTakenInOrder) {
    std::vector<Bytes> packets;
    std::vector<bool> expected;
    std::uint64_t skipped = 0;
    Bytes file;
    for (int i = 0; i < 120; ++i) {
        // The index makes each text unique, so no packet is dropped as a copy. The filler varies
        // the size: packet 81 gets 2997 characters and packet 82 only 34.
        const std::string text =
            "packet " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 37 % 3000), 'x');
        Bytes packet = par2Packet(i == 30 ? kOtherSet : kSet, kCreator, textBody(text));
        // Covers a lone damaged packet, two in a row and the last in the file. The flip is in the
        // final byte, so the headers stay valid.
        const bool damaged = i == 2 || i == 17 || i == 18 || i == 45 || i == 119;
        if (damaged) packet[packet.size() - 1] ^= 1;
        if (damaged || i == 30) skipped += packet.size();
        expected.push_back(!damaged && i != 30);
        packets.push_back(packet);
    }
    // A damaged length that swallows the two packets after it: they are
    // found inside it once it proves not whole.
    std::uint64_t swallowing = packets[60].size() + packets[61].size() + packets[62].size();
    // Writes the sum low byte first into the length field. A sum of packet sizes is a multiple of
    // 4, so the header still passes.
    for (int b = 0; b < 8; ++b, swallowing >>= 8) packets[60][8 + b] = static_cast<std::uint8_t>(swallowing);
    expected[60] = false;
    // Only the real size of packet 60 counts as skipped, since 61 and 62 must still be taken.
    skipped += packets[60].size();
    for (const Bytes& packet : packets) file.insert(file.end(), packet.begin(), packet.end());
    ASSERT_GT(file.size(), std::size_t{2} << 16);
    const PacketScanResult result = scan(file, &kSet);
    std::size_t taken = 0;
    std::uint64_t offset = 0;
    // The offset moves on for every packet but taken only for expected ones, so a missing, extra
    // or misplaced packet shows up at once.
    for (std::size_t i = 0; i < packets.size(); ++i) {
        if (expected[i]) {
            ASSERT_LT(taken, result.packets.size());
            EXPECT_EQ(result.packets[taken].offset, offset) << "packet " << i;
            EXPECT_EQ(result.packets[taken].body, Bytes(packets[i].begin() + 64, packets[i].end()));
            ++taken;
        }
        offset += packets[i].size();
    }
    EXPECT_EQ(taken, result.packets.size());
    EXPECT_EQ(result.bytesSkipped, skipped);
}

TEST_F(Par2ScanTest, PassesOverOtherSetsWhenOneIsAsked) {
    const Bytes ours = par2Packet(kSet, kCreator, textBody("ours"));
    const Bytes theirs = par2Packet(kOtherSet, kCreator, textBody("theirs"));
    const PacketScanResult result = scan(concat({theirs, ours}), &kSet);
    ASSERT_EQ(result.packets.size(), 1u);
    EXPECT_EQ(result.packets[0].header.setId, kSet);
    EXPECT_EQ(result.bytesSkipped, theirs.size());
}

TEST_F(Par2ScanTest, HostileLengthsAreNotFollowed) {
    Bytes huge = par2Packet(kSet, kCreator, textBody("abcd"));
    for (int i = 8; i < 16; ++i) huge[i] = 0xFF;  // claims 2^64 - 4 bytes
    // The low byte keeps the length a multiple of 4, so that rule does not turn it down. The
    // packet after it must still be found.
    huge[8] = 0xFC;
    const Bytes after = par2Packet(kSet, kMain, mainBody(4, {kFile}));
    const PacketScanResult result = scan(concat({huge, after}));
    ASSERT_EQ(result.packets.size(), 1u);
    EXPECT_EQ(result.packets[0].header.type, kMain);
}

TEST_F(Par2ScanTest, RefusesWhatIsNotARegularFile) {
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a scan
    // that simply opened it would hang.
    const auto fifo = directory_ / "pipe.par2";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PacketScanResult result;
    std::string error;
    EXPECT_FALSE(scanPacketFile(fifo.string(), nullptr, seen_, result, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace vorlan
