// SPDX-License-Identifier: MIT
#include "par1/recovery_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "app/file_faults.h"
#include "app/file_system.h"
#include "io/write_activity.h"
#include "gf/coding_matrices.h"
#include "par1/engine_support.h"
#include "gf/galois_field.h"
#include "gf/gf_kernel.h"
#include "io/staged_file.h"
#include "io/stripe_ring.h"
#include "par1/volume_search.h"

namespace vorlan {

namespace {

// Rebuilds damaged data files from the valid ones plus one parity volume for each file to rebuild,
// multiplying their bytes by a recovery matrix over an 8-bit Galois field. Recovery::run() has
// plan() settle from the records which files and volumes take part, then reads the volumes' data
// offsets, creates temporary outputs, opens the sources, works through them in stripes and
// publishes the results together. The steps share indexes: targets_ gives the matrix rows, the
// valid files followed by the chosen volumes its columns. Failures are thrown; assessRecovery runs
// plan() alone and turns its failure into an outlook.
constexpr const char* kHeading = "Unable to restore data files: \n\n";
constexpr const char* kReadingText = "Recovering data files...";
// This text and the next two also serve as outcome codes: assessRecovery compares the failure's
// message with them, so plan() must fail with exactly these constants.
constexpr const char* kUncheckedFiles = "All files need to be checked before recovery";
constexpr const char* kNothingToRecover = "There are no files to recover";
constexpr const char* kTooFewVolumes = "You do not have enough parity files to recover the set";
constexpr const char* kWriteText = "Unable to write recovered data";


// A source opened for the rebuild must be the very file whose Valid status
// chose it: rebuilding from a file changed since would write wrong bytes.
template <typename Record>
void requireCheckedFile(const BlockFile& opened, const Record& record) {
    // The identity is taken from the file already opened, so a file swapped in between the check
    // and the open is noticed. A record without a stored identity is not compared.
    if (record.checkedAs && opened.identity() != record.checkedAs) {
        fail("A file has changed since it was checked: " + record.name +
             "\n\nCheck the set again before repairing it.");
    }
}

// One recoverable file that is not valid.
struct FileToRebuild {
    std::size_t dataIndex = 0;
    bool written = false;  // false: this call does not write it
    // Numbered apart from the position in targets_, because targets that are not written take no
    // output block.
    std::size_t output = 0;  // its output block in a stripe, when written
    StagedFile file;
};

// The data offset of a volume: the low half of the header's data-offset
// field. Throws when the volume cannot be read that far.
std::uint32_t readDataOffset(const std::string& path) {
    constexpr const char* kText = "Unable to get header size for parity file";
    // Without blocking: a FIFO put in a volume's place must not hang the
    // repair.
    const int fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) failOnFile(kText, path, std::strerror(errno));
    struct stat entry {};
    // The type is tested on the open descriptor rather than on the path, so it describes the very
    // file that is read below.
    if (::fstat(fd, &entry) != 0 || !S_ISREG(entry.st_mode)) {
        ::close(fd);
        failOnFile(kText, path, "not a regular file");
    }
    std::uint8_t field[4] = {};
    // A read may deliver less than asked without being at the end.
    std::size_t got = 0;
    // Stays 0 when the file merely ends too early, which lets the reason tell a short file from a
    // read error.
    int error = 0;
    while (got < sizeof field) {
        // Both the buffer position and the file offset move on by what has arrived: after a first
        // read of 3 bytes the next one asks for 1 byte at 0x53.
        const ssize_t part = sys::pread(fd, field + got, sizeof field - got,
                                        static_cast<off_t>(0x50 + got));
        if (part < 0 && errno == EINTR) continue;
        if (part < 0) error = errno;
        if (part <= 0) break;
        got += static_cast<std::size_t>(part);
    }
    ::close(fd);
    if (got != sizeof field) failOnFile(kText, path, readFailureReason(error));
    // The field is little-endian, put together byte by byte so that the result doesn't depend on
    // the host's byte order: 34 12 00 00 gives 0x1234, or 4660.
    return static_cast<std::uint32_t>(field[0]) | static_cast<std::uint32_t>(field[1]) << 8 |
           static_cast<std::uint32_t>(field[2]) << 16 | static_cast<std::uint32_t>(field[3]) << 24;
}

class Recovery {
public:
    // The parity list, the data list and the user interface are held by reference and must outlive
    // the object. A null record means that refusals and kept files are not reported back and
    // damaged files are not asked to be kept.
    Recovery(const std::vector<ParityFile>& parityFiles, std::vector<DataFile>& dataFiles,
             std::uint32_t bitDepth, ProgressReport progress, int singleIndex, UserInterface& ui,
             RepairRecord* record = nullptr)
        : parityFiles_(parityFiles),
          dataFiles_(dataFiles),
          bitDepth_(bitDepth),
          progress_(progress),
          singleIndex_(singleIndex),
          ui_(ui),
          record_(record) {}

