/*
 * Builds a set of PAR files from data files: the first PAR file holds a header alone, each other
 * one a header and a volume of parity. Every pass reads one chunk of each data file that reaches
 * that far, adding it into the volumes' buffers and into running MD5s. Headers are written three
 * times, because the hashes they carry are known only later: provisionally, with the set hash, and
 * with the control hash. All output goes to staged files, which take their real names in the last
 * step.
 */
#include "rs/creation_engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <atomic>
#include <thread>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/file_system.h"
#include "io/stream_reader.h"
#include "par/hash_file.h"
#include "par/md5_lanes.h"
#include "rs/block_pipeline.h"
#include "rs/chunk_buffers.h"
#include "rs/coding_matrices.h"
#include "rs/engine_support.h"
#include "rs/galois_field.h"
#include "rs/staged_file.h"

namespace vorlan {

namespace {

constexpr const char* kHeading = "Unable to generate parity archive: \n\n";
constexpr const char* kGeneratingText = "Generating parity data...";
constexpr const char* kWritingText = "Writing parity data...";
constexpr const char* kFingerprintingText = "Fingerprinting PAR file headers...";
// How much of each data file the second, shorter MD5 covers.
constexpr std::uint64_t kPrefixBytes = 16384;
// A file of exactly 4294967295 bytes passes; one byte more is refused.
constexpr std::uint64_t kLargestRecordable = 0xFFFFFFFFull;
// Control hashes cover each PAR file from this offset on.
constexpr std::uint32_t kControlHashStart = 32;

// Whether two paths name the same file: by device and inode when both
// exist, else by their normalised absolute form.
bool sameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    // stat follows links, so a hard or symbolic link to a data file counts as that file although
    // the paths differ.
    if (::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }
    const auto normalised = [](const std::string& path) {
        std::error_code error;
        // A new PAR file does not exist yet. weakly_canonical resolves the links in the part of
        // the path that does, so two routes to one folder compare equal.
        std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
        if (error) canonical = std::filesystem::absolute(path, error).lexically_normal();
        return canonical.lexically_normal();
    };
    return normalised(first) == normalised(second);
}

// hashFile reads the temporary file; the person sees the PAR file's own name.
struct RenamedProgress {
    ProgressCallback callback;
    void* context;
    std::string text;
    // Tells a stop by the person from a failed read, as both leave the file unhashed.
    bool cancelled = false;

    static bool forward(void* self, const std::string&, float percent) {
        auto* renamed = static_cast<RenamedProgress*>(self);
        if (renamed->callback(renamed->context, renamed->text, percent)) return true;
        renamed->cancelled = true;
        return false;
    }
};

// The callback for hashing on the helper thread: it shows nothing and answers false once the flag
// behind `stop` is set.
bool continueUnlessStopped(void* stop, const std::string&, float) {
    return !static_cast<std::atomic<bool>*>(stop)->load();
}

// Good for one run() only, since the totals and headerSizes_ are added to and never reset. It
// refers to the caller's lists and writes the hashes straight into them.
class Creation {
public:
    Creation(Md5Digest& setHashOut, std::vector<ParityFile>& parityFiles,
             std::vector<DataFile>& dataFiles, ProgressReport progress, UserInterface& ui,
             const EngineTuning& tuning)
        : setHashOut_(setHashOut),
          parityFiles_(parityFiles),
          dataFiles_(dataFiles),
          progress_(progress),
          ui_(ui),
          tuning_(tuning) {}

