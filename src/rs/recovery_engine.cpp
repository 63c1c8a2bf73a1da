/*
 * Rebuilds recoverable data files that are not valid from the valid ones and an equal number of
 * parity volumes as there are files to rebuild, by multiplying their bytes with a recovery matrix
 * over a Galois field. Control runs through one fixed chain of steps that share their results as
 * member state: sort the files, pick volumes and a matrix, open outputs, work through the data
 * chunk by chunk, then publish. Row t of the matrix belongs to the t-th file to rebuild, and its
 * columns follow the order in which the sources are read. Rebuilt bytes go to staged files first,
 * so the damaged files stay in place until the last pass is done. An error at any step leaves the
 * chain through fail().
 */
#include "rs/recovery_engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "app/file_faults.h"
#include "io/stream_reader.h"
#include "rs/block_pipeline.h"
#include "rs/chunk_buffers.h"
#include "rs/coding_matrices.h"
#include "rs/engine_support.h"
#include "rs/galois_field.h"
#include "rs/staged_file.h"
#include "rs/volume_search.h"

namespace vorlan {

namespace {

constexpr const char* kHeading = "Unable to restore data files: \n\n";
constexpr const char* kReadingText = "Recovering data files...";
constexpr const char* kWritingText = "Writing recovered data files...";

// One recoverable file that is not valid.
struct FileToRebuild {
    // Index into dataFiles_. The matrix row is the position in targets_ instead, so the two must
    // not be mixed up.
    std::size_t dataIndex = 0;
    std::uint8_t* buffer = nullptr;  // null: this call does not write it
    StagedFile output;
};

// The data offset of a volume: the low half of the header's data-offset
// field. Throws when the volume cannot be read that far.
std::uint32_t readDataOffset(const std::string& path) {
    const int fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("Unable to get header size for parity file");
    std::uint8_t field[4] = {};
    // A read may deliver less than asked without being at the end.
    std::size_t got = 0;
    while (got < sizeof field) {
        const ssize_t part = sys::pread(fd, field + got, sizeof field - got,
                                        static_cast<off_t>(0x50 + got));
        if (part < 0 && errno == EINTR) continue;
        // Zero means the file ended early; the short count is then caught after the close.
        if (part <= 0) break;
        got += static_cast<std::size_t>(part);
    }
    ::close(fd);
    if (got != sizeof field) fail("Unable to get header size for parity file");
    // Least significant byte first: 60 01 00 00 in hex gives 0x160, or 352. The casts come before
    // the shifts because a byte of 0x80 or more would otherwise be shifted into the sign bit of an
    // int.
    return static_cast<std::uint32_t>(field[0]) | static_cast<std::uint32_t>(field[1]) << 8 |
           static_cast<std::uint32_t>(field[2]) << 16 | static_cast<std::uint32_t>(field[3]) << 24;
}

// An object serves one run: the steps append to the vectors and add to the counters without
// clearing them. It keeps references to the caller's lists, which must outlive it.
class Recovery {
public:
    Recovery(const std::vector<ParityFile>& parityFiles, std::vector<DataFile>& dataFiles,
             std::uint32_t bitDepth, ProgressReport progress, int singleIndex, UserInterface& ui,
             const EngineTuning& tuning)
        : parityFiles_(parityFiles),
          dataFiles_(dataFiles),
          bitDepth_(bitDepth),
          progress_(progress),
          singleIndex_(singleIndex),
          ui_(ui),
          tuning_(tuning) {}