    void run() {
        // Fills targets_, validFiles_, volumeList_ and matrix_, on which all later steps build, so
        // it has to come first.
        plan();
        progress_.setTotal(totalRead_ + totalWrite_);
        // The search leaves the chosen volumes at the front of volumeList_, one for each target.
        // Their offsets are read before any temporary file is created, so an unreadable volume
        // ends the run early.
        for (std::uint32_t k = 0; k < targets_.size(); ++k) {
            volumeOffsets_.push_back(readDataOffset(volumeList_[k].fullPath()));
        }
        prepareOutputs();
        openSources();
        rebuild();
        publish();
    }

    // Every check up to the choice of volumes, from the records alone:
    // nothing is read or written. A singular choice fails with an empty
    // message after showing the search's explanation, unless only planning.
    void plan() {
        classify();
        collectVolumes();
        checkPreconditions();
        chooseVolumes();
    }

    // Tells a singular choice from other failures, which the empty message alone can't do.
    bool singular() const { return singular_; }
    void planOnly() { planOnly_ = true; }

private:
    // Sorts the recoverable files, in set order, into valid sources and targets, with one presence
    // flag for each. Three recoverable files of which only the middle one is damaged give the
    // flags 1 0 1, validFiles_ {0, 2} and one target with dataIndex 1. Files that are not
    // recoverable take no place in the matrix.
    void classify() {
        std::optional<std::size_t> selected;
        for (std::size_t i = 0; i < dataFiles_.size(); ++i) {
            const DataFile& file = dataFiles_[i];
            if (!file.recoverable) continue;
            ++recoverableCount_;
            if (file.status == FileStatus::Unknown) {
                fail(kUncheckedFiles);
            }
            // Taken over valid and damaged files alike, because the parity data is as long as the
            // longest recoverable file. It later sets both the length read from each volume and
            // the range the stripes cover.
            largestSize_ = std::max(largestSize_, file.fileSize);
            if (file.status == FileStatus::Valid) {
                presenceFlags_.push_back(1);
                validFiles_.push_back(i);
                totalRead_ += file.fileSize;
                continue;
            }
            presenceFlags_.push_back(0);
            // A file the set names twice is never rebuilt: the rebuild would
            // write over the other entry's file, Valid or not.
            for (std::size_t j = 0; j < dataFiles_.size(); ++j) {
                if (j != i && dataFiles_[j].name == file.name) {
                    fail("The set lists the data file " + file.name + " twice");
                }
            }
            // With a single index the other damaged files still become targets: each is an unknown
            // of the equations and needs its row and its volume, even though its bytes are never
            // computed or written.
            const bool written = singleIndex_ < 0 || static_cast<std::size_t>(singleIndex_) == i;
            if (written) totalWrite_ += file.fileSize;
            if (singleIndex_ >= 0 && static_cast<std::size_t>(singleIndex_) == i) {
                // The position in targets_, not in dataFiles_: if the files 2 and 5 are damaged
                // and 5 is asked for, this is 1.
                selected = targets_.size();
            }
            targets_.emplace_back();
            targets_.back().dataIndex = i;
        }
        writeAll_ = singleIndex_ < 0;
        if (!writeAll_ && !selected) {
            // The named file is not a damaged recoverable file: nothing to do.
            fail(kNothingToRecover);
        }
        selected_ = selected.value_or(0);
    }