    // The order matters. countTotals sets the counts and the chunk size that later steps use, both
    // checks come before openOutputs first changes the disk, and the data files' fingerprints must
    // exist before the final headers are built from them.
    void run() {
        countTotals();
        checkPreconditions();
        checkInputs();
        openOutputs();
        runPasses();
        fingerprintDataFiles();
        progress_.reportPercent(kFingerprintingText, 0.0f);
        completeHeaders();
        publish();
    }

private:
    // Progress counts bytes read plus parity bytes written. Recoverable files of 100 and 300 bytes
    // with three PAR files make two volumes of 300 bytes each, so the total is 400 + 600 = 1000.
    void countTotals() {
        for (const DataFile& file : dataFiles_) {
            totalSize_ += file.fileSize;
            largestFile_ = std::max(largestFile_, file.fileSize);
            if (!file.recoverable) continue;
            ++recoverableCount_;
            largestRecoverable_ = std::max(largestRecoverable_, file.fileSize);
        }
        // An empty list is refused only later, in checkPreconditions, so 0 - 1 must not wrap here.
        volumeCount_ = parityFiles_.empty() ? 0 : parityFiles_.size() - 1;
        totalParity_ = static_cast<std::uint64_t>(volumeCount_) * largestRecoverable_;
        progress_.setTotal(totalSize_ + totalParity_);
        // One buffer is held per volume, so the volume count divides the memory share.
        chunk_ = chooseChunkSize(tuning_, static_cast<std::uint32_t>(volumeCount_),
                                 largestRecoverable_);
    }