    // collectVolumes() needs the target count and largest size from classify(), and both feed the
    // progress total. The volumes are chosen before any output is created, so an unsolvable set
    // leaves no staged file behind.
    void run() {
        classify();
        collectVolumes();
        progress_.setTotal(totalRead_ + totalWrite_);
        checkPreconditions();
        chooseVolumes();
        prepareOutputs();
        runPasses();
        publish();
    }

private:
    // Splits the recoverable files into valid sources and targets, with one presence flag for each
    // in list order. Four recoverable files with the second damaged give flags 1, 0, 1, 1,
    // validFiles_ 0, 2, 3 and one target with dataIndex 1.
    void classify() {
        std::optional<std::size_t> selected;
        for (std::size_t i = 0; i < dataFiles_.size(); ++i) {
            const DataFile& file = dataFiles_[i];
            if (!file.recoverable) continue;
            ++recoverableCount_;
            if (file.status == FileStatus::Unknown) {
                fail("All files need to be checked before recovery");
            }
            // Damaged files count too, since the passes must reach the end of the longest file,
            // whichever it is.
            largestSize_ = std::max(largestSize_, file.fileSize);
            if (file.status == FileStatus::Valid) {
                presenceFlags_.push_back(1);
                validFiles_.push_back(i);
                totalRead_ += file.fileSize;
                continue;
            }
            // Each damaged file becomes a target even when only one is wanted, because the matrix
            // has to account for all the unknown files. Only the bytes that will be written enter
            // the total.
            presenceFlags_.push_back(0);
            const bool written = singleIndex_ < 0 || static_cast<std::size_t>(singleIndex_) == i;
            if (written) totalWrite_ += file.fileSize;
            if (singleIndex_ >= 0 && static_cast<std::size_t>(singleIndex_) == i) {
                // Taken before the entry is added, so this is the position the new target is about
                // to get.
                selected = targets_.size();
            }
            targets_.emplace_back();
            targets_.back().dataIndex = i;
        }
        writeAll_ = singleIndex_ < 0;
        if (!writeAll_ && !selected) {
            // The named file is not a damaged recoverable file: nothing to do.
            fail("There are no files to recover");
        }
        selected_ = selected.value_or(0);
    }

    void collectVolumes() {
        const std::size_t needed = targets_.size();
        volumeList_ = parityFiles_;
        for (const ParityFile& volume : volumeList_) {
            if (volume.volumeNumber == 0 || volume.status != FileStatus::Valid) continue;
            // Only as many volumes as there are targets will be read, each over the largest file
            // size. With 2 targets, 3 usable volumes and a largest size of 1000, this adds 2000.
            if (volumeNumbers_.size() < needed) totalRead_ += largestSize_;
            volumeNumbers_.push_back(volume.volumeNumber);
        }
    }

    void checkPreconditions() {
        const std::size_t m = targets_.size();
        const std::size_t v = volumeNumbers_.size();
        if (m == 0) fail("There are no files to recover");
        if (v < m) fail("You do not have enough parity files to recover the set");
        if (v > recoverableCount_) fail("Cannot have more parity files than recoverable data files");
        // All usable volumes count here, not just the ones needed. At bit depth 8 a total of 255
        // passes and 256 is refused.
        if (reachesFieldLimit(v + recoverableCount_, bitDepth_)) {
            fail("Parity and data files may not total a value greater than 2^bit_depth");
        }
        field_ = GaloisField(bitDepth_);
        std::string fieldError;
        // Other depths stop here, before the tables are set up. openSlot() depends on this when it
        // narrows coefficients to one byte.
        if (bitDepth_ != 8 || !field_.setUp(fieldError)) {
            fail("unable to generate Galois Field tables");
        }
    }

    void chooseVolumes() {
        const auto m = static_cast<std::uint32_t>(targets_.size());
        switch (searchVolumeCombination(field_, presenceFlags_, volumeNumbers_, volumeList_, m,
                                        matrix_)) {
        case VolumeSearchResult::Found:
            break;
        // fail() throws, so this case does not run on into the next.
        case VolumeSearchResult::Singular:
            ui_.showMessage(kNoSolvableCombinationMessage, MessageIcon::Error);
            fail("");
        case VolumeSearchResult::Failed:
            fail("Unable to generate recovery matrix");
        }
        // The first m entries of volumeList_ are taken as the chosen volumes after the search, in
        // the order of their matrix columns.
        for (std::uint32_t k = 0; k < m; ++k) {
            volumeOffsets_.push_back(readDataOffset(volumeList_[k].fullPath()));
        }
    }