    void collectVolumes() {
        const std::size_t needed = targets_.size();
        // A working copy, since the search is given the list to arrange while the caller's list
        // must stay unchanged.
        volumeList_ = parityFiles_;
        for (const ParityFile& volume : volumeList_) {
            // Volume number 0 carries no parity to rebuild from, and a volume that isn't Valid
            // could bring in wrong bytes.
            if (volume.volumeNumber == 0 || volume.status != FileStatus::Valid) continue;
            // Only as many volumes as there are targets will be read, so spare ones don't count
            // towards the progress total. With 2 targets, 3 usable volumes and a largest size of
            // 1000, this adds 2000.
            if (volumeNumbers_.size() < needed) totalRead_ += largestSize_;
            volumeNumbers_.push_back(volume.volumeNumber);
        }
    }

    void checkPreconditions() {
        const std::size_t m = targets_.size();
        const std::size_t v = volumeNumbers_.size();
        // Reached with no targets only when every damaged file was asked for; a single index that
        // names no target has already failed in classify().
        if (m == 0) fail(kNothingToRecover);
        // Each missing file is one unknown and each volume supplies one equation, so fewer volumes
        // than targets can't determine the bytes.
        if (v < m) fail(kTooFewVolumes);
        if (v > recoverableCount_) fail("Cannot have more parity files than recoverable data files");
        if (reachesFieldLimit(v + recoverableCount_, bitDepth_)) {
            fail("Parity and data files may not total a value greater than 2^bit_depth");
        }
        field_ = GaloisField(bitDepth_);
        std::string fieldError;
        // Only 8-bit fields go on from here: computeOutputs relies on one byte being one field
        // element and on each coefficient fitting in a byte. Another depth fails before the tables
        // are set up.
        if (bitDepth_ != 8 || !field_.setUp(fieldError)) {
            fail("unable to generate Galois Field tables");
        }
    }

    void chooseVolumes() {
        const auto m = static_cast<std::uint32_t>(targets_.size());
        // Gives the search the presence flags and the usable volume numbers. On success matrix_
        // has a row for each target, and the first m entries of volumeList_ are the volumes behind
        // its last m columns.
        switch (searchVolumeCombination(field_, presenceFlags_, volumeNumbers_, volumeList_, m,
                                        matrix_)) {
        case VolumeSearchResult::Found:
            break;
        case VolumeSearchResult::Singular:
            singular_ = true;
            // The long explanation is shown here, so the failure that follows carries an empty
            // reason and no second text is added. Planning skips the message and asks singular()
            // instead.
            if (!planOnly_) ui_.showMessage(kNoSolvableCombinationMessage, MessageIcon::Error);
            fail("");
        case VolumeSearchResult::Failed:
            fail("Unable to generate recovery matrix");
        }
    }

    // A damaged file that another process may be writing (a download that
    // is not finished, say) is never replaced: it is left out and named.
    bool mayReplace(const DataFile& file) {
        // An empty refusal means that the file may be replaced; any other text is the reason given
        // to the user.
        const std::string refusal = replacementRefusal(file.fullPath());
        if (refusal.empty()) return true;
        noteRefusal({file.name, refusal});
        return false;
    }

    // Called before the rebuild and again after publishing, so the text shown at the end gathers
    // the files left out at either point.
    void noteRefusal(const FileRefusal& refusal) {
        notReplaced_ += refusal.name + "\n" + refusal.reason + "\n\n";
        if (record_ != nullptr) record_->refused.push_back(refusal);
    }

    // Decides which targets are written and gives those consecutive output blocks. If the second
    // of three targets is refused, the first gets block 0 and the third block 1, and writtenCount_
    // is 2. The refused one keeps its matrix row, so the row numbers of the others don't shift.
    void prepareOutputs() {
        std::size_t next = 0;
        for (std::size_t t = 0; t < targets_.size(); ++t) {
            FileToRebuild& target = targets_[t];
            target.written = writeAll_ || t == selected_;
            if (!target.written) continue;
            const DataFile& file = dataFiles_[target.dataIndex];
            if (!mayReplace(file)) {
                target.written = false;
                continue;
            }
            target.output = next++;
            constexpr const char* kText = "Unable to open output file for write";
            // Checked before the name is joined to the directory, so a name with a path in it
            // can't lead the output elsewhere.
            if (!isSafeFileName(file.name)) {
                failOnFile(kText, file.fullPath(), "not a plain file name");
            }
            if (!target.file.create(file.directory, file.name)) {
                failOnFile(kText, file.fullPath(), std::strerror(errno));
            }
        }
        writtenCount_ = next;
        // With every wanted file refused there is nothing to compute, so the run ends before any
        // source is opened.
        if (writtenCount_ == 0) fail(kNotRebuiltHeading + notReplaced_);
    }

