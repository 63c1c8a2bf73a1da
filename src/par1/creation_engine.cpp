// SPDX-License-Identifier: MIT
#include "par1/creation_engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "app/display_text.h"
#include "app/file_system.h"
#include "hash/lane_file_hasher.h"
#include "hash/md5_lanes.h"
#include "app/stored_names.h"
#include "par1/parity_set.h"
#include "gf/coding_matrices.h"
#include "par1/engine_support.h"
#include "gf/galois_field.h"
#include "gf/gf_kernel.h"
#include "io/staged_file.h"
#include "io/stripe_ring.h"

namespace vorlan {

namespace {

constexpr const char* kHeading = "Unable to generate parity archive: \n\n";
constexpr const char* kGeneratingText = "Generating parity data...";
constexpr const char* kFingerprintingText = "Fingerprinting PAR file headers...";
constexpr std::size_t kPrefixBytes = 16384;
// How long the calling thread waits for the helper between two reports.
constexpr auto kWaitSlice = std::chrono::milliseconds(40);
constexpr std::uint64_t kLargestRecordable = 0xFFFFFFFFull;
// Control hashes cover each PAR file from this offset on.
constexpr std::uint32_t kControlHashStart = 32;

// Whether two paths name the same file: by device and inode when both
// exist, else by their normalised absolute form.
bool sameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }
    const auto normalised = [](const std::string& path) {
        std::error_code error;
        std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
        if (error) canonical = std::filesystem::absolute(path, error).lexically_normal();
        return canonical.lexically_normal();
    };
    return normalised(first) == normalised(second);
}

// The control hashes of the PAR files, taken on two threads. Each thread
// takes every other file; a failure or a stop on either ends both.
struct ControlHashing {
    explicit ControlHashing(std::size_t count) : shares(count) {}

    // Hashes files first, first + 2, ... from offset 32 on. `report`, when
    // given, is called between steps and may throw to stop.
    void hashShare(const std::vector<StagedFile>& files, std::size_t first,
                   std::vector<Md5Digest>& digests, const std::function<void()>& report) {
        LaneFileHasher hasher;
        std::vector<LaneFileHasher::Finished> finished;
        std::size_t next = first;
        while (!stop.load()) {
            while (!hasher.full() && next < files.size()) {
                if (!hasher.add(files[next].temporaryPath(), kControlHashStart, next)) {
                    end(next);
                    return;
                }
                next += 2;
            }
            if (hasher.activeCount() == 0) return;
            if (report) report();
            finished.clear();
            hasher.step(finished);
            hasher.forEachActive([&](std::size_t j, double share) {
                shares[j].store(static_cast<float>(share));
            });
            for (const LaneFileHasher::Finished& result : finished) {
                if (!result.hashed) {
                    end(result.tag);
                    return;
                }
                digests[result.tag] = result.digest;
                shares[result.tag].store(1.0f);
            }
        }
    }

    // File `file` could not be hashed; errno is still the failure's.
    void end(std::size_t file) {
        failedFile.store(file);
        failedError.store(errno);
        failed.store(true);
        stop.store(true);
    }

    std::vector<std::atomic<float>> shares;
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::atomic<std::size_t> failedFile{0};
    std::atomic<int> failedError{0};
};

class Creation {
public:
    Creation(Md5Digest& setHashOut, std::vector<ParityFile>& parityFiles,
             std::vector<DataFile>& dataFiles, ProgressReport progress, UserInterface& ui)
        : setHashOut_(setHashOut),
          parityFiles_(parityFiles),
          dataFiles_(dataFiles),
          progress_(progress),
          ui_(ui) {}

    void run() {
        countTotals();
        checkPreconditions();
        checkInputs();
        openOutputs();
        generateParity();
        fingerprintDataFiles();
        progress_.reportPercent(kFingerprintingText, 0.0f);
        completeHeaders();
        publish();
    }

private:
    void countTotals() {
        for (const DataFile& file : dataFiles_) {
            totalSize_ += file.fileSize;
            largestFile_ = std::max(largestFile_, file.fileSize);
            if (!file.recoverable) continue;
            ++recoverableCount_;
            largestRecoverable_ = std::max(largestRecoverable_, file.fileSize);
        }
        volumeCount_ = parityFiles_.empty() ? 0 : parityFiles_.size() - 1;
        totalParity_ = static_cast<std::uint64_t>(volumeCount_) * largestRecoverable_;
        progress_.setTotal(totalSize_ + totalParity_);
    }