    void prepareOutputs() {
        chunk_ = chooseChunkSize(tuning_, static_cast<std::uint32_t>(targets_.size()),
                                 largestSize_);
        const std::size_t bufferCount = writeAll_ ? targets_.size() : 1;
        if (!buffers_.allocate(bufferCount, chunk_)) fail("Cannot allocate output buffer");
        // A target that is not written keeps a null buffer, which later steps test to skip it.
        // With three targets and selected_ 1, only the second gets a buffer, buffers_[0].
        std::size_t next = 0;
        for (std::size_t t = 0; t < targets_.size(); ++t) {
            if (writeAll_ || t == selected_) targets_[t].buffer = buffers_[next++];
        }
        // Outputs are opened before the first pass, so a directory that cannot be written to is
        // noticed before the long read. A target of size 0 gets its output here too, though no
        // bytes are ever appended to it.
        for (FileToRebuild& target : targets_) {
            if (target.buffer == nullptr) continue;
            const DataFile& file = dataFiles_[target.dataIndex];
            if (!isSafeFileName(file.name) || !target.output.create(file.directory, file.name)) {
                fail("Unable to open output file for write");
            }
        }
    }

    // Every pass rebuilds bytes base .. base + chunk - 1 of every file: each
    // source is read for that range and multiplied into the outputs by its
    // column of the recovery matrix (the valid files first, then the chosen
    // volumes), then the outputs are appended to the temporary files. The
    // reading thread hands each run of blocks to the pipeline's helper, which
    // does the multiplying while the next blocks are read.
    void runPasses() {
        BlockPipeline pipeline;
        // A largest size of 1000 with a chunk of 400 gives passes at 0, 400 and 800, the last one
        // 200 bytes long.
        for (std::uint64_t base = 0; base < largestSize_; base += chunk_) {
            // The sources' products add up in the buffers, so each pass must start from zero. The
            // drain at the end of the previous pass means the helper no longer touches them.
            buffers_.clear();
            const std::uint64_t chunkEnd = std::min<std::uint64_t>(base + chunk_, largestSize_);
            for (std::size_t s = 0; s < validFiles_.size(); ++s) {
                readValidFile(pipeline, s, base);
            }
            for (std::size_t k = 0; k < volumeOffsets_.size(); ++k) {
                readVolume(pipeline, k, base, chunkEnd - base);
            }
            // The sums are complete only when the helper has finished the queued blocks; writing
            // earlier could store partial results.
            pipeline.drain();
            writeOutputs(base);
        }
    }

    // Names the outputs of column `column` at `position` within the chunk.
    void openSlot(BlockPipeline::Slot& slot, std::size_t column, std::uint64_t position) const {
        // t counts unwritten targets as well, since it is also the matrix row.
        for (std::size_t t = 0; t < targets_.size(); ++t) {
            if (targets_[t].buffer == nullptr) continue;
            const auto coefficient =
                static_cast<std::uint8_t>(matrix_.at(static_cast<std::uint32_t>(t),
                                                     static_cast<std::uint32_t>(column)));
            // A zero coefficient would add nothing to this output. Outputs and coefficients are
            // pushed in pairs and must stay the same length.
            if (coefficient == 0) continue;
            slot.outputs.push_back(targets_[t].buffer + position);
            slot.coefficients.push_back(coefficient);
        }
    }

    void readValidFile(BlockPipeline& pipeline, std::size_t s, std::uint64_t base) {
        const DataFile& file = dataFiles_[validFiles_[s]];
        // Beyond its end a shorter file counts as zeros, which add nothing to the sums, so it
        // needs no reading.
        if (base >= file.fileSize) return;
        const std::uint64_t wanted = std::min<std::uint64_t>(chunk_, file.fileSize - base);
        StreamReader reader(&ui_);
        if (!reader.open(file.fullPath(), static_cast<std::uint32_t>(base), file.fileSize)) {
            fail("Unable to open data file");
        }
        if (!reader.startRead()) fail("Unable to read data file");
        SourceFeed feed(pipeline);
        std::uint64_t taken = 0;
        while (taken < wanted) {
            progress_.report(kReadingText, bytesRead_ + bytesWritten_);
            std::uint32_t count = 0;
            const std::uint8_t* block = reader.nextBuffer(count);
            if (block == nullptr) fail("Unable to read");
            if (count == 0) break;
            // The reader is opened up to the file's end, so a block may run past this chunk; the
            // surplus is cut off here.
            const std::uint64_t use = std::min<std::uint64_t>(count, wanted - taken);
            bytesRead_ += use;
            // The next read starts before this block is multiplied, so disk and arithmetic
            // overlap. It is started only if more is wanted, which gives each nextBuffer() call
            // exactly one startRead() before it.
            if (taken + use < wanted && !reader.startRead()) {
                fail("Unable to prime the reader for data file");
            }
            feed.add(block, static_cast<std::size_t>(use), taken,
                     [&](BlockPipeline::Slot& slot, std::uint64_t position) {
                         openSlot(slot, s, position);
                     });
            taken += use;
        }
        feed.finish();
        // A file that ends before its recorded size would rebuild wrong bytes.
        if (taken < wanted) fail("Unable to read");
    }