    // The columns of the recovery matrix, in order: the valid files, then
    // the chosen volumes' parity.
    void openSources() {
        // Every valid file keeps its entry, even an empty one, because the position in sources_ is
        // the matrix column.
        sources_ = std::vector<StripeSource>(validFiles_.size() + volumeOffsets_.size());
        for (std::size_t s = 0; s < validFiles_.size(); ++s) {
            const DataFile& file = dataFiles_[validFiles_[s]];
            sources_[s].length = file.fileSize;
            // An empty file is never opened. Its length of 0 makes it add nothing to any stripe.
            if (file.fileSize != 0 && !sources_[s].open(file.fullPath())) {
                failOnFile("Unable to open data file", file.fullPath(),
                           sources_[s].file.openFailure());
            }
            if (file.fileSize != 0) requireCheckedFile(sources_[s].file, file);
        }
        for (std::size_t k = 0; k < volumeOffsets_.size(); ++k) {
            StripeSource& source = sources_[validFiles_.size() + k];
            // Parity starts behind the volume's header and file list, so each volume is read from
            // its own offset while data files are read from their beginning.
            source.start = volumeOffsets_[k];
            source.length = largestSize_;
            constexpr const char* kText = "Unable to open parity file";
            if (source.start + source.length > 0xFFFFFFFFu) {
                failOnFile(kText, volumeList_[k].fullPath(), "its data lies beyond 4 GiB");
            }
            if (!source.open(volumeList_[k].fullPath())) {
                failOnFile(kText, source.path, source.file.openFailure());
            }
            requireCheckedFile(source.file, volumeList_[k]);
        }
    }

    // Every stripe rebuilds the same range of every written file: each
    // source's block is multiplied into the outputs by its column of the
    // recovery matrix, on the helper thread while this one reads the next
    // stripe, and the outputs are appended to the temporary files.
    void rebuild() {
        // Sized by the files really written, not by all targets, so unwritten rows cost no output
        // memory.
        StripeRing ring(sources_.size(), writtenCount_);
        if (!ring.allocated()) fail("Cannot allocate output buffer");
        ring.run(
            largestSize_,
            [this](const Stripe& stripe) {
                // Reported once a stripe, before its reads, with read and written bytes added up
                // to match the total set in run().
                progress_.report(kReadingText, bytesRead_ + bytesWritten_);
                readStripe(stripe);
            },
            [this](const Stripe& stripe) { computeOutputs(stripe); },
            [this](const Stripe& stripe) { writeStripe(stripe); });
        // The sources are let go before publish() starts to replace files.
        sources_.clear();
    }

    void readStripe(const Stripe& stripe) {
        for (std::size_t c = 0; c < sources_.size(); ++c) {
            std::size_t count = 0;
            // A source that ends before its recorded size would rebuild
            // wrong bytes.
            if (!sources_[c].read(stripe, stripe.source(c), count)) {
                // errno is taken straight after the failed read, while it still belongs to it.
                failOnFile("Unable to read", sources_[c].path, readFailureReason(errno));
            }
            bytesRead_ += count;
        }
    }

