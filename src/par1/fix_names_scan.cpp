// SPDX-License-Identifier: MIT
#include "par1/fix_names_scan.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "app/file_system.h"
#include "io/stream_reader.h"
#include "hash/hash_file.h"
#include "par1/parity_file.h"
#include "io/staged_file.h"

namespace vorlan {

namespace {

constexpr const char* kScanningText = "Scanning files...";
constexpr const char* kFindingText = "Finding relevant data files...";
constexpr const char* kCancelQuestion = "Are you sure you wish to cancel?";
constexpr const char* kCancelled = "Operation cancelled";
constexpr const char* kNoListing = "Unable to get directory listing";
constexpr const char* kListingErrorPrefix = "An error has occurred:\n\n";
constexpr const char* kDuplicateFingerprint =
    "This PAR archive is possibly corrupt...\n\nA file was found to match more than\none data "
    "file. This is bad, because\nthe data files are declared unique by\na very rigorous "
    "fingerprinting scheme.\n\nThe chances of a duplicate fingerprint\n(as was just found) are "
    "astronomical.";
constexpr const char* kInternalError =
    "An internal error was detected within this software.\n\nFortunately, the error was "
    "detected before any files\nwere modified, so you can relax. :)";
constexpr std::uint32_t kFirstBlockLimit = 16384;

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// Every entry of `directory` but "." and "..", sorted by name (byte order)
// so that "first found" does not depend on the file system's order.
std::optional<std::vector<std::string>> listDirectory(const std::string& directory) {
    const std::unique_ptr<DIR, DirectoryCloser> listing(::opendir(directory.c_str()));
    if (!listing) return std::nullopt;
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        // Another copy's temporaries are not candidates.
        if (name != "." && name != ".." && !isStagedFileName(name)) names.push_back(name);
        errno = 0;
    }
    if (errno != 0) return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

bool report(ProgressCallback progress, void* context, const char* text, float percent) {
    return progress == nullptr || progress(context, text, percent);
}

struct Proposal {
    std::string currentName;
    std::string properName;
};

// Thrown inside the search when the person confirmed a cancel.
struct Cancelled {};

class MisnamedFileSearch {
public:
    MisnamedFileSearch(const ParitySet& set, FixNamesHost& host) : set_(set), host_(host) {
        for (std::size_t i = 0; i < set.dataFiles.size(); ++i) {
            if (set.dataFiles[i].status != FileStatus::Valid) unresolved_.push_back(i);
        }
    }

    // The proper name of the PAR file `name` of the set, if it needs one.
    std::optional<std::string> properParName(const std::string& name) const {
        ParityFile scratch;
        std::string generator;
        std::vector<DataFile> listed;
        // Only the volume number is wanted; a reader failure leaves it as is.
        scratch.readHeader(set_.directory, name, generator, listed);
        const std::uint32_t volume = scratch.volumeNumber;
        for (const ParityFile& parity : set_.parityFiles) {
            if (parity.volumeNumber == volume && parity.status == FileStatus::Valid) {
                return std::nullopt;
            }
        }
        std::string proper = volumeFileName(set_.baseName, volume);
        // A volume number beyond what names can express gives no safe name.
        // Names are compared exactly: set.P01 is not set.p01 on this system.
        if (!isBareFileName(proper) || name == proper) return std::nullopt;
        return proper;
    }