    void readVolume(BlockPipeline& pipeline, std::size_t k, std::uint64_t base,
                    std::uint64_t wanted) {
        const ParityFile& volume = volumeList_[k];
        // The reader starts at an aligned offset; the bytes before the
        // wanted parity are dropped.
        const std::uint64_t first = volumeOffsets_[k] + base;
        // With a data offset of 352, a base of 8192 and, say, a granule of 4096, first is 8544,
        // start is 8192 and 352 bytes are skipped.
        const std::uint64_t start = first / kChunkGranule * kChunkGranule;
        const std::uint64_t end = first + wanted;
        // The reader takes 32-bit offsets; a larger end would be cut short by the casts below.
        if (end > 0xFFFFFFFFu) fail("Unable to open parity file");
        StreamReader reader(&ui_);
        if (!reader.open(volume.fullPath(), static_cast<std::uint32_t>(start),
                         static_cast<std::uint32_t>(end))) {
            fail("Unable to open parity file");
        }
        if (!reader.startRead()) fail("Unable to read parity file");
        SourceFeed feed(pipeline);
        std::uint64_t skip = first - start;
        std::uint64_t taken = 0;
        const std::size_t column = validFiles_.size() + k;
        while (taken < wanted) {
            progress_.report(kReadingText, bytesRead_ + bytesWritten_);
            std::uint32_t count = 0;
            const std::uint8_t* block = reader.nextBuffer(count);
            if (block == nullptr) fail("Unable to read");
            if (count == 0) break;
            // A block no longer than the remaining skip is dropped whole: use is then 0 and the
            // loop goes on to the next block.
            const std::uint64_t dropped = std::min<std::uint64_t>(skip, count);
            skip -= dropped;
            const std::uint64_t use = std::min<std::uint64_t>(count - dropped, wanted - taken);
            bytesRead_ += use;
            if (taken + use < wanted && !reader.startRead()) {
                fail("Unable to prime the reader for parity file");
            }
            feed.add(block + dropped, static_cast<std::size_t>(use), taken,
                     [&](BlockPipeline::Slot& slot, std::uint64_t position) {
                         openSlot(slot, column, position);
                     });
            taken += use;
        }
        feed.finish();
        if (taken < wanted) fail("Unable to read");
    }

    // Appending works because passes run in rising order of base. Each file is cut to its recorded
    // size: one of 500 bytes with a chunk of 400 gets 400 bytes, then 100, then nothing.
    void writeOutputs(std::uint64_t base) {
        for (FileToRebuild& target : targets_) {
            const std::uint32_t size = dataFiles_[target.dataIndex].fileSize;
            if (target.buffer == nullptr || base >= size) continue;
            const std::uint64_t length = std::min<std::uint64_t>(chunk_, size - base);
            // Writing in pieces lets progress be reported within a large chunk.
            for (std::uint64_t done = 0; done < length; done += kPieceSize) {
                progress_.report(kWritingText, bytesRead_ + bytesWritten_);
                const std::uint64_t piece = std::min<std::uint64_t>(kPieceSize, length - done);
                if (!target.output.append(target.buffer + done, static_cast<std::size_t>(piece))) {
                    showWriteError(ui_, errno);
                    fail("Unable to write recovered data");
                }
                bytesWritten_ += piece;
            }
        }
    }