    // Computes, for each written target t, the sum over all columns c of matrix(t, c) times source
    // c, where adding is XOR. It works column by column, so a source block is passed over once for
    // all outputs. It runs beside the reading thread, and so touches only the stripe it is given
    // and members that no longer change during the rebuild.
    void computeOutputs(const Stripe& stripe) const {
        // The kernel adds to what is already in the outputs, so leftovers of an earlier stripe
        // would spoil the result. The output blocks lie one after another, each a stripe wide, and
        // one call clears them all.
        std::memset(stripe.output(0), 0, writtenCount_ * stripe.width);
        // Big enough for every output: there are at most as many targets as volumes, and volumes
        // and recoverable files together are held to the limit of the 8-bit field.
        std::uint8_t* outputs[256];
        std::uint8_t coefficients[256];
        for (std::size_t c = 0; c < sources_.size(); ++c) {
            const std::size_t sourceLength = stripe.lengthOf(sources_[c].length);
            std::size_t count = 0;
            for (std::size_t t = 0; t < targets_.size(); ++t) {
                if (!targets_[t].written) continue;
                // The row is the target's index and the column the source's, whereas the
                // destination is the target's output number. Mixing up the two numberings would
                // write one file's bytes into another.
                const auto coefficient = static_cast<std::uint8_t>(
                    matrix_.at(static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(c)));
                // A zero coefficient or an exhausted source changes nothing, so it is kept out of
                // the kernel's list.
                if (coefficient == 0 || sourceLength == 0) continue;
                outputs[count] = stripe.output(targets_[t].output);
                coefficients[count] = coefficient;
                ++count;
            }
            // Beyond its end a source adds nothing.
            if (count != 0) kernel_.mulAddMulti(outputs, coefficients, count, stripe.source(c), sourceLength);
        }
    }

    void writeStripe(const Stripe& stripe) {
        for (FileToRebuild& target : targets_) {
            if (!target.written) continue;
            // Cuts the block to the file's recorded size, since outputs are computed over the
            // largest size. With stripes of 65536 bytes, a file of 100000 bytes gets 65536 and
            // then 34464, and nothing from later stripes.
            const std::size_t length = stripe.lengthOf(dataFiles_[target.dataIndex].fileSize);
            if (length == 0) continue;
            if (!target.file.append(stripe.output(target.output), length)) {
                // Saved first, because showing the error may change errno before the text is made
                // from it.
                const int error = errno;
                showWriteError(ui_, error);
                failOnFile(kWriteText, target.file.targetPath(), std::strerror(error));
            }
            bytesWritten_ += length;
        }
    }

    // Only now, with every pass done, do the rebuilt files replace the
    // damaged ones: every one or none, a failure putting the damaged files
    // back as they were.
    void publish() {
        for (FileToRebuild& target : targets_) {
            if (!target.written) continue;
            // Every temporary file is completed before the first damaged file is touched, so a
            // late write error still leaves the set as it was.
            if (!target.file.finish()) {
                const int error = errno;
                showWriteError(ui_, error);
                failOnFile(kWriteText, target.file.targetPath(), std::strerror(error));
            }
        }
        std::vector<PublishTarget> outputs;
        // Runs in step with outputs: entry i of both, and of outcome.published below, speaks of
        // the same target.
        std::vector<FileToRebuild*> written;
        for (FileToRebuild& target : targets_) {
            if (!target.written) continue;
            outputs.push_back({&target.file, dataFiles_[target.dataIndex].name});
            written.push_back(&target);
        }
        const PublishOutcome outcome =
            publishTogether(outputs, record_ != nullptr && record_->keepDamaged);
        // Refusals and kept files are noted before the outcome is judged, so they reach the
        // message and the record even when publishing fails.
        for (const FileRefusal& refusal : outcome.refused) noteRefusal(refusal);
        if (record_ != nullptr) {
            record_->kept.insert(record_->kept.end(), outcome.kept.begin(), outcome.kept.end());
        }
        // The failing cases need no break, since fail and failOnFile throw and never return here.
        switch (outcome.failure) {
        case PublishFailure::None:
            break;
        case PublishFailure::NothingLeft:
            fail(kNotRebuiltHeading + notReplaced_);
        case PublishFailure::Keep:
            failOnFile("Unable to keep the damaged file", outcome.failedPath,
                       std::strerror(outcome.error));
        case PublishFailure::Commit:
        case PublishFailure::SyncDirectory:
            showWriteError(ui_, outcome.error);
            failOnFile(kWriteText, outcome.failedPath, std::strerror(outcome.error));
        }
        for (std::size_t i = 0; i < written.size(); ++i) {
            // A file refused at the last moment wasn't replaced, so it keeps the status it had.
            if (!outcome.published[i]) continue;
            DataFile& file = dataFiles_[written[i]->dataIndex];
            file.status = FileStatus::Unknown;
            file.statusText = statusLabel(FileStatus::Unknown);
        }
        // Leaving out some of the files is not a failure: the others are in place, and the user
        // gets a warning that names the rest.
        if (!notReplaced_.empty()) {
            ui_.showMessage(kNotRebuiltHeading + notReplaced_, MessageIcon::Warning);
        }
    }

