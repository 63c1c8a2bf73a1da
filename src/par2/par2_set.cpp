// SPDX-License-Identifier: MIT
#include "par2/par2_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "app/display_text.h"
#include "app/file_faults.h"
#include "app/file_system.h"
#include "io/file_descriptor.h"
#include "par2/member_path.h"
#include "par2/packet_scanner.h"
#include "par2/par2_format.h"
#include "par2/set_packets.h"

namespace vorlan {
namespace {

// Lets a unique_ptr own the listing. unique_ptr calls no deleter on a null pointer, so a failed
// opendir() never reaches closedir().
struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// Changes ASCII letters only, whatever the locale, and keeps the length, so a position found in
// the lowered text is valid in the original. baseNameOf() depends on that.
std::string lowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string hexOf(const Md5Digest& digest) { return digestToHex(digest); }

// The name up to ".volNN+NN.par2", ".volNN-NN.par2" or ".par2".
std::string baseNameOf(const std::string& name) {
    const std::string lower = lowercase(name);
    std::size_t end = lower.size();
    // With "Photos.vol03+04.PAR2", end goes from 20 to 15, ".vol" is found at 6 and the tail is
    // "03+04", which leaves "Photos" in its own letter case.
    if (hasPar2Extension(lower)) end -= 5;
    const std::size_t volume = lower.rfind(".vol", end);
    if (volume != std::string::npos) {
        const std::string tail = lower.substr(volume + 4, end - volume - 4);
        // A tail of anything but digits and signs belongs to the name: "a.volume.par2" has the
        // tail "ume" and gives "a.volume".
        const bool numbered = !tail.empty() && tail.find_first_not_of("0123456789+-") == std::string::npos;
        if (numbered) end = volume;
    }
    return name.substr(0, end);
}

// Rounds up without adding to the length first, which could overflow: 10 bytes in slices of 4 give
// 2 + 1 = 3, and an empty file gives 0. The slice size must not be zero.
std::uint64_t sliceCountOf(std::uint64_t length, std::uint64_t sliceSize) {
    return length / sliceSize + (length % sliceSize != 0 ? 1 : 0);
}

} // namespace

bool hasPar2Extension(const std::string& name) {
    // The length is tested first because size() - 5 would wrap round on a shorter name and make
    // substr() throw.
    return name.size() >= 5 && lowercase(name.substr(name.size() - 5)) == ".par2";
}

bool startsWithPar2Magic(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY from
    // taking a terminal as the controlling one. The type is then asked of the open descriptor, so
    // it is that of the very file read.
    FileDescriptor fd(sys::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    std::uint8_t bytes[8] = {};
    // A file of fewer than eight bytes gives a short read and so counts as not matching.
    return sys::pread(fd.get(), bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes) &&
           std::equal(par2_format::kMagic.begin(), par2_format::kMagic.end(), bytes);
}

std::string Par2Set::memberPath(const Par2Member& member) const {
    return joinPath(memberRoot(), member.name);
}

std::string Par2Set::recoveryFilePath(const Par2RecoveryFile& file) const {
    return joinPath(directory, file.name);
}

namespace {

// Tells the journal what each PAR file read brought, in the order read: the
// loaded file, then the others. A set without a main packet takes nothing, so
// its files count the set's whole packets they hold.
void tellFilesRead(SetJournal* journal, const std::vector<Par2RecoveryFile>& files,
                   const SetPackets& packets) {
    if (journal == nullptr) return;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::uint64_t recovery = 0;
        for (const SetPackets::Slice& slice : packets.slices) recovery += slice.file == i ? 1 : 0;
        journal->parFileRead(files[i].name,
                             packets.haveMain() ? packets.newPacketsIn(i) : packets.packetsIn(i),
                             recovery);
    }
}

} // namespace

// Works in two stages: packets are gathered from the loaded file and its neighbours into one
// SetPackets, then the members and recovery slices are built from what was gathered. Nothing can
// be sized before the main packet is known, since it holds the slice size.
bool Par2Set::load(const std::string& path, std::string& error, const std::string& memberBase,
                   SetJournal* journal) {
    *this = Par2Set{};
    const std::size_t slash = path.rfind('/');
    const std::string loadedName = slash == std::string::npos ? path : path.substr(slash + 1);
    // "set.par2" gives ".", "/set.par2" gives "/" and "/a/set.par2" gives "/a".
    const std::string where = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string prefix = "Cannot load the PAR 2.0 set of " + displayName(loadedName) + ": ";
    // Each failure goes through here, so a failed load leaves an empty set rather than a
    // half-filled one.
    auto fail = [&](const std::string& reason) {
        *this = Par2Set{};
        error = prefix + reason;
        return false;
    };

    SetPackets packets;
    PacketScanResult first;
    std::string scanError;
    // The number given to startFile() has to be the index the file gets in recoveryFiles, because
    // slices and packet counts refer to their file by it.
    packets.startFile(0);
    if (!scanPacketFile(path, packets, first, scanError)) return fail(scanError);
    // The set of the file's first main packet, else the one most of its
    // packets name.
    if (!packets.chooseMostNamed()) return fail("no whole PAR 2.0 packet in the file");
    directory = where;
    if (memberBase != where) baseDirectory = memberBase;
    baseName = baseNameOf(loadedName);
    setId = *packets.setId();

    auto addFile = [&](const std::string& name, const PacketScanResult& scan) {
        Par2RecoveryFile file;
        file.name = name;
        file.bytesSkipped = scan.bytesSkipped;
        // Read before the push_back, while the size is still this file's own number.
        file.packets = packets.packetsIn(recoveryFiles.size());
        recoveryFiles.push_back(std::move(file));
    };
    addFile(loadedName, first);

    // Every other PAR 2.0 file beside it, by name; those holding nothing of
    // the set are dropped again.
    std::vector<std::string> names;
    {
        const std::unique_ptr<DIR, DirectoryCloser> listing(::opendir(directory.c_str()));
        // A directory that cannot be listed is no failure: the loaded file is then used alone.
        if (listing) {
            while (const dirent* entry = ::readdir(listing.get())) {
                const std::string name = entry->d_name;
                if (name != loadedName && hasPar2Extension(name)) names.push_back(name);
            }
        }
    }
    // readdir() promises no order. Sorting makes the file numbers, and with them which copy of a
    // repeated block comes first, the same on every load.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        PacketScanResult scan;
        packets.startFile(recoveryFiles.size());
        if (!scanPacketFile(joinPath(directory, name), packets, scan, scanError)) continue;
        addFile(name, scan);
        // A file without packets of the set stays listed if the scan skipped less than its whole
        // length. An empty file is dropped, with 0 of 0 bytes skipped. The next file takes over a
        // dropped one's number.
        if (recoveryFiles.back().packets == 0 && scan.bytesSkipped == scan.fileLength) {
            recoveryFiles.pop_back();
        }
    }