    void checkPreconditions() {
        if (parityFiles_.empty()) fail("No parity files to be generated");
        if (volumeCount_ > recoverableCount_) {
            fail("Cannot create more parity files than recoverable data files");
        }
        if (reachesFieldLimit(parityFiles_.size() + recoverableCount_, 8)) {
            fail("Parity and data files may not total a value greater than 2^bit_depth");
        }
        if (recoverableCount_ != 0 && largestRecoverable_ == 0) {
            fail("No file size to any of the data files?!");
        }
        std::string fieldError;
        if (!field_.setUp(fieldError)) fail("unable to generate Galois Field tables");
        try {
            vandermonde_ = buildVandermondeMatrix(field_, static_cast<std::uint32_t>(recoverableCount_),
                                                  static_cast<std::uint32_t>(volumeCount_));
        } catch (const std::exception&) {
            fail("unable to generate Vandermonde matrix");
        }
    }

    // Refusals that protect the person's files, made before anything is
    // written.
    void checkInputs() const {
        for (std::size_t i = 0; i < dataFiles_.size(); ++i) {
            const DataFile& file = dataFiles_[i];
            // Stored otherwise, the name would read back as another one.
            if (!isStorableName(file.name)) {
                fail("The file name " + displayName(file.name) +
                     " cannot be stored in a PAR file: it is not valid UTF-8");
            }
            // Two files of one name would be one file to every later check
            // and repair.
            for (std::size_t j = 0; j < i; ++j) {
                if (dataFiles_[j].name == file.name) {
                    fail("Two data files have the same name:\n" + dataFiles_[j].fullPath() +
                         "\n" + file.fullPath() + "\nA set holds one file of each name.");
                }
            }
        }
        for (const DataFile& file : dataFiles_) {
            if (fileLength64(file.fullPath()) > kLargestRecordable) {
                fail("The data file " + file.name +
                     " is 4 GB or larger; PAR files cannot record its size");
            }
        }
        for (const ParityFile& parity : parityFiles_) {
            if (!isSafeFileName(parity.name)) fail("Unable to open/create output file");
            for (const DataFile& file : dataFiles_) {
                if (sameFile(parity.fullPath(), file.fullPath())) {
                    fail("The PAR file " + parity.fullPath() +
                         " would replace one of the data files; choose another name or folder");
                }
            }
        }
    }

    void openOutputs() {
        // Temporaries of these PAR files that a killed run left go first; a
        // running copy's are locked and stay, and nothing else is touched.
        std::vector<std::string> directories;
        for (const ParityFile& parity : parityFiles_) {
            if (std::find(directories.begin(), directories.end(), parity.directory) ==
                directories.end()) {
                directories.push_back(parity.directory);
                const std::size_t dot = parity.name.rfind('.');
                removeStaleStagedFiles(parity.directory,
                                       parFileNamesOf(parity.name.substr(0, dot)));
            }
        }
        outputs_ = std::vector<StagedFile>(parityFiles_.size());
        for (std::size_t j = 0; j < parityFiles_.size(); ++j) {
            const ParityFile& parity = parityFiles_[j];
            if (!outputs_[j].create(parity.directory, parity.name)) {
                failOnFile("Unable to open/create output file", parity.fullPath(),
                           std::strerror(errno));
            }
            const std::vector<std::uint8_t> header = buildHeader(parity);
            if (!outputs_[j].append(header.data(), header.size())) {
                const int error = errno;
                showWriteError(ui_, error);
                failOnFile("Unable to write PAR file header", parity.fullPath(),
                           std::strerror(error));
            }
            headerSizes_.push_back(header.size());
        }
    }

    std::vector<std::uint8_t> buildHeader(const ParityFile& parity) const {
        std::string error;
        std::vector<std::uint8_t> header = parity.buildHeader(dataFiles_, error);
        if (header.empty()) {
            if (!error.empty()) ui_.showMessage(error, MessageIcon::Error);
            fail("Unable to generate PAR file header");
        }
        return header;
    }