    const std::vector<ParityFile>& parityFiles_;
    std::vector<DataFile>& dataFiles_;
    std::uint32_t bitDepth_;
    ProgressReport progress_;
    int singleIndex_;
    UserInterface& ui_;
    RepairRecord* record_;
    bool planOnly_ = false;
    bool singular_ = false;

    std::size_t recoverableCount_ = 0;
    std::uint32_t largestSize_ = 0;
    std::vector<std::uint8_t> presenceFlags_;
    std::vector<std::size_t> validFiles_;
    std::vector<FileToRebuild> targets_;
    bool writeAll_ = true;
    // An index into targets_, with meaning only while writeAll_ is false.
    std::size_t selected_ = 0;
    std::vector<ParityFile> volumeList_;
    std::vector<std::uint32_t> volumeNumbers_;
    std::vector<std::uint32_t> volumeOffsets_;
    GaloisField field_;
    Matrix matrix_;
    // The columns of the recovery matrix: valid files, then volumes.
    std::vector<StripeSource> sources_;
    std::size_t writtenCount_ = 0;
    std::string notReplaced_;  // the files left out, each with its reason
    const GfKernel& kernel_ = activeGfKernel();
    // The byte counts are 64 bits wide because sums outgrow the 32-bit file sizes: three files of
    // 2 GiB already make 6 GiB.
    std::uint64_t totalRead_ = 0;
    std::uint64_t totalWrite_ = 0;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t bytesWritten_ = 0;
};

// Planning shows nothing: its outcome is the result.
class NoMessages final : public UserInterface {
public:
    void showMessage(const std::string&, MessageIcon) override {}
    bool askYesNo(const std::string&, MessageIcon) override { return false; }
    void setProgressRange(int, int) override {}
    void setProgressPosition(int) override {}
    void setProgressText(const std::string&) override {}
    void setStopEnabled(bool) override {}
    void setPauseChecked(bool) override {}
    void dispatchEvents(int) override {}
    void sleepFor(std::chrono::milliseconds) override {}
};

} // namespace

bool restoreDataFiles(const std::vector<ParityFile>& parityFiles,
                      std::vector<DataFile>& dataFiles, std::uint32_t bitDepth,
                      ProgressCallback progress, void* progressContext, int singleIndex,
                      UserInterface& ui, RepairRecord* record) {
    return runEngine(kHeading, ui, [&] {
        // Lives inside the callback, so a failure destroys it and its staged files before
        // runEngine can handle the exception.
        Recovery recovery(parityFiles, dataFiles, bitDepth,
                          ProgressReport(progress, progressContext), singleIndex, ui, record);
        recovery.run();
    });
}

RecoveryOutlook assessRecovery(const std::vector<ParityFile>& parityFiles,
                               const std::vector<DataFile>& dataFiles, std::uint32_t bitDepth) {
    // The planning steps only read the records; the copy keeps the
    // engine's hands off the caller's.
    std::vector<DataFile> records = dataFiles;
    NoMessages silent;
    Recovery recovery(parityFiles, records, bitDepth, ProgressReport(nullptr, nullptr), -1, silent);
    recovery.planOnly();
    try {
        recovery.plan();
        return RecoveryOutlook::Ready;
    } catch (const EngineFailure& failure) {
        // Asked first, because a singular choice fails with an empty message that matches none of
        // the texts below.
        if (recovery.singular()) return RecoveryOutlook::Singular;
        if (failure.message == kUncheckedFiles) return RecoveryOutlook::Unchecked;
        if (failure.message == kNothingToRecover) return RecoveryOutlook::NothingToRecover;
        if (failure.message == kTooFewVolumes) return RecoveryOutlook::TooFewVolumes;
    } catch (const std::bad_alloc&) {
    }
    // Any other failure text ends here, and so does running out of memory while planning.
    return RecoveryOutlook::Impossible;
}

bool restoreDataFiles(ParitySet& set, ProgressCallback progress, void* progressContext,
                      int singleIndex, UserInterface& ui, RepairRecord* record) {
    return restoreDataFiles(set.parityFiles, set.dataFiles, set.bitDepth, progress,
                            progressContext, singleIndex, ui, record);
}

} // namespace vorlan