    if (!packets.haveMain()) {
        // Has to come before fail(), which empties recoveryFiles.
        tellFilesRead(journal, recoveryFiles, packets);
        if (journal != nullptr) journal->mainPacketMissing();
        return fail("the main packet was not found whole in any of the set's files");
    }
    // Files read before the main packet told what the set uses are read
    // again for it.
    for (std::size_t i = 0; i < recoveryFiles.size(); ++i) {
        if (!packets.missedIn(i)) continue;
        PacketScanResult scan;
        // The same number as in the first scan, so that slices found now still point at the right
        // entry. Unlike in that scan, a file that cannot be read ends the load.
        packets.startFile(i);
        if (!scanPacketFile(recoveryFilePath(recoveryFiles[i]), packets, scan, scanError)) {
            return fail(displayName(recoveryFiles[i].name) + ": " + scanError);
        }
    }
    sliceSize = packets.main().sliceSize;
    if (sliceSize > kMaxSliceSize) return fail("the slice size of " + std::to_string(sliceSize) + " bytes is beyond any real set");
    creator = packets.creator;

    std::set<Md5Digest> ids;
    std::set<std::string> namesTaken;
    std::uint64_t inputSlices = 0;
    // Builds one member from the packets filed under its id. On false, fail() has already emptied
    // the set, so the caller just returns.
    auto addMember = [&](const Md5Digest& id, bool recoverable) -> bool {
        if (!ids.insert(id).second) return fail("the main packet lists file " + hexOf(id) + " twice");
        const auto description = packets.descriptions.find(id);
        if (description == packets.descriptions.end()) {
            return fail("the description of file " + hexOf(id) + " was not found whole");
        }
        Par2Member member;
        member.fileId = id;
        member.size = description->second.length;
        member.fileMd5 = description->second.fileMd5;
        member.first16kMd5 = description->second.first16kMd5;
        member.recoverable = recoverable;
        member.name = description->second.name;
        const auto unicode = packets.unicodeNames.find(id);
        if (unicode != packets.unicodeNames.end() && !unicode->second.name.empty()) {
            member.name = unicode->second.name;
        }
        // Converted first, then checked: the path test and the search for duplicates must both see
        // the name that memberPath() will join.
        member.name = memberPathOfStoredName(std::move(member.name));
        if (!isSafeMemberPath(member.name)) {
            return fail("the set names a file outside its directory or with an unusable name: \"" +
                        displayName(member.name) + "\"");
        }
        if (!namesTaken.insert(member.name).second) {
            return fail("the set names the file \"" + displayName(member.name) + "\" twice");
        }
        const std::uint64_t sliceCount = sliceCountOf(member.size, sliceSize);
        const auto checksums = packets.checksums.find(id);
        if (checksums == packets.checksums.end()) {
            // An empty file has no slices, so no checksum to store: other
            // clients leave its packet out. A file with slices loses only
            // the search for them; the rest of the set is as usable.
            if (recoverable && sliceCount != 0) {
                // Checked before the assign, as the count comes from a stored length and would
                // otherwise decide the allocation.
                if (sliceCount > par2_format::kMaxInputSlices) return fail("the recovery set has more than 32768 slices");
                member.slices.assign(static_cast<std::size_t>(sliceCount), SliceChecksum{});
                member.sliceChecksumsMissing = true;
            }
        } else if (checksums->second.slices.size() != sliceCount) {
            // Fatal for a recoverable member only. Any other keeps an empty slice list, as it
            // takes no part in the recovery.
            if (recoverable) {
                return fail("the slice checksums of \"" + displayName(member.name) +
                            "\" do not match its length");
            }
        } else {
            member.slices = checksums->second.slices;
        }
        if (recoverable) {
            // Input numbers run on across the recoverable members: with slices of 4, files of 10,
            // 0 and 5 bytes start at 0, 3 and 3, making 5 in all. The cast loses nothing, since
            // the limit below was checked after the previous member.
            member.firstInputSlice = static_cast<std::uint32_t>(inputSlices);
            inputSlices += sliceCount;
            if (inputSlices > par2_format::kMaxInputSlices) {
                return fail("the recovery set has more than 32768 slices");
            }
        }
        members.push_back(std::move(member));
        return true;
    };
    // Copies: a failure empties the set, main packet included.
    const MainPacket main = packets.main();
    // The order of this list fixes the input numbers, and the repair picks each input's constant
    // by that number, so it must not be sorted or filtered.
    for (const Md5Digest& id : main.recoveryFileIds) {
        if (!addMember(id, true)) return false;
    }
    for (const Md5Digest& id : main.otherFileIds) {
        if (!addMember(id, false)) return false;
    }
    inputSliceCount = static_cast<std::uint32_t>(inputSlices);