    // One pass over the data, a stripe at a time: the same range of every
    // data file, read once on this thread. Each stripe's blocks feed the
    // files' fingerprints (sixteen files per MD5 lane group) and the parity
    // of that stripe of every volume, which is written out as soon as it is
    // done: no buffer ever holds more than a few stripes. A helper thread
    // computes the parity and hashes every other lane group; this thread
    // reads, hashes the rest and writes. A few stripes are in flight so
    // neither thread waits for the other.
    void generateParity() {
        const std::size_t fileCount = dataFiles_.size();
        sources_ = std::vector<StripeSource>(fileCount);
        wholeDigests_.assign(fileCount, md5Of(nullptr, 0));
        prefixHashers_.assign(fileCount, Md5Hasher());
        lanes_ = std::vector<Md5LaneSet>((fileCount + kMd5Lanes - 1) / kMd5Lanes);
        for (std::size_t f = 0; f < fileCount; ++f) {
            sources_[f].length = dataFiles_[f].fileSize;
            if (dataFiles_[f].fileSize == 0) continue;
            if (!sources_[f].open(dataFiles_[f].fullPath())) {
                failOnFile("Unable to open data file", sources_[f].path,
                           sources_[f].file.openFailure());
            }
            lanes_[f / kMd5Lanes].start(f % kMd5Lanes);
        }
        coefficients_.assign(volumeCount_ * recoverableCount_, 0);
        for (std::size_t v = 0; v < volumeCount_; ++v) {
            for (std::size_t r = 0; r < recoverableCount_; ++r) {
                coefficients_[v * recoverableCount_ + r] = static_cast<std::uint8_t>(
                    vandermonde_.at(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(r)));
            }
        }

        StripeRing ring(fileCount, volumeCount_);
        if (!ring.allocated()) fail("Cannot allocate output buffer");
        ring.run(
            largestFile_,
            [this](Stripe& stripe) {
                progress_.report(kGeneratingText, bytesRead_ + bytesWritten_);
                readStripe(stripe);
                for (std::size_t g = 0; g < lanes_.size(); g += 2) hashGroup(g, stripe);
            },
            [this](Stripe& stripe) {
                for (std::size_t g = 1; g < lanes_.size(); g += 2) hashGroup(g, stripe);
                computeParity(stripe);
                stripe.writeError = writeVolumes(stripe, 0, helperVolumes(), stripe.failedOutput);
            },
            [this](const Stripe& stripe) {
                if (stripe.writeError != 0) {
                    failedWrite(stripe.failedOutput, stripe.writeError);
                }
                bytesWritten_ += helperVolumes() * parityLength(stripe);
                std::size_t failedOutput = 0;
                if (const int error =
                        writeVolumes(stripe, helperVolumes(), volumeCount_, failedOutput)) {
                    failedWrite(failedOutput, error);
                }
                bytesWritten_ += (volumeCount_ - helperVolumes()) * parityLength(stripe);
            });
        sources_.clear();
    }

    // The helper writes the first half of the volumes as soon as their
    // parity is done, this thread the rest: the reading already keeps this
    // thread the busier. Each volume is written by one thread only, so its
    // stripes go out in order.
    std::size_t helperVolumes() const { return volumeCount_ / 2; }

    void readStripe(const Stripe& stripe) {
        for (std::size_t f = 0; f < dataFiles_.size(); ++f) {
            std::uint8_t* block = stripe.source(f);
            std::size_t count = 0;
            // A file that delivers less than its recorded size would give
            // fingerprints and parity that do not describe it.
            if (!sources_[f].read(stripe, block, count)) {
                failOnFile("Unable to read", sources_[f].path, readFailureReason(errno));
            }
            if (count != 0 && stripe.offset < kPrefixBytes) {
                prefixHashers_[f].updateBytes(
                    block, static_cast<std::size_t>(std::min<std::uint64_t>(count, kPrefixBytes - stripe.offset)));
            }
            bytesRead_ += count;
        }
    }

    // Bytes of every volume's parity in the stripe; 0 past the largest
    // recoverable file.
    std::size_t parityLength(const Stripe& stripe) const {
        return stripe.lengthOf(largestRecoverable_);
    }