    // Only now, with every pass done, do the rebuilt files replace the
    // damaged ones.
    void publish() {
        // All outputs are finished before the first is committed, so a late write error is met
        // while the damaged files are still untouched.
        for (FileToRebuild& target : targets_) {
            if (target.buffer == nullptr) continue;
            if (!target.output.finish()) {
                showWriteError(ui_, errno);
                fail("Unable to write recovered data");
            }
        }
        // Every rebuilt file takes its place or none does: a failure puts the
        // damaged files back as they were.
        std::vector<StagedFile*> outputs;
        // These pointers stay valid because targets_ no longer grows.
        for (FileToRebuild& target : targets_) {
            if (target.buffer != nullptr) outputs.push_back(&target.output);
        }
        if (!commitTogether(outputs)) {
            showWriteError(ui_, errno);
            fail("Unable to write recovered data");
        }
        std::vector<std::string> directories;
        for (const FileToRebuild& target : targets_) {
            if (target.buffer == nullptr) continue;
            const std::string& directory = dataFiles_[target.dataIndex].directory;
            // Files often share a directory, and syncing it once covers all their renames.
            if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
                directories.push_back(directory);
                if (!syncDirectory(directory)) {
                    // Saved first, because reverting may change errno. The revert covers all
                    // outputs, including those in directories already synced.
                    const int error = errno;
                    for (StagedFile* output : outputs) output->revert();
                    showWriteError(ui_, error);
                    fail("Unable to write recovered data");
                }
            }
        }
        // The new content has not been checked here, so the status falls back to Unknown.
        // classify() refuses such files, so they must be checked before another recovery.
        for (FileToRebuild& target : targets_) {
            if (target.buffer == nullptr) continue;
            DataFile& file = dataFiles_[target.dataIndex];
            file.status = FileStatus::Unknown;
            file.statusText = statusLabel(FileStatus::Unknown);
        }
    }

    const std::vector<ParityFile>& parityFiles_;
    std::vector<DataFile>& dataFiles_;
    std::uint32_t bitDepth_;
    ProgressReport progress_;
    int singleIndex_;
    UserInterface& ui_;
    EngineTuning tuning_;

    std::size_t recoverableCount_ = 0;
    std::uint32_t largestSize_ = 0;
    std::vector<std::uint8_t> presenceFlags_;
    std::vector<std::size_t> validFiles_;
    // In matrix row order, written or not.
    std::vector<FileToRebuild> targets_;
    bool writeAll_ = true;
    std::size_t selected_ = 0;
    // Working copy handed to the volume search, so the caller's list stays unchanged.
    std::vector<ParityFile> volumeList_;
    // Numbers of the usable volumes only: valid ones with a nonzero number.
    std::vector<std::uint32_t> volumeNumbers_;
    // Entry k belongs to volumeList_[k]; its size is the number of volumes each pass reads.
    std::vector<std::uint32_t> volumeOffsets_;
    GaloisField field_;
    Matrix matrix_;
    std::uint64_t chunk_ = 0;
    ChunkBuffers buffers_;
    std::uint64_t totalRead_ = 0;
    std::uint64_t totalWrite_ = 0;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t bytesWritten_ = 0;
};

} // namespace

// A negative singleIndex rebuilds all damaged recoverable files. Otherwise it is an index into the
// whole dataFiles list, unrecoverable entries included, and naming a file that needs no rebuilding
// is an error.
bool restoreDataFiles(const std::vector<ParityFile>& parityFiles,
                      std::vector<DataFile>& dataFiles, std::uint32_t bitDepth,
                      ProgressCallback progress, void* progressContext, int singleIndex,
                      UserInterface& ui, const EngineTuning& tuning) {
    return runEngine(kHeading, ui, [&] {
        Recovery recovery(parityFiles, dataFiles, bitDepth,
                          ProgressReport(progress, progressContext), singleIndex, ui, tuning);
        recovery.run();
    });
}

bool restoreDataFiles(ParitySet& set, ProgressCallback progress, void* progressContext,
                      int singleIndex, UserInterface& ui, const EngineTuning& tuning) {
    return restoreDataFiles(set.parityFiles, set.dataFiles, set.bitDepth, progress,
                            progressContext, singleIndex, ui, tuning);
}

} // namespace vorlan