    // Recovery slices: the right size, one per exponent, the first found.
    for (const SetPackets::Slice& slice : packets.slices) {
        recoverySlices.push_back({slice.exponent, slice.file, slice.dataOffset});
        ++recoveryFiles[slice.file].recoveryBlocks;
    }
    // The solver is handed the exponents in this order and answers with indexes into it, so the
    // list must stay as it is between solve and rebuild.
    std::sort(recoverySlices.begin(), recoverySlices.end(),
              [](const Par2RecoverySlice& a, const Par2RecoverySlice& b) { return a.exponent < b.exponent; });

    tellFilesRead(journal, recoveryFiles, packets);
    if (journal != nullptr) {
        SetShape shape;
        shape.blockSize = sliceSize;
        shape.dataBlocks = inputSliceCount;
        for (const Par2Member& member : members) {
            if (!member.recoverable) {
                ++shape.otherFiles;
                continue;
            }
            ++shape.recoverableFiles;
            // Counts the files' real bytes, without the padding of last slices, so it can be less
            // than dataBlocks times blockSize.
            shape.dataBytes += member.size;
        }
        journal->setShaped(shape);
    }
    for (Par2RecoveryFile& file : recoveryFiles) {
        // Damage is only reported here: the blocks already taken from such a file stay in
        // recoverySlices.
        const bool whole = file.bytesSkipped == 0;
        file.status = whole ? FileStatus::Valid : FileStatus::Corrupt;
        file.statusText = whole ? "Valid" : "Damaged: " + std::to_string(file.bytesSkipped) + " bytes unusable";
    }
    return true;
}

} // namespace vorlan
