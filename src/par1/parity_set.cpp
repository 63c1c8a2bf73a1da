// SPDX-License-Identifier: MIT
#include "par1/parity_set.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/file_system.h"

namespace vorlan {
namespace {

// Loads a PAR set from any one of its files and finds the other PAR files beside it. load runs
// loadFrom, which reads the chosen header, verifies its control hash and only then fills dataFiles
// and setHash. scan then lists the directory by base name, keeps files whose header carries the
// same set hash and leaves one record per volume number. It therefore needs directory, baseName
// without its extension and setHash to be set beforehand. The validating methods work on single
// records and use dataFiles to recognise misnamed files.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithIgnoringAsciiCase(const std::string& text, const std::string& prefix) {
    // Keeps the loop's index inside the text. A name equal to the whole prefix still passes.
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (asciiLower(text[i]) != asciiLower(prefix[i])) {
            return false;
        }
    }
    return true;
}

// Orders names as a case-insensitive directory would list them, so that the
// outcome of the scan never depends on the order the kernel returns entries.
bool listingOrder(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Compared as unsigned so that bytes above 127, as in UTF-8 names, sort after ASCII on
        // platforms where char is signed.
        const auto x = static_cast<unsigned char>(asciiLower(a[i]));
        const auto y = static_cast<unsigned char>(asciiLower(b[i]));
        if (x != y) {
            return x < y;
        }
    }
    // When one name begins the other, the shorter comes first.
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    // Names that differ only in case are settled by their raw bytes, "A.PAR" before "a.par".
    // Without this they would count as equal and std::sort could leave them in either order.
    return a < b;
}

std::string currentDirectory() {
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the path did not fit, so the buffer doubles from 4096 to 8192 and so on.
        // Any other error falls back to ".", which still names the current directory.
        if (errno != ERANGE) {
            return ".";
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// The names in `directory` that start with `prefix` (ASCII case ignored), in
// listing order; false when the directory cannot be listed.
bool listNamesStartingWith(const std::string& directory, const std::string& prefix,
                           std::vector<std::string>& names) {
    // An empty directory stands for the root, because loadFrom splits "/a.par" into "" and
    // "a.par".
    const std::unique_ptr<DIR, DirectoryCloser> listing(
        ::opendir(directory.empty() ? "/" : directory.c_str()));
    if (!listing) {
        return false;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        std::string entryName = entry->d_name;
        if (startsWithIgnoringAsciiCase(entryName, prefix)) {
            names.push_back(std::move(entryName));
        }
    }
    std::sort(names.begin(), names.end(), listingOrder);
    return true;
}

const char* const kLoadFailurePrefix = "An error has occurred while trying to read the PAR file:\n\n";

} // namespace

// bitDepth keeps its value here; loadFrom sets it at the end of a successful load.
void ParitySet::clear() {
    directory.clear();
    baseName.clear();
    generatorText.clear();
    dataFiles.clear();
    parityFiles.clear();
    setHash = Md5Digest{};
}

bool ParitySet::load(const std::string& path, std::string& error) {
    clear();
    std::string failure;
    if (!loadFrom(path, failure)) {
        // loadFrom writes straight into the members, so a failure halfway would otherwise leave a
        // directory, a name or even data files behind.
        clear();
        error = kLoadFailurePrefix + failure;
        return false;
    }
    return true;
}

bool ParitySet::loadFrom(const std::string& path, std::string& failure) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        directory = currentDirectory();
        baseName = path;
    } else {
        directory = path.substr(0, slash);
        baseName = path.substr(slash + 1);
    }

    ParityFile loaded;
    std::vector<DataFile> files;
    // baseName still includes the extension here, since it serves as the name of the file to open.
    // The extension is cut off further down, before the scan.
    if (!loaded.readHeader(directory, baseName, generatorText, files)) {
        failure = "Unable to read file header\n\n" + loaded.fullPath() + ": " + loaded.statusText;
        return false;
    }
    // One name listed twice would be one file on disk checked and rebuilt
    // as two: the rebuild of one would overwrite the other.
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            // Names are compared exactly, so "a.bin" and "A.bin" count as two files.
            if (files[j].name == files[i].name) {
                failure = "The PAR file lists the data file " + files[i].name + " twice";
                return false;
            }
        }
    }
    // The file list was parsed before its bytes were verified, so it stays in the local vector
    // until the control hash matches. The arguments 1 and 0 present this as the first of one file,
    // without progress reports.
    if (!validateParityFile(loaded, 1, 0, nullptr, nullptr)) {
        failure = "Cannot validate file.\n\nThe file status is reported to be:\n\n" +
                  loaded.statusText;
        return false;
    }
    dataFiles = std::move(files);
    // Must come before the scan, which compares each candidate's header with this hash.
    setHash = loaded.setHash;

    // Only the last extension goes: "a.b.p01" becomes "a.b". A name without a dot stays whole.
    const std::size_t dot = baseName.rfind('.');
    if (dot != std::string::npos) {
        baseName.resize(dot);
    }

    // The scan hands out records as Unknown, so the copy passed to it drops the verdict just
    // reached. The verdict is put back on the matching record afterwards.
    ParityFile asScanned = loaded;
    asScanned.status = FileStatus::Unknown;
    asScanned.statusText = "Unknown";
    if (!scan(parityFiles, &asScanned)) {
        failure = "Unable to scan the directory for PAR files";
        return false;
    }
    // The loaded file need not be in the list: its extension may not pass the discovery test, or
    // another file may have taken its volume number. If no record has its control hash, none is
    // marked.
    const auto self = std::find_if(
        parityFiles.begin(), parityFiles.end(),
        [&loaded](const ParityFile& file) { return file.controlHash == loaded.controlHash; });
    if (self != parityFiles.end()) {
        self->status = FileStatus::Valid;
        self->statusText = "Valid";
    }
    bitDepth = 8;
    return true;
}

