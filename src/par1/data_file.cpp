// SPDX-License-Identifier: MIT
#include "par1/data_file.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstring>
#include <ctime>

#include "app/file_system.h"
#include "io/stream_reader.h"
#include "hash/hash_file.h"
#include "par1/par_format.h"
#include "par1/par_messages.h"
#include "set/check_texts.h"
#include "app/stored_names.h"

namespace vorlan {
namespace {

namespace fmt = par_format;

// Status and text are set together, so statusText matches the status that readEntry,
// validateLength or validateDigest last concluded.
void setStatus(DataFile& file, FileStatus status, std::string text) {
    file.status = status;
    file.statusText = std::move(text);
}

} // namespace

std::string DataFile::fullPath() const { return joinPath(directory, name); }

bool DataFile::readEntry(std::FILE* file, const std::string& parDirectory) {
    // Returns false so that a failing check can set the status and leave readEntry in one
    // statement.
    auto fail = [this](std::string message) {
        setStatus(*this, FileStatus::Error, std::move(message));
        return false;
    };
    if (file == nullptr) {
        return fail("Invalid file pointer (internal error)");
    }
    std::array<std::uint8_t, fmt::kEntryFixedSize> fixed{};
    if (std::fread(fixed.data(), 1, fixed.size(), file) != fixed.size()) {
        return fail(par_messages::kReadFailed);
    }
    const std::uint64_t entrySize = fmt::loadLe64(&fixed[fmt::kEntrySizeOffset]);
    const std::uint64_t storedFileSize = fmt::loadLe64(&fixed[fmt::kEntryFileSizeOffset]);
    // Both fields are 64 bits wide in the record but are narrowed below. Without this test a
    // stored size of 4294967297 would be cast to 1 and pass as a tiny file.
    if ((entrySize >> 32) != 0 || (storedFileSize >> 32) != 0) {
        return fail(par_messages::kValueExceeds32Bits);
    }
    // Unsigned on purpose: an entry size below 56 wraps and fails here too.
    const std::uint32_t nameBytes =
        static_cast<std::uint32_t>(entrySize) - static_cast<std::uint32_t>(fmt::kEntryFixedSize);
    // Must come before the read, because nameBuffer holds only kMaxNameBytes. An entry size of 66
    // leaves 10 name bytes, while 40 wraps to 4294967280 and is refused.
    if (nameBytes > fmt::kMaxNameBytes) {
        return fail("filename of data file too long");
    }
    std::array<std::uint8_t, fmt::kMaxNameBytes> nameBuffer{};
    if (std::fread(nameBuffer.data(), 1, nameBytes, file) != nameBytes) {
        return fail(par_messages::kReadFailed);
    }
    std::string decoded = decodeParName(nameBuffer.data(), nameBytes);
    // The name comes from the PAR file and fullPath later joins it to the directory, so a
    // separator or ".." could lead outside it.
    if (!isSafeDataFileName(decoded)) {
        return fail("data file name is not a plain file name");
    }

    // Fields are assigned only once every check has passed; a failed read changes nothing but
    // status and statusText.
    directory = parDirectory;
    name = std::move(decoded);
    fileSize = static_cast<std::uint32_t>(storedFileSize);
    // Only this bit is kept from the status field; serialiseEntry writes the others as zero.
    recoverable = (fmt::loadLe64(&fixed[fmt::kEntryStatusOffset]) & fmt::kEntryRecoverableBit) != 0;
    std::copy_n(&fixed[fmt::kEntryMd5Offset], fileMd5.size(), fileMd5.begin());
    std::copy_n(&fixed[fmt::kEntryMd5First16kOffset], md5First16k.size(), md5First16k.begin());
    setStatus(*this, FileStatus::Unknown, "Unknown");
    return true;
}

std::vector<std::uint8_t> DataFile::serialiseEntry() const {
    // Applies the same name rule as readEntry, so an entry written here is not refused for its
    // name when read back.
    if (!isSafeDataFileName(name)) {
        return {};
    }
    const std::vector<std::uint8_t> nameBytes = encodeParName(name);
    if (nameBytes.size() > fmt::kMaxNameBytes) {
        return {};
    }
    std::vector<std::uint8_t> entry(fmt::kEntryFixedSize + nameBytes.size());
    // The stored size covers the fixed part and the name: 10 name bytes give 66, from which
    // readEntry gets the 10 back.
    fmt::storeLe64(&entry[fmt::kEntrySizeOffset], entry.size());
    fmt::storeLe64(&entry[fmt::kEntryStatusOffset], recoverable ? fmt::kEntryRecoverableBit : 0);
    fmt::storeLe64(&entry[fmt::kEntryFileSizeOffset], fileSize);
    std::copy(fileMd5.begin(), fileMd5.end(), &entry[fmt::kEntryMd5Offset]);
    std::copy(md5First16k.begin(), md5First16k.end(), &entry[fmt::kEntryMd5First16kOffset]);
    std::copy(nameBytes.begin(), nameBytes.end(), entry.begin() + fmt::kEntryNameOffset);
    return entry;
}

bool DataFile::writeEntry(std::FILE* file) const {
    if (file == nullptr) {
        return false;
    }
    const std::vector<std::uint8_t> entry = serialiseEntry();
    // The empty test is needed because writing zero bytes returns 0, which equals the size and
    // would count as success for a refused name.
    return !entry.empty() && std::fwrite(entry.data(), 1, entry.size(), file) == entry.size();
}

// Runs the size checks first, so a file of the wrong length is settled without being hashed.
bool DataFile::validate(Md5Digest& digest, std::uint32_t fileCount, std::uint32_t fileIndex,
                        ProgressCallback progress, void* progressContext) {
    if (!validateLength()) {
        return false;
    }
    Md5Digest computed{};
    std::string failure;
    if (!hashFile(fullPath(), computed, fileCount, fileIndex, progress, progressContext, 0,
                  StreamReader::kWholeFile, &failure)) {
        // A null digest tells validateDigest that the read failed, so the status becomes Error
        // rather than Corrupt.
        return validateDigest(nullptr, failure);
    }
    // Handed out before the comparison, so the caller gets the MD5 of a corrupt file too.
    digest = computed;
    return validateDigest(&computed);
}

// Leaves status and statusText as they were when it returns true; validateDigest must then follow
// to settle them. checkedAs and checkedAt are renewed on every call, whatever the result.
bool DataFile::validateLength() {
    const std::string path = fullPath();
    // Taken before the file is read: a change during the read leaves its
    // times newer than these, so the status is never carried to it.
    checkedAs = fileIdentity(path);
    checkedAt = static_cast<std::int64_t>(std::time(nullptr));
    if (!fileExists(path)) {
        setStatus(*this, FileStatus::Missing, "Missing");
        return false;
    }
    if (isSpecialFile(path)) {
        setStatus(*this, FileStatus::Error, "Not a regular file");
        return false;
    }
    const std::uint64_t length = fileLength64(path);
    if (length == 0) {
        setStatus(*this, FileStatus::Error, "Cannot get file length");
        return false;
    }
    // Each difference is taken only in the branch where it cannot wrap: 100 bytes recorded and 80
    // on disk gives 20 missing. A short file is Error, a long one Corrupt.
    if (length < fileSize) {
        setStatus(*this, FileStatus::Error, "File is incomplete by " + formatSize(fileSize - length));
        return false;
    }
    if (length > fileSize) {
        setStatus(*this, FileStatus::Corrupt, "File is large by " + formatSize(length - fileSize));
        return false;
    }
    return true;
}

// Compares the MD5 alone, so it relies on validateLength having passed the size first.
bool DataFile::validateDigest(const Md5Digest* computed, const std::string& failure) {
    if (computed == nullptr) {
        setStatus(*this, FileStatus::Error, check_texts::unreadableText(failure));
        return false;
    }
    if (*computed == fileMd5) {
        setStatus(*this, FileStatus::Valid, "Valid");
        return true;
    }
    setStatus(*this, FileStatus::Corrupt, "Corrupt");
    return false;
}

} // namespace vorlan