    // Whole stripes go through the lanes; a file's last, shorter block
    // finishes its digest directly.
    void hashGroup(std::size_t group, const Stripe& stripe) {
        const std::uint8_t* blocks[kMd5Lanes] = {};
        bool any = false;
        const std::size_t first = group * kMd5Lanes;
        const std::size_t end = std::min(dataFiles_.size(), first + kMd5Lanes);
        for (std::size_t f = first; f < end; ++f) {
            if (stripe.offset >= dataFiles_[f].fileSize) continue;
            const std::size_t length = stripe.lengthOf(dataFiles_[f].fileSize);
            if (length == stripe.width) {
                blocks[f - first] = stripe.source(f);
                any = true;
            } else {
                wholeDigests_[f] = lanes_[group].finish(f - first, stripe.source(f), length);
            }
        }
        if (!any) return;
        lanes_[group].compress(blocks, stripe.width / 64);
        for (std::size_t f = first; f < end; ++f) {
            if (blocks[f - first] != nullptr && stripe.offset + stripe.width == dataFiles_[f].fileSize) {
                wholeDigests_[f] = lanes_[group].finish(f - first, nullptr, 0);
            }
        }
    }

    void computeParity(const Stripe& stripe) const {
        const std::size_t length = parityLength(stripe);
        if (length == 0 || volumeCount_ == 0) return;
        std::uint8_t* outputs[256];
        for (std::size_t v = 0; v < volumeCount_; ++v) {
            outputs[v] = stripe.output(v);
            std::memset(outputs[v], 0, length);
        }
        const GfKernel& kernel = activeGfKernel();
        std::uint8_t column[256];
        std::size_t r = 0;
        for (std::size_t f = 0; f < dataFiles_.size(); ++f) {
            if (!dataFiles_[f].recoverable) continue;
            if (stripe.offset < dataFiles_[f].fileSize) {
                for (std::size_t v = 0; v < volumeCount_; ++v) {
                    column[v] = coefficients_[v * recoverableCount_ + r];
                }
                // Beyond its end a file adds nothing.
                kernel.mulAddMulti(outputs, column, volumeCount_, stripe.source(f),
                                   stripe.lengthOf(dataFiles_[f].fileSize));
            }
            ++r;
        }
    }

    // Appends the stripe's parity of volumes first .. end - 1; the errno of
    // a failed write (with the output it was for in `failedOutput`), else 0.
    int writeVolumes(const Stripe& stripe, std::size_t first, std::size_t end,
                     std::size_t& failedOutput) {
        const std::size_t length = parityLength(stripe);
        if (length == 0) return 0;
        for (std::size_t v = first; v < end; ++v) {
            if (!outputs_[v + 1].append(stripe.output(v), length)) {
                failedOutput = v + 1;
                return errno;
            }
        }
        return 0;
    }

    // A write to PAR file `output` failed with `error`.
    [[noreturn]] void failedWrite(std::size_t output, int error) {
        showWriteError(ui_, error);
        failOnFile("Unable to write PAR file header", parityFiles_[output].fullPath(),
                   std::strerror(error));
    }

    void fingerprintDataFiles() {
        Md5Hasher setHasher;
        setHasher.start();
        for (std::size_t f = 0; f < dataFiles_.size(); ++f) {
            DataFile& file = dataFiles_[f];
            file.fileMd5 = wholeDigests_[f];
            std::copy_n(prefixHashers_[f].digest(), file.md5First16k.size(), file.md5First16k.begin());
            if (file.recoverable && !setHasher.updateBits(file.fileMd5.data(), 128)) {
                fail("Unable to calculate set hash");
            }
        }
        const std::uint8_t* setHash = setHasher.digest();
        if (setHash == nullptr) fail("Unable to retrieve set hash pointer");
        std::copy(setHash, setHash + setHashOut_.size(), setHashOut_.begin());
    }

    void rewriteHeader(std::size_t j) {
        std::vector<std::uint8_t> header = buildHeader(parityFiles_[j]);
        if (header.size() != headerSizes_[j] ||
            !outputs_[j].writeAt(0, header.data(), header.size())) {
            if (header.size() == headerSizes_[j]) failedWrite(j, errno);
            fail("Unable to write PAR file header");
        }
    }