bool ParitySet::scanParityFiles(std::vector<ParityFile>& out) const { return scan(out, nullptr); }

bool ParitySet::scan(std::vector<ParityFile>& out, const ParityFile* alreadyRead) const {
    out.clear();
    std::vector<std::string> names;
    // The added dot keeps other sets out: with the base name "a", "a.p01" is listed and "ab.par"
    // is not.
    if (!listNamesStartingWith(directory, baseName + ".", names)) {
        return false;
    }
    for (const std::string& candidate : names) {
        const std::size_t dot = candidate.rfind('.');
        if (dot == std::string::npos || !isParityExtension(candidate.substr(dot + 1))) {
            continue;
        }
        if (alreadyRead != nullptr && candidate == alreadyRead->name) {
            out.push_back(*alreadyRead);
            continue;
        }
        // The probe reads just the fixed header, so files of other sets are dropped without
        // parsing their file lists. It also sorts out names such as "a.b.par", which pass the name
        // tests for the set "a".
        if (!probeParFile(directory, candidate, setHash)) {
            continue;
        }
        ParityFile file;
        std::string ignoredGenerator;
        std::vector<DataFile> ignoredFiles;
        // A file whose header or list cannot be read is left out without a message; the scan
        // itself still succeeds.
        if (file.readHeader(directory, candidate, ignoredGenerator, ignoredFiles)) {
            out.push_back(std::move(file));
        }
    }

    // Exchange sort, not a stable one: which of two files claiming the same
    // volume number survives is fixed by this exact order of swaps.
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        for (std::size_t j = i + 1; j < out.size(); ++j) {
            // Take volumes 2 (X), 2 (Y) and 1 in listing order. The 1 swaps with X, giving 1, Y,
            // X, and equal numbers never swap, so Y is kept. A stable sort would have kept X.
            if (out[j].volumeNumber < out[i].volumeNumber) {
                std::swap(out[i], out[j]);
            }
        }
    }
    // std::unique compares neighbours only, so it depends on the sort above to bring equal volume
    // numbers together.
    const auto duplicates = std::unique(out.begin(), out.end(),
                                        [](const ParityFile& a, const ParityFile& b) {
                                            return a.volumeNumber == b.volumeNumber;
                                        });
    out.erase(duplicates, out.end());
    return true;
}

