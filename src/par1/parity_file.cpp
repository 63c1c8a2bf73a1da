// SPDX-License-Identifier: MIT
#include "par1/parity_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/file_system.h"
#include "io/stream_reader.h"
#include "hash/hash_file.h"
#include "par1/par_format.h"
#include "par1/par_messages.h"
#include "set/check_texts.h"

namespace vorlan {
namespace {

namespace fmt = par_format;

// Reads, checks and writes the header and file list of one PAR file. readHeader turns the file on
// disk into a record and a list of data file entries, while buildHeader and writeHeader go the
// other way. validate joins validateLength, a hash of the file's contents and validateDigest,
// which compares against the controlHash that readHeader stored, so a header has to be read first.
// Results of reading and validating land in status and statusText. probeParFile looks at the fixed
// header only and leaves no record behind.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Files of a set's directory come from strangers: the open never waits (a
// FIFO or a device in a volume's place would hang it), and anything but a
// regular file is refused. `failure` says why nothing was opened.
FileHandle openForReading(const std::string& path, std::string& failure) {
    // O_CLOEXEC keeps the descriptor out of programs this process starts, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        failure = std::strerror(errno);
        return FileHandle();
    }
    struct stat status {};
    std::FILE* file = nullptr;
    // The type is asked of the open descriptor rather than of the path, so the answer holds for
    // the very file that will be read even if the name is replaced meanwhile.
    if (::fstat(fd, &status) != 0) {
        failure = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        failure = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    } else if ((file = ::fdopen(fd, "rb")) == nullptr) {
        failure = std::strerror(errno);
    }
    // Until fdopen succeeds the descriptor is still ours to close; afterwards the stream owns it
    // and FileCloser's fclose releases both. The failure text is taken before this call because
    // close may change errno.
    if (file == nullptr) ::close(fd);
    return FileHandle(file);
}

using HeaderBytes = std::array<std::uint8_t, fmt::kHeaderSize>;

// A file shorter than 96 bytes counts as a failed read. On success the stream stands just behind
// the header.
bool readHeaderBytes(std::FILE* file, HeaderBytes& header) {
    return std::fread(header.data(), 1, header.size(), file) == header.size();
}

bool hasIdentifier(const HeaderBytes& header) {
    return std::equal(fmt::kIdentifier.begin(), fmt::kIdentifier.end(),
                      header.begin() + fmt::kIdentifierOffset);
}

// There is no bounds check: the offset plus the digest's size must stay within the header bytes,
// as it does for the two hash offsets used here.
Md5Digest digestAt(const HeaderBytes& header, std::size_t offset) {
    Md5Digest digest{};
    std::copy_n(header.begin() + static_cast<std::ptrdiff_t>(offset), digest.size(),
                digest.begin());
    return digest;
}

// Gives 0 when the length cannot be found. For readHeader that only means nothing is reserved in
// advance; the entries are still read.
std::uint64_t fileLengthOf(std::FILE* file) {
    struct stat info {};
    if (::fstat(fileno(file), &info) != 0 || info.st_size < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

} // namespace

std::string ParityFile::fullPath() const { return joinPath(directory, name); }

bool ParityFile::readHeader(const std::string& parDirectory, const std::string& parName,
                            std::string& generatorTextOut, std::vector<DataFile>& dataFiles) {
    directory = parDirectory;
    name = parName;
    // Clears the verdict of an earlier use of this record. A successful read leaves it Unknown,
    // because a readable header says nothing yet about the control hash.
    status = FileStatus::Unknown;
    statusText = "Unknown";
    auto fail = [this](std::string message) {
        status = FileStatus::Error;
        statusText = std::move(message);
        return false;
    };

    std::string openFailure;
    const FileHandle file = openForReading(fullPath(), openFailure);
    if (!file) {
        return fail("unable to open file: " + openFailure);
    }
    HeaderBytes header{};
    if (!readHeaderBytes(file.get(), header)) {
        return fail(par_messages::kReadFailed);
    }
    if (!hasIdentifier(header)) {
        return fail("identifier mismatch, possibly invalid file?");
    }
    const std::uint64_t volume = fmt::loadLe64(&header[fmt::kVolumeNumberOffset]);
    const std::uint64_t fileCount = fmt::loadLe64(&header[fmt::kFileCountOffset]);
    const std::uint64_t listOffset = fmt::loadLe64(&header[fmt::kFileListOffsetOffset]);
    const std::uint64_t listSize = fmt::loadLe64(&header[fmt::kFileListSizeOffset]);
    const std::uint64_t offset = fmt::loadLe64(&header[fmt::kDataOffsetOffset]);
    const std::uint64_t size = fmt::loadLe64(&header[fmt::kDataSizeOffset]);
    // A bit above bit 31 in any of the six values survives the OR, so one test covers them all: an
    // offset of 0x100000000 leaves 1 after the shift. The narrowing casts further down rely on
    // this.
    if (((volume | fileCount | listOffset | listSize | offset | size) >> 32) != 0) {
        return fail(par_messages::kValueExceeds32Bits);
    }
    if (::fseeko(file.get(), static_cast<off_t>(listOffset), SEEK_SET) != 0) {
        return fail("seek failed");
    }

    // The count comes from the file: never reserve more entries than the
    // file's bytes could hold, so a forged count cannot exhaust memory.
    const std::uint64_t entriesThatFit = fileLengthOf(file.get()) / fmt::kEntryFixedSize;
    std::vector<DataFile> entries;
    // A count of 4000000000 in a file of 5600 bytes reserves 5600 / 56 = 100 entries. The loop
    // still runs to the stated count and ends at the first entry that cannot be read.
    entries.reserve(static_cast<std::size_t>(std::min(fileCount, entriesThatFit)));
    for (std::uint64_t i = 0; i < fileCount; ++i) {
        DataFile entry;
        // Nothing seeks between entries, so each call must leave the stream at the start of the
        // next one.
        if (!entry.readEntry(file.get(), parDirectory)) {
            return fail("unable to read file entry");
        }
        entries.push_back(std::move(entry));
    }
    // Nothing can fail from here on. The caller's list, the hashes and the volume fields therefore
    // change only after every entry was read, although directory, name and status were already
    // set.
    dataFiles = std::move(entries);

    controlHash = digestAt(header, fmt::kControlHashOffset);
    setHash = digestAt(header, fmt::kSetHashOffset);
    volumeNumber = static_cast<std::uint32_t>(volume);
    dataOffset = static_cast<std::uint32_t>(offset);
    dataSize = static_cast<std::uint32_t>(size);
    generatorTextOut = generatorText(fmt::loadLe32(&header[fmt::kGeneratorOffset]));
    return true;
}

std::vector<std::uint8_t> ParityFile::buildHeader(const std::vector<DataFile>& dataFiles,
                                                  std::string& error) const {
    // A successful result holds at least the 96 header bytes, which is why an empty vector can
    // stand for failure.
    if (dataFiles.empty()) {
        error = "no datafiles in archive";
        return {};
    }
    // The header's space is reserved first as zeros and filled in last, since the list size and
    // data offset are known only once the entries are appended.
    std::vector<std::uint8_t> bytes(fmt::kHeaderSize);
    std::uint32_t largestRecoverable = 0;
    for (const DataFile& file : dataFiles) {
        const std::vector<std::uint8_t> entry = file.serialiseEntry();
        if (entry.empty()) {
            error = "Unable to write file entry to PAR header";
            return {};
        }
        bytes.insert(bytes.end(), entry.begin(), entry.end());
        // Only protected files count towards the data size: with protected files of 500 and 700
        // bytes and an unprotected one of 900, the result is 700.
        if (file.recoverable) {
            largestRecoverable = std::max(largestRecoverable, file.fileSize);
        }
    }
    const std::uint64_t listSize = bytes.size() - fmt::kHeaderSize;

    // Taken after the last insert, because growing the vector may move its storage and leave an
    // earlier pointer dangling.
    std::uint8_t* header = bytes.data();
    std::copy(fmt::kIdentifier.begin(), fmt::kIdentifier.end(), header + fmt::kIdentifierOffset);
    fmt::storeLe32(header + fmt::kVersionOffset, fmt::kVersion);
    fmt::storeLe32(header + fmt::kGeneratorOffset, fmt::kOurGeneratorWord);
    // Neither hash is computed here; both are copied from the record as they stand. The control
    // hash covers the bytes from 0x20 on, so a change to any later field or entry makes a stored
    // one out of date.
    std::copy(controlHash.begin(), controlHash.end(), header + fmt::kControlHashOffset);
    std::copy(setHash.begin(), setHash.end(), header + fmt::kSetHashOffset);
    fmt::storeLe64(header + fmt::kVolumeNumberOffset, volumeNumber);
    fmt::storeLe64(header + fmt::kFileCountOffset, dataFiles.size());
    fmt::storeLe64(header + fmt::kFileListOffsetOffset, fmt::kFileListStart);
    fmt::storeLe64(header + fmt::kFileListSizeOffset, listSize);
    // The data area follows the list directly: a list of 132 bytes puts it at 96 + 132 = 228.
    fmt::storeLe64(header + fmt::kDataOffsetOffset, fmt::kFileListStart + listSize);
    // Volume 0 is the index file, which carries no parity data, so its size is 0 whatever the
    // files measure.
    fmt::storeLe64(header + fmt::kDataSizeOffset, volumeNumber != 0 ? largestRecoverable : 0);
    return bytes;
}

bool ParityFile::writeHeader(std::FILE* file, const std::vector<DataFile>& dataFiles,
                             std::string& error) const {
    if (file == nullptr) {
        error = "invalid file pointer (internal error)";
        return false;
    }
    const std::vector<std::uint8_t> bytes = buildHeader(dataFiles, error);
    if (bytes.empty()) {
        return false;
    }
    // Flushed here so that a write the disk refuses is reported now, not lost
    // in the stream's buffer.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fflush(file) != 0) {
        // Part of the header may already have reached the file at this point; nothing is taken
        // back.
        error = "write failed";
        return false;
    }
    return true;
}

bool ParityFile::validate(Md5Digest& digest, std::uint32_t fileCount, std::uint32_t fileIndex,
                          ProgressCallback progress, void* progressContext) {
    if (!validateLength()) {
        return false;
    }
    Md5Digest computed{};
    std::string failure;
    // Hashing starts at 0x20 because the control hash is itself stored at 0x10 to 0x1F and cannot
    // cover its own bytes.
    if (!hashFile(fullPath(), computed, fileCount, fileIndex, progress, progressContext,
                  fmt::kControlHashStart, StreamReader::kWholeFile, &failure)) {
        return validateDigest(nullptr, failure);
    }
    // Handed over for a Corrupt file as well as a Valid one. After a failed length check or read
    // the caller's value stays untouched.
    digest = computed;
    return validateDigest(&computed);
}

bool ParityFile::validateLength() {
    const std::string path = fullPath();
    // Taken before the file is read: a change during the read leaves its
    // times newer than these, so the status is never carried to it.
    checkedAs = fileIdentity(path);
    checkedAt = static_cast<std::int64_t>(std::time(nullptr));
    if (!fileExists(path)) {
        status = FileStatus::Missing;
        statusText = "File is missing";
        return false;
    }
    if (isSpecialFile(path)) {
        status = FileStatus::Error;
        statusText = "Not a regular file";
        return false;
    }
    // An empty file ends here too and is reported as an Error, not as Corrupt.
    const std::uint64_t length = fileLength64(path);
    if (length == 0) {
        status = FileStatus::Error;
        statusText = "Cannot get file length";
        return false;
    }
    // Offsets are 32-bit: beyond that the hash could cover only part of the
    // file, and a partial match must not pass for a whole one.
    if (length > StreamReader::kWholeFile) {
        status = FileStatus::Error;
        statusText = "Unable to read the file";
        return false;
    }
    return true;
}

bool ParityFile::validateDigest(const Md5Digest* computed, const std::string& failure) {
    if (computed == nullptr) {
        status = FileStatus::Error;
        statusText = check_texts::unreadableText(failure);
        return false;
    }
    // The comparison uses the hash held in the record, so it means something only if readHeader
    // filled the record from this same file.
    if (*computed == controlHash) {
        status = FileStatus::Valid;
        statusText = "Valid";
        return true;
    }
    status = FileStatus::Corrupt;
    statusText = "Corrupt";
    return false;
}

bool probeParFile(const std::string& directory, const std::string& name,
                  const Md5Digest& setHash) {
    std::string openFailure;
    const FileHandle file = openForReading(joinPath(directory, name), openFailure);
    HeaderBytes header{};
    // The order matters: the stream is tested before it is read, and the bytes are looked at only
    // after a full read. An unopenable file, a short one and one of another set all give the same
    // false.
    return file && readHeaderBytes(file.get(), header) && hasIdentifier(header) &&
           digestAt(header, fmt::kSetHashOffset) == setHash;
}

std::string generatorText(std::uint32_t generatorWord) {
    const char* label = "Unknown ";
    // The top byte picks the label and the other three are the version, so 0xFF020900 becomes
    // "Vorlan v2.9.0". An id not listed keeps "Unknown " and still shows its version.
    switch (generatorWord >> 24) {
    case fmt::kGeneratorUndefined:
        label = "Undefined ";
        break;
    case fmt::kGeneratorMirror:
        label = "Mirror ";
        break;
    case fmt::kGeneratorPar:
        label = "PAR ";
        break;
    case fmt::kGeneratorSmartPar:
        label = "SmartPar ";
        break;
    case fmt::kGeneratorNewspost:
        label = "Newspost ";
        break;
    case fmt::kGeneratorVorlan:
        label = "Vorlan ";
        break;
    default:
        break;
    }
    return std::string(label) + "v" + std::to_string((generatorWord >> 16) & 0xFF) + "." +
           std::to_string((generatorWord >> 8) & 0xFF) + "." +
           std::to_string(generatorWord & 0xFF);
}

} // namespace vorlan