    // The set hash goes into every header; then each file's control hash
    // (the MD5 of everything from offset 32, which the control-hash field
    // itself lies before) is taken and written last. The files are read back
    // from the page cache, hashed side by side in MD5 lanes, the progress
    // naming the first file not yet done.
    void completeHeaders() {
        for (std::size_t j = 0; j < parityFiles_.size(); ++j) {
            if (!outputs_[j].close()) failedWrite(j, errno);
            parityFiles_[j].setHash = setHashOut_;
            rewriteHeader(j);
        }
        std::vector<Md5Digest> digests(parityFiles_.size());
        ControlHashing hashing(parityFiles_.size());
        const auto reportProgress = [&] {
            if (progress_.callback() == nullptr) return;
            std::size_t shown = 0;
            double done = 0.0;
            for (std::size_t j = 0; j < hashing.shares.size(); ++j) {
                const float share = hashing.shares[j].load();
                if (share >= 1.0f && shown == j && j + 1 < hashing.shares.size()) ++shown;
                done += share;
            }
            progress_.reportPercent(
                "Validating  --  " + parityFiles_[shown].name,
                static_cast<float>(done * 100.0 / static_cast<double>(hashing.shares.size())));
        };
        // The files alternate between this thread, which reports progress,
        // and a helper; each hashes its share side by side in lanes. The
        // helper takes the small index file with the even volumes.
        reportProgress();  // the first file's name at 0 %, whoever hashes it
        std::atomic<bool> helperDone{false};
        std::thread helper([&] {
            try {
                hashing.hashShare(outputs_, 0, digests, nullptr);
            } catch (const std::bad_alloc&) {
                errno = ENOMEM;
                hashing.end(0);
            }
            helperDone.store(true);
        });
        try {
            hashing.hashShare(outputs_, 1, digests, reportProgress);
            // While the helper finishes its share the person still sees the
            // progress and can stop.
            while (!helperDone.load() && !hashing.stop.load()) {
                reportProgress();
                std::this_thread::sleep_for(kWaitSlice);
            }
        } catch (...) {
            hashing.stop.store(true);
            helper.join();
            throw;
        }
        helper.join();
        if (hashing.failed.load()) {
            const int error = hashing.failedError.load();
            failOnFile("Unable to fingerprint PAR file",
                       parityFiles_[hashing.failedFile.load()].fullPath(),
                       error != 0 ? std::strerror(error) : "it could not be read back");
        }
        for (std::size_t j = 0; j < parityFiles_.size(); ++j) {
            parityFiles_[j].controlHash = digests[j];
            rewriteHeader(j);
        }
    }

    // Only complete files take the PAR files' names.
    void publish() {
        for (std::size_t j = 0; j < outputs_.size(); ++j) {
            if (!outputs_[j].finish()) failedWrite(j, errno);
        }
        // All the PAR files take their names or none does; files that bore
        // those names come back when a later step fails.
        std::string failedTarget;
        if (!commitTogether(outputs_, &failedTarget)) {
            const int error = errno;
            showWriteError(ui_, error);
            failOnFile("Unable to open/create output file", failedTarget, std::strerror(error));
        }
        std::vector<std::string> directories;
        for (const ParityFile& parity : parityFiles_) {
            if (std::find(directories.begin(), directories.end(), parity.directory) ==
                directories.end()) {
                directories.push_back(parity.directory);
                if (!syncDirectory(parity.directory)) {
                    const int error = errno;
                    for (StagedFile& output : outputs_) output.revert();
                    showWriteError(ui_, error);
                    failOnFile("Unable to open/create output file", parity.directory,
                               std::strerror(error));
                }
            }
        }
    }

    Md5Digest& setHashOut_;
    std::vector<ParityFile>& parityFiles_;
    std::vector<DataFile>& dataFiles_;
    ProgressReport progress_;
    UserInterface& ui_;

    std::size_t recoverableCount_ = 0;
    std::size_t volumeCount_ = 0;
    std::uint32_t largestRecoverable_ = 0;
    std::uint32_t largestFile_ = 0;
    std::uint64_t totalSize_ = 0;
    std::uint64_t totalParity_ = 0;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t bytesWritten_ = 0;
    GaloisField field_{8};
    Matrix vandermonde_;
    std::vector<std::uint8_t> coefficients_;  // volume-major: [v * R + r]
    std::vector<StagedFile> outputs_;
    std::vector<std::size_t> headerSizes_;
    std::vector<StripeSource> sources_;  // the data files, in set order
    std::vector<Md5LaneSet> lanes_;  // one per sixteen data files
    std::vector<Md5Digest> wholeDigests_;
    std::vector<Md5Hasher> prefixHashers_;  // of the first 16 KiB
};

} // namespace

bool createParity(Md5Digest& setHashOut, std::vector<ParityFile>& parityFiles,
                  std::vector<DataFile>& dataFiles, ProgressCallback progress,
                  void* progressContext, UserInterface& ui) {
    return runEngine(kHeading, ui, [&] {
        Creation creation(setHashOut, parityFiles, dataFiles,
                          ProgressReport(progress, progressContext), ui);
        creation.run();
    });
}

} // namespace vorlan