bool ParitySet::validateDataFile(DataFile& file, std::uint32_t fileCount, std::uint32_t fileIndex,
                                 ProgressCallback progress, void* progressContext) const {
    Md5Digest digest{};
    if (file.validate(digest, fileCount, fileIndex, progress, progressContext)) {
        return true;
    }
    // The digest is still all zeros if the file was never read to its end; findMisnamed goes by
    // status and text to leave such files alone.
    findMisnamed(file, digest);
    // True does not mean the file is intact: a missing or corrupt one gives true as well, and the
    // caller has to look at its status.
    return file.status != FileStatus::Misnamed;
}

void ParitySet::findMisnamed(DataFile& file, const Md5Digest& digest) const {
    // Only a file read to its end has a digest worth comparing.
    if (file.status != FileStatus::Corrupt || file.statusText != "Corrupt") {
        return;
    }
    for (const DataFile& other : dataFiles) {
        // The file is told apart by address, so its own entry is skipped only when the caller
        // passes an element of dataFiles and not a copy. The first match in list order supplies
        // the name.
        if (&other != &file && other.fileMd5 == digest) {
            file.status = FileStatus::Misnamed;
            file.statusText = "File is misnamed, should be " + other.name;
            return;
        }
    }
}

bool ParitySet::validateDataFileAt(std::size_t index, std::uint32_t fileCount,
                                   std::uint32_t fileIndex, ProgressCallback progress,
                                   void* progressContext, std::string& error) {
    if (index >= dataFiles.size()) {
        error = "Cannot validate data file (index out of range)";
        return false;
    }
    // False from here means Misnamed and leaves error as it was; only a bad index sets it.
    return validateDataFile(dataFiles[index], fileCount, fileIndex, progress, progressContext);
}

bool ParitySet::validateParityFile(ParityFile& file, std::uint32_t fileCount,
                                   std::uint32_t fileIndex, ProgressCallback progress,
                                   void* progressContext) const {
    Md5Digest scratch{};
    return file.validate(scratch, fileCount, fileIndex, progress, progressContext);
}

bool ParitySet::validateParityFileAt(std::size_t index, std::uint32_t fileCount,
                                     std::uint32_t fileIndex, ProgressCallback progress,
                                     void* progressContext, std::string& error) {
    if (index >= parityFiles.size()) {
        error = "Cannot validate parity file (index out of range)";
        return false;
    }
    // False here can also mean that the file is not valid. The reason is then in the record's
    // statusText, and error is unchanged.
    return validateParityFile(parityFiles[index], fileCount, fileIndex, progress,
                              progressContext);
}

std::string volumeFileName(const std::string& baseName, std::uint32_t volumeNumber) {
    if (volumeNumber == 0) {
        return baseName + ".par";
    }
    char extension[16];
    // The letter advances every hundred volumes: 1 gives "p01", 99 gives "p99", 100 gives "q00"
    // and 199 gives "q99".
    std::snprintf(extension, sizeof extension, "%c%02u",
                  static_cast<char>('p' + volumeNumber / 100), volumeNumber % 100);
    return baseName + "." + extension;
}

std::vector<std::string> parFileNamesOf(const std::string& baseName) {
    // Volumes 0 to 199 end at "q99". Volume 200 would be named "r00", which isParityExtension
    // rejects.
    constexpr std::uint32_t kDiscoverableVolumes = 200;
    std::vector<std::string> names;
    names.reserve(kDiscoverableVolumes);
    for (std::uint32_t volume = 0; volume < kDiscoverableVolumes; ++volume) {
        names.push_back(volumeFileName(baseName, volume));
    }
    return names;
}

bool isParityExtension(const std::string& extension) {
    if (extension.size() != 3) {
        return false;
    }
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const char first = asciiLower(extension[0]);
    const char second = asciiLower(extension[1]);
    const char third = asciiLower(extension[2]);
    // Each position is tested on its own, so mixtures such as "pa7" or "q0r" pass although
    // volumeFileName never produces them. "pdf" fails at its second letter and "r00" at its first.
    return (first == 'p' || first == 'q') && (second == 'a' || isDigit(second)) &&
           (third == 'r' || isDigit(third));
}

} // namespace vorlan