    void checkPreconditions() {
        if (parityFiles_.empty()) fail("No parity files to be generated");
        if (volumeCount_ > recoverableCount_) {
            fail("Cannot create more parity files than recoverable data files");
        }
        // The first PAR file is counted too, although it has no row in the matrix.
        if (reachesFieldLimit(parityFiles_.size() + recoverableCount_, 8)) {
            fail("Parity and data files may not total a value greater than 2^bit_depth");
        }
        // With no recoverable file at all the run goes on: the check above has then already held
        // it to zero volumes.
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
        for (const DataFile& file : dataFiles_) {
            // Measured afresh, because the 32 bits of fileSize could not show a larger size.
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
        // Temporaries that a killed run left in the output directories go
        // first; a running copy's are locked and stay.
        std::vector<std::string> directories;
        for (const ParityFile& parity : parityFiles_) {
            if (std::find(directories.begin(), directories.end(), parity.directory) ==
                directories.end()) {
                directories.push_back(parity.directory);
                removeStaleStagedFiles(parity.directory);
            }
        }
        outputs_ = std::vector<StagedFile>(parityFiles_.size());
        for (std::size_t j = 0; j < parityFiles_.size(); ++j) {
            const ParityFile& parity = parityFiles_[j];
            if (!outputs_[j].create(parity.directory, parity.name)) {
                fail("Unable to open/create output file");
            }
            // This header is provisional, without the final hashes. It takes up the room in front
            // of the parity, and its size is kept because every later header must fit exactly over
            // it.
            const std::vector<std::uint8_t> header = buildHeader(parity);
            if (!outputs_[j].append(header.data(), header.size())) {
                showWriteError(ui_, errno);
                fail("Unable to write PAR file header");
            }
            headerSizes_.push_back(header.size());
        }
        // Without volumes this succeeds and maps nothing.
        if (!buffers_.allocate(volumeCount_, chunk_)) fail("Cannot allocate output buffer");
        // Both MD5s of a file run on across the passes, so its chunks must reach them in ascending
        // order.
        wholeHashers_.assign(dataFiles_.size(), Md5Hasher());
        prefixHashers_.assign(dataFiles_.size(), Md5Hasher());
        for (std::size_t f = 0; f < dataFiles_.size(); ++f) {
            wholeHashers_[f].start();
            prefixHashers_[f].start();
        }
    }

    // Built anew from the current fields at each call, so it picks up hashes filled in since the
    // last one. An empty result means failure, and the reason is shown first when there is one.
    std::vector<std::uint8_t> buildHeader(const ParityFile& parity) const {
        std::string error;
        std::vector<std::uint8_t> header = parity.buildHeader(dataFiles_, error);
        if (header.empty()) {
            if (!error.empty()) ui_.showMessage(error, MessageIcon::Error);
            fail("Unable to generate PAR file header");
        }
        return header;
    }

    // Every pass handles bytes base .. base + chunk - 1 of every data file.
    // The calling thread reads each block once; the block feeds both the
    // file's fingerprints and, through the pipeline's helper thread, its
    // share of every volume. Whole files' fingerprints go to whichever
    // thread has been less busy, so the two cores share the hashing too.
    void runPasses() {
        // Local to this method, so that when a step throws, its destructor joins the helper while
        // the buffers and hashers, members of this object, still exist.
        BlockPipeline pipeline;
        // The helper's clock starts with its thread, but this thread has used time before;
        // subtracting the start makes the two comparable.
        const std::uint64_t callerStart = threadCpuNanoseconds();
        // Runs to the end of the largest file of any kind, while parity ends with the largest
        // recoverable one. With a chunk of 65536, a largest recoverable file of 100000 and a
        // largest file of 200000 there are four passes; the first two make parity and the others
        // only hash.
        for (std::uint64_t base = 0; base < largestFile_; base += chunk_) {
            const bool parityPass = base < largestRecoverable_;
            if (parityPass) buffers_.clear();
            std::size_t r = 0;
            for (std::size_t f = 0; f < dataFiles_.size(); ++f) {
                // Chosen once per file and pass, so within a pass a hasher belongs to one thread.
                // If the helper has used 40 ms and this thread 55 ms, the helper gets the file.
                const bool hashOnHelper =
                    pipeline.helperCpuNanoseconds() < threadCpuNanoseconds() - callerStart;
                readDataFile(pipeline, f, r, base, hashOnHelper);
                // Advances even past a file that ended before this chunk, so each file keeps the
                // same matrix column in every pass.
                if (dataFiles_[f].recoverable) ++r;
            }
            // From here the helper touches neither buffers nor hashers, so the parity can be
            // written, the buffers cleared and a hasher moved to the other thread.
            pipeline.drain();
            if (parityPass) writeParity(base);
        }
    }

    void readDataFile(BlockPipeline& pipeline, std::size_t f, std::size_t r, std::uint64_t base,
                      bool hashOnHelper) {
        const DataFile& file = dataFiles_[f];
        // Adding nothing equals adding zeros, so shorter files count as padded with zeros to the
        // length of the volumes.
        if (base >= file.fileSize) return;
        const std::uint64_t wanted = std::min<std::uint64_t>(chunk_, file.fileSize - base);
        StreamReader reader(&ui_);
        if (!reader.open(file.fullPath(), static_cast<std::uint32_t>(base), file.fileSize)) {
            fail("Unable to open data file");
        }
        if (!reader.startRead()) fail("Unable to read data file");
        const bool feedsParity = file.recoverable && volumeCount_ != 0;
        const bool usesPipeline = feedsParity || hashOnHelper;
        Md5Hasher& whole = wholeHashers_[f];
        Md5Hasher& prefix = prefixHashers_[f];
        // Called for every slot the feed opens, with the position of its first byte within the
        // chunk. The second slot of a chunk starts at 262144, so its outputs point that far into
        // the volumes' buffers.
        const auto openSlot = [&](BlockPipeline::Slot& slot, std::uint64_t position) {
            if (feedsParity) {
                for (std::size_t v = 0; v < volumeCount_; ++v) {
                    const auto coefficient = static_cast<std::uint8_t>(
                        vandermonde_.at(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(r)));
                    // A zero coefficient would add nothing to the volume.
                    if (coefficient == 0) continue;
                    slot.outputs.push_back(buffers_[v] + position);
                    slot.coefficients.push_back(coefficient);
                }
            }
            if (hashOnHelper) {
                slot.hasher = &whole;
                // A chunk is never below 65536 bytes, so the first 16384 of a file lie wholly in
                // the first pass, where the position in the chunk equals that in the file.
                if (base == 0) {
                    slot.prefixHasher = &prefix;
                    slot.prefixLimit = kPrefixBytes;
                }
            }
        };
        SourceFeed feed(pipeline);
        std::uint64_t taken = 0;
        while (taken < wanted) {
            progress_.report(kGeneratingText, bytesRead_ + bytesWritten_);
            const std::uint64_t position = taken;
            std::uint32_t count = 0;
            const std::uint8_t* block = reader.nextBuffer(count);
            if (block == nullptr) fail("Unable to read");
            // The file ended early; the check after the loop turns this into a failure.
            if (count == 0) break;
            // A block may run past the end of the chunk. Only the part inside is used, and the
            // next pass opens the file again at its own base.
            const std::uint64_t use = std::min<std::uint64_t>(count, wanted - taken);
            bytesRead_ += use;
            // Each nextBuffer() needs one startRead() before it, so none is issued once the chunk
            // is complete. The block in hand is still used after this call and must stay valid.
            if (taken + use < wanted && !reader.startRead()) {
                fail("Unable to prime the reader for data file");
            }
            if (!hashOnHelper) {
                whole.updateBytes(block, static_cast<std::size_t>(use));
                if (base == 0 && position < kPrefixBytes) {
                    // A first block of 65536 bytes gives min(16384 - 0, 65536) = 16384 bytes;
                    // blocks from position 16384 on give none.
                    prefix.updateBytes(block, static_cast<std::size_t>(
                                                  std::min<std::uint64_t>(kPrefixBytes - position, use)));
                }
            }
            // When the helper has neither parity nor hashing to do for this file, the copy into
            // slots is spared.
            if (usesPipeline) feed.add(block, static_cast<std::size_t>(use), position, openSlot);
            taken += use;
        }
        // Submits the partly filled last slot; otherwise drain() would not wait for its bytes and
        // the parity would lack them.
        feed.finish();
        // A file that delivers less than its recorded size would give
        // fingerprints and parity that do not describe it.
        if (taken < wanted) fail("Unable to read");
    }

    void writeParity(std::uint64_t base) {
        // Every volume is as long as the largest recoverable file, so the last parity pass may be
        // short: with a chunk of 65536 and a length of 100000, the passes write 65536 and then
        // 34464 bytes.
        const std::uint64_t length = std::min<std::uint64_t>(chunk_, largestRecoverable_ - base);
        for (std::size_t v = 0; v < volumeCount_; ++v) {
            StagedFile& output = outputs_[v + 1];
            // Written in pieces so that progress is reported between them.
            for (std::uint64_t done = 0; done < length; done += kPieceSize) {
                progress_.report(kWritingText, bytesRead_ + bytesWritten_);
                const std::uint64_t piece = std::min<std::uint64_t>(kPieceSize, length - done);
                if (!output.append(buffers_[v] + done, static_cast<std::size_t>(piece))) {
                    showWriteError(ui_, errno);
                    fail("Unable to write PAR file header");
                }
                bytesWritten_ += piece;
            }
        }
    }

    // Takes the final MD5s, then makes the set hash as the MD5 of the recoverable files' MD5s in
    // list order. Reordering those files changes it; files that are not recoverable leave it
    // alone.
    void fingerprintDataFiles() {
        Md5Hasher setHasher;
        setHasher.start();
        for (std::size_t f = 0; f < dataFiles_.size(); ++f) {
            DataFile& file = dataFiles_[f];
            const std::uint8_t* whole = wholeHashers_[f].digest();
            if (whole == nullptr) fail("Unable to retrive data file hash");
            std::copy(whole, whole + file.fileMd5.size(), file.fileMd5.begin());
            const std::uint8_t* prefix = prefixHashers_[f].digest();
            if (prefix == nullptr) fail("Unable to retrive data file hash (16k)");
            std::copy(prefix, prefix + file.md5First16k.size(), file.md5First16k.begin());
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
        // A header of another length would overlap the parity or leave old bytes before it. errno
        // is shown only when the lengths agree, because only then was a write tried.
        if (header.size() != headerSizes_[j] ||
            !outputs_[j].writeAt(0, header.data(), header.size())) {
            if (header.size() == headerSizes_[j]) showWriteError(ui_, errno);
            fail("Unable to write PAR file header");
        }
        finalHeaders_[j] = std::move(header);
    }

    // The control hashes from the bytes just written: each file's final
    // header from offset 32, then its volume's parity, still whole in its
    // buffer when one pass covered every byte. The files are hashed side by
    // side in SIMD lanes, without reading them back from disk.
    void hashFromMemory(std::vector<Md5Digest>& digests) const {
        std::vector<std::vector<Md5Piece>> messages(parityFiles_.size());
        for (std::size_t j = 0; j < parityFiles_.size(); ++j) {
            const std::vector<std::uint8_t>& header = finalHeaders_[j];
            // The pieces point into finalHeaders_ and buffers_, which must stay unchanged until
            // the hashing ends. Each header has to be at least 32 bytes long, or the subtraction
            // would wrap.
            messages[j].push_back({header.data() + kControlHashStart, header.size() - kControlHashStart});
            // Buffer 0 belongs to PAR file 1, as file 0 has no parity.
            if (j != 0) messages[j].push_back({buffers_[j - 1], largestRecoverable_});
        }
        struct Names {
            const ProgressReport& progress;
            const std::vector<ParityFile>& files;
            static bool forward(void* self, double fraction) {
                const auto* names = static_cast<const Names*>(self);
                // The name shown moves through the files as the share grows.
                const std::size_t count = names->files.size();
                // With four files, a fraction of 0.5 shows index 2, and 1.0 gives 4, which is
                // capped to the last index, 3.
                const auto shown = std::min(count - 1, static_cast<std::size_t>(fraction * static_cast<double>(count)));
                const ProgressCallback callback = names->progress.callback();
                return callback(names->progress.context(), "Validating  --  " + names->files[shown].name,
                                static_cast<float>(fraction * 100.0));
            }
        } names{progress_, parityFiles_};
        // forward() calls the callback without testing it, so it is passed on only when there is
        // one.
        const bool reports = progress_.callback() != nullptr;
        if (!md5OfMessages(messages, digests, reports ? &Names::forward : nullptr, &names)) {
            fail("Operation cancelled");
        }
    }

    // The set hash goes into every header; then each file's control hash
    // (the MD5 of everything from offset 32, which the control-hash field
    // itself lies before) is taken and written last: from the parity still
    // in memory after a single pass, else from the files, two at a time: the
    // calling thread reports progress for its own, a helper hashes the
    // others and stops when the caller stops.
    void completeHeaders() {
        // With a chunk this large only the first pass makes parity, and later passes neither clear
        // nor fill the buffers, so they still hold whole volumes.
        const bool parityInMemory = volumeCount_ == 0 || chunk_ >= largestRecoverable_;
        // The buffers hold just the last chunk by now, so their memory is given back before the
        // files are read.
        if (!parityInMemory) buffers_.allocate(0, 0);
        finalHeaders_.assign(parityFiles_.size(), {});
        for (std::size_t j = 0; j < parityFiles_.size(); ++j) {
            if (!outputs_[j].close()) {
                showWriteError(ui_, errno);
                fail("Unable to write PAR file header");
            }
            parityFiles_[j].setHash = setHashOut_;
            rewriteHeader(j);
        }
        std::vector<Md5Digest> digests(parityFiles_.size());
        if (parityInMemory) {
            hashFromMemory(digests);
            buffers_.allocate(0, 0);
            for (std::size_t j = 0; j < parityFiles_.size(); ++j) {
                parityFiles_[j].controlHash = digests[j];
                rewriteHeader(j);
            }
            return;
        }
        // Not vector<bool>: the two threads set neighbouring elements at the same time, which is
        // sound for separate chars but not for bits packed into one word.
        std::vector<char> hashed(parityFiles_.size(), 0);
        std::atomic<std::size_t> next{0};
        std::atomic<bool> stop{false};
        bool cancelled = false;
        // The caller takes the first file before the helper starts, so its
        // progress (and the chance to cancel) is always shown.
        const auto hashSome = [&](bool onCaller, std::size_t j) {
            // The shared counter gives each index out once. Of three files the caller takes 0, the
            // helper 1, and whichever finishes first takes 2.
            for (;; j = next++) {
                if (j >= parityFiles_.size() || stop.load()) return;
                RenamedProgress renamed{progress_.callback(), progress_.context(),
                                        "Validating  --  " + parityFiles_[j].name};
                const bool report = onCaller && renamed.callback != nullptr;
                hashed[j] = hashFile(outputs_[j].temporaryPath(), digests[j],
                                     static_cast<std::uint32_t>(parityFiles_.size()),
                                     static_cast<std::uint32_t>(j),
                                     report ? &RenamedProgress::forward : &continueUnlessStopped,
                                     report ? static_cast<void*>(&renamed) : &stop,
                                     kControlHashStart, StreamReader::kWholeFile);
                // Only the caller's thread can get here with the flag set, since the helper never
                // passes forward(), so `cancelled` needs no lock.
                if (renamed.cancelled) cancelled = true;
                // One failed or cancelled file makes the whole run fail, so the other thread is
                // told to stop too.
                if (!hashed[j]) stop.store(true);
            }
        };
        const std::size_t callerFirst = next++;
        std::thread helper([&] {
            try {
                hashSome(false, next++);
            } catch (const std::bad_alloc&) {
                stop.store(true);  // its file stays unhashed: reported below
            }
        });
        try {
            hashSome(true, callerFirst);
        } catch (...) {
            // The helper must be joined before the exception leaves: it uses this method's locals,
            // and destroying a joinable thread ends the program.
            stop.store(true);
            helper.join();
            throw;
        }
        helper.join();
        // Tested first, because a cancelled file is also unhashed and would otherwise be reported
        // as a failure to fingerprint.
        if (cancelled) fail("Operation cancelled");
        for (std::size_t j = 0; j < parityFiles_.size(); ++j) {
            if (!hashed[j]) fail("Unable to fingerprint PAR file");
            parityFiles_[j].controlHash = digests[j];
            rewriteHeader(j);
        }
    }

    // Only complete files take the PAR files' names.
    void publish() {
        // Every file is finished before any takes its final name, so a failure here leaves the PAR
        // files' names untouched.
        for (StagedFile& output : outputs_) {
            if (!output.finish()) {
                showWriteError(ui_, errno);
                fail("Unable to write PAR file header");
            }
        }
        // All the PAR files take their names or none does; files that bore
        // those names come back when a later step fails.
        if (!commitTogether(outputs_)) {
            showWriteError(ui_, errno);
            fail("Unable to open/create output file");
        }
        std::vector<std::string> directories;
        for (const ParityFile& parity : parityFiles_) {
            if (std::find(directories.begin(), directories.end(), parity.directory) ==
                directories.end()) {
                directories.push_back(parity.directory);
                if (!syncDirectory(parity.directory)) {
                    // Saved first, because the calls in revert() may change errno. All outputs are
                    // reverted, also those in directories already synced.
                    const int error = errno;
                    for (StagedFile& output : outputs_) output.revert();
                    showWriteError(ui_, error);
                    fail("Unable to open/create output file");
                }
            }
        }
    }

    Md5Digest& setHashOut_;
    std::vector<ParityFile>& parityFiles_;
    std::vector<DataFile>& dataFiles_;
    ProgressReport progress_;
    UserInterface& ui_;
    EngineTuning tuning_;

    std::size_t recoverableCount_ = 0;
    std::size_t volumeCount_ = 0;
    // Also the length of the parity in every volume.
    std::uint32_t largestRecoverable_ = 0;
    std::uint32_t largestFile_ = 0;
    std::uint64_t totalSize_ = 0;
    std::uint64_t totalParity_ = 0;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t bytesWritten_ = 0;
    std::uint64_t chunk_ = 0;
    GaloisField field_{8};
    Matrix vandermonde_;
    // In the order of parityFiles_, so volume v goes to outputs_[v + 1].
    std::vector<StagedFile> outputs_;
    std::vector<std::size_t> headerSizes_;
    // The headers as last written, kept for hashFromMemory.
    std::vector<std::vector<std::uint8_t>> finalHeaders_;
    // One buffer per volume, holding its parity for the current chunk.
    ChunkBuffers buffers_;
    std::vector<Md5Hasher> wholeHashers_;
    std::vector<Md5Hasher> prefixHashers_;
};

} // namespace

bool createParity(Md5Digest& setHashOut, std::vector<ParityFile>& parityFiles,
                  std::vector<DataFile>& dataFiles, ProgressCallback progress,
                  void* progressContext, UserInterface& ui, const EngineTuning& tuning) {
    return runEngine(kHeading, ui, [&] {
        // Made inside the callback, so staged files, buffers and hashers are destroyed however
        // run() ends.
        Creation creation(setHashOut, parityFiles, dataFiles,
                          ProgressReport(progress, progressContext), ui, tuning);
        creation.run();
    });
}

} // namespace vorlan