    // The name of the data file whose content `name` holds, if it needs one.
    // Order of tests, cheapest first: size, 16 KiB fingerprint, whole file.
    std::optional<std::string> properDataName(const std::string& name) {
        const std::string path = joinPath(set_.directory, name);
        const std::uint64_t length = fileLength64(path);
        const bool sizeMatches =
            std::any_of(unresolved_.begin(), unresolved_.end(),
                        [&](std::size_t u) { return set_.dataFiles[u].fileSize == length; });
        if (!sizeMatches) return std::nullopt;

        Md5Digest firstBlock{};
        if (!hashFile(path, firstBlock, 0, 0, nullptr, nullptr, 0, kFirstBlockLimit)) {
            return std::nullopt;
        }
        std::optional<Md5Digest> whole;
        for (std::size_t u : unresolved_) {
            // The fingerprints report no progress: dispatch here to see Stop.
            host_.pumpMessages();
            if (host_.stopRequested()) {
                if (host_.confirmCancel(kCancelQuestion)) throw Cancelled{};
                host_.resumeAfterDeclinedStop();
            }
            const DataFile& file = set_.dataFiles[u];
            if (firstBlock != file.md5First16k) continue;
            if (!whole) {
                Md5Digest digest{};
                if (!hashFile(path, digest, 0, 0, nullptr, nullptr, 0, StreamReader::kWholeFile)) {
                    continue;  // tried again for the next data file that gets this far
                }
                whole = digest;
            }
            if (*whole != file.fileMd5) continue;
            if (name == file.name) return std::nullopt;
            return file.name;
        }
        return std::nullopt;
    }

private:
    const ParitySet& set_;
    FixNamesHost& host_;
    std::vector<std::size_t> unresolved_;  // data files not Valid, in set order
};

// True when the sorted list holds a name twice.
bool hasRepeats(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end();
}

FixNamesScanResult endWith(std::string message) {
    FixNamesScanResult result;
    result.message = std::move(message);
    return result;
}

} // namespace

void ReporterFixNamesHost::setStatusText(const std::string& text) {
    reporter_.ui().setProgressText(text);
}

void ReporterFixNamesHost::pumpMessages() { reporter_.pumpMessages(); }

bool ReporterFixNamesHost::stopRequested() const { return reporter_.stopRequested(); }

bool ReporterFixNamesHost::confirmCancel(const std::string& question) {
    return reporter_.ui().askYesNo(question, MessageIcon::Question);
}

void ReporterFixNamesHost::resumeAfterDeclinedStop() {
    // Only the Stop request goes; a Pause that is down stays down.
    const bool paused = reporter_.paused();
    reporter_.clearFlags();
    reporter_.setPaused(paused);
    reporter_.ui().setStopEnabled(true);
}

FixNamesScanResult scanForMisnamedFiles(const ParitySet& set, ProgressCallback progress,
                                        void* progressContext, FixNamesHost& host,
                                        const std::set<std::string>* onlyNames) {
    host.setStatusText(kScanningText);
    const std::optional<std::vector<std::string>> listing = listDirectory(set.directory);
    if (!listing) return endWith(kNoListing);

    // Entries that are Valid data files under their own name are settled;
    // everything else may hold a misnamed member of the set.
    std::vector<std::string> candidates;
    candidates.reserve(listing->size());
    for (std::size_t i = 0; i < listing->size(); ++i) {
        const float percent =
            static_cast<float>(i + 1) / static_cast<float>(listing->size()) * 100.0f;
        if (!report(progress, progressContext, kScanningText, percent)) {
            return endWith(std::string(kListingErrorPrefix) + kCancelled);
        }
        const std::string& name = (*listing)[i];
        const bool settled = std::any_of(
            set.dataFiles.begin(), set.dataFiles.end(), [&](const DataFile& file) {
                return file.status == FileStatus::Valid && file.name == name;
            });
        if (!settled && (onlyNames == nullptr || onlyNames->count(name) != 0)) candidates.push_back(name);
    }

    MisnamedFileSearch search(set, host);
    std::vector<Proposal> proposals;
    try {
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            const float percent =
                static_cast<float>(c) / static_cast<float>(candidates.size()) * 100.0f;
            if (!report(progress, progressContext, kFindingText, percent)) {
                return endWith(kCancelled);
            }
            const std::string& name = candidates[c];
            const std::optional<std::string> proper =
                probeParFile(set.directory, name, set.setHash) ? search.properParName(name)
                                                               : search.properDataName(name);
            if (proper) proposals.push_back({name, *proper});
        }
    } catch (const Cancelled&) {
        return endWith(kCancelled);
    }

    // Several files matching one data file or volume: the first in listing
    // order is renamed, the others are left alone.
    FixNamesScanResult result;
    for (const Proposal& proposal : proposals) {
        const auto& kept = result.plan.properNames;
        if (std::find(kept.begin(), kept.end(), proposal.properName) != kept.end()) continue;
        result.plan.currentNames.push_back(proposal.currentName);
        result.plan.properNames.push_back(proposal.properName);
    }
    if (result.plan.empty()) return result;

    // Nothing has been touched yet; a plan that renames one file twice or
    // two files to one name must never reach the file system.
    if (hasRepeats(result.plan.currentNames)) return endWith(kDuplicateFingerprint);
    if (hasRepeats(result.plan.properNames)) return endWith(kInternalError);
    return result;
}

} // namespace vorlan
