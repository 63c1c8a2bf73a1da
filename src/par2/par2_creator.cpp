// SPDX-License-Identifier: MIT
#include "par2/par2_creator.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "app/file_system.h"
#include "io/block_file.h"
#include "hash/crc32.h"
#include "hash/md5_lane_streams.h"
#include "par2/create_plan.h"
#include "par2/packet.h"
#include "par2/packet_writer.h"
#include "par2/pass_stretch.h"
#include "par2/par2_format.h"
#include "gf/gf16_field.h"
#include "gf/gf16_kernel.h"
#include "io/staged_file.h"
#include "io/task_thread.h"

namespace vorlan {
namespace {

// Input pieces multiplied together in one pass over the recovery slices:
// each recovery stretch goes through memory once per batch, not once per
// piece. Holding them makes the stretch narrower (see passStretch).
constexpr std::size_t kBatchPieces = 64;
// Pieces in flight: one batch being multiplied while the next is read.
constexpr std::size_t kPiecesInFlight = 2 * kBatchPieces;
// Recovery slices from which two threads share the multiplication.
constexpr std::uint32_t kOutputsPerLane = 16;
// Files read side by side in the first pass, each hashed in its own MD5
// lane; a file's MD5 cannot be split, so files are what runs in parallel.
constexpr std::size_t kFilesAtOnce = kMd5Lanes;
// Pieces only hashed (past the first pass's stretch, or of files outside the
// recovery set) held until the MD5 lanes run: one per slice lane, in two
// sets, one read while the other's file MD5s are taken.
constexpr std::size_t kRoundPieces = kMd5Lanes;
constexpr std::size_t kSpareSets = 2;

struct Failure {
    std::string message;
};

std::string systemReason() { return std::strerror(errno != 0 ? errno : EIO); }

struct InputFile {
    const Par2CreateFile* source = nullptr;
    std::uint64_t length = 0;
    Md5Digest first16kMd5{};
    Md5Digest fileMd5{};
    Md5Digest fileId{};
    std::vector<SliceChecksum> slices;
    std::uint32_t firstInput = 0;  // the number of its first slice among the inputs
};

// A multiplying thread and the recovery slices [first, last) it computes;
// its other members are used by that thread only.
struct Lane {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::vector<std::uint8_t*> shifted;
    std::vector<const std::uint8_t*> sources;
    std::vector<std::uint16_t> coefficients;  // [source][recovery slice]
    TaskThread thread;
};

// An input file being read in the first pass, its MD5 in the file lane of
// the same number as its place among the open files.
struct OpenInput {
    InputFile* file = nullptr;
    BlockFile reader;
    std::size_t slice = 0;         // the slice being read
    std::uint64_t sliceRead = 0;   // bytes of it read
    std::size_t sliceLane = 0;     // its MD5 lane
    std::uint32_t crc = 0;         // of those bytes
    bool ending = false;           // read whole: its MD5 is taken at the next run of the lanes
};

// What the file hashing thread does to its lanes, in order.
struct FileHashStep {
    enum class Kind { Start, Add, Finish } kind;
    std::size_t lane;
    const std::uint8_t* bytes = nullptr;  // Add
    std::size_t size = 0;                 // Add
    Md5Digest* digest = nullptr;          // Finish
};

// A slice read whole (with its padding) whose MD5 is taken at the next run
// of the lanes.
struct ReadSlice {
    SliceChecksum* checksum;
    std::size_t lane;
    std::uint32_t crc;
};

// A piece of an input slice waiting in a batch: `count` bytes found at byte
// `at` of input slice `input`, in piece buffer `slot`.
struct BatchEntry {
    std::size_t slot;
    std::uint32_t input;
    std::uint64_t at;
    std::size_t count;
};

enum class EntryKind { Recovery, Critical, Creator };

// A packet's place in an output file.
struct Entry {
    EntryKind kind;
    std::uint32_t index;  // recovery slice or critical packet
    std::uint64_t offset;
};

struct OutputFile {
    std::string name;
    std::vector<Entry> entries;
};

std::uint64_t paddedTo4(std::uint64_t size) { return (size + 3) / 4 * 4; }

std::array<std::array<std::uint64_t, 2>, kPiecesInFlight> makeNoTickets() {
    std::array<std::array<std::uint64_t, 2>, kPiecesInFlight> tickets{};
    for (auto& slot : tickets) slot.fill(~std::uint64_t{0});
    return tickets;
}

class Creator {
public:
    Creator(const Par2CreateJob& job, Par2CreateResult& result) : job_(job), result_(result) {}

    void run() {
        checkJob();
        identifyFiles();
        layOut();
        openOutputs();
        computeRecovery();
        writePackets();
        publish();
    }

private:
    bool report(const std::string& text) {
        if (job_.progress == nullptr) return true;
        const double total = static_cast<double>(std::max<std::uint64_t>(workTotal_, 1));
        const float percent = static_cast<float>(100.0 * static_cast<double>(workDone_) / total);
        if (job_.progress(job_.progressContext, text, std::min(percent, 100.0f))) return true;
        result_.cancelled = true;
        throw Failure{"Creation was stopped"};
    }

    void checkJob() {
        if (job_.sliceSize == 0 || job_.sliceSize % 4 != 0) {
            throw Failure{"The block size must be a multiple of 4 above 0"};
        }
        if (job_.files.empty()) throw Failure{"There are no files to protect"};
        std::set<std::string> names;
        for (const Par2CreateFile& file : job_.files) {
            if (file.name.empty() || !names.insert(file.name).second) {
                throw Failure{"Two files would be stored as \"" + file.name + "\""};
            }
        }
        std::uint64_t recovery = 0;
        for (const std::uint32_t count : job_.recoveryFileSizes) recovery += count;
        if (recovery > par2_format::kMaxExponent + 1) {
            throw Failure{"At most 65535 recovery blocks can be created, not " + std::to_string(recovery)};
        }
        if (job_.firstExponent + recovery > par2_format::kMaxExponent + 1) {
            throw Failure{"The recovery block numbers would pass 65534: the first is " +
                          std::to_string(job_.firstExponent) + " and there are " + std::to_string(recovery)};
        }
        recoveryCount_ = static_cast<std::uint32_t>(recovery);
    }

    // The lengths and the hashes of the first 16 KiB, which give the file
    // IDs, the order of the files and the set ID.
    void identifyFiles() {
        std::uint64_t inputSlices = 0;
        std::vector<std::uint8_t> first(par2_format::kFirstBytesHashed);
        for (const Par2CreateFile& source : job_.files) {
            InputFile file;
            file.source = &source;
            BlockFile reader;
            if (!reader.open(source.path, false)) {
                throw Failure{"Cannot read " + source.path + ": " + reader.openFailure()};
            }
            file.length = reader.length();
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(file.length, first.size()));
            if (!reader.readExactly(first.data(), count, 0)) {
                throw Failure{"Cannot read " + source.path + ": " + systemReason()};
            }
            file.first16kMd5 = md5Of(first.data(), count);
            file.fileId = par2FileId(file.first16kMd5, file.length, source.name);
            const std::uint64_t slices = slicesOf(file.length, job_.sliceSize);
            if (source.recoverable) inputSlices += slices;
            if (inputSlices > par2_format::kMaxInputSlices) {
                throw Failure{"At most 32768 blocks can be protected: choose a larger block size"};
            }
            file.slices.resize(static_cast<std::size_t>(slices));
            (source.recoverable ? recoverable_ : others_).push_back(std::move(file));
        }
        const auto byId = [](const InputFile& a, const InputFile& b) { return fileIdLess(a.fileId, b.fileId); };
        std::sort(recoverable_.begin(), recoverable_.end(), byId);
        std::sort(others_.begin(), others_.end(), byId);
        std::vector<Md5Digest> recoveryIds;
        std::vector<Md5Digest> otherIds;
        std::uint32_t next = 0;
        for (InputFile& file : recoverable_) {
            recoveryIds.push_back(file.fileId);
            file.firstInput = next;
            next += static_cast<std::uint32_t>(file.slices.size());
        }
        for (const InputFile& file : others_) otherIds.push_back(file.fileId);
        inputSlices_ = next;
        mainBody_ = mainPacketBody(job_.sliceSize, recoveryIds, otherIds);
        setId_ = md5Of(mainBody_.data(), mainBody_.size());
        result_.setId = setId_;
        result_.inputSlices = inputSlices_;
        result_.recoverySlices = recoveryCount_;
    }

    // Every file in the order of the main packet: the recovery set, then
    // the others.
    std::vector<InputFile*> filesInOrder() {
        std::vector<InputFile*> files;
        for (InputFile& file : recoverable_) files.push_back(&file);
        for (InputFile& file : others_) files.push_back(&file);
        return files;
    }

    // The packets of every output file and their offsets. Critical packets
    // (main, file descriptions, slice checksums) are repeated in a recovery
    // file once more for every doubling of its recovery slices, spread
    // evenly after them.
    void layOut() {
        const std::vector<InputFile*> files = filesInOrder();
        criticalSizes_.push_back(par2_format::kHeaderSize + mainBody_.size());
        for (const InputFile* file : files) {
            criticalSizes_.push_back(par2_format::kHeaderSize + par2_format::kFileDescriptionFixedSize +
                                     paddedTo4(file->source->name.size()));
        }
        for (const InputFile* file : files) {
            criticalSizes_.push_back(par2_format::kHeaderSize + par2_format::kSliceChecksumFixedSize +
                                     par2_format::kSliceChecksumEntrySize * file->slices.size());
        }
        creatorSize_ = par2_format::kHeaderSize + paddedTo4(job_.creator.size());
        recoveryPacketSize_ = par2_format::kHeaderSize + par2_format::kRecoverySliceFixedSize + job_.sliceSize;

        OutputFile index;
        index.name = par2IndexName(job_.baseName);
        std::uint64_t offset = 0;
        for (std::uint32_t c = 0; c < criticalSizes_.size(); ++c) {
            index.entries.push_back({EntryKind::Critical, c, offset});
            offset += criticalSizes_[c];
        }
        index.entries.push_back({EntryKind::Creator, 0, offset});
        outputs_.push_back(std::move(index));

        const std::uint32_t largest = job_.recoveryFileSizes.empty()
                                          ? 0
                                          : *std::max_element(job_.recoveryFileSizes.begin(),
                                                              job_.recoveryFileSizes.end());
        const std::uint32_t exponentEnd = job_.firstExponent + recoveryCount_;
        const auto criticalCount = static_cast<std::uint64_t>(criticalSizes_.size());
        std::uint32_t slice = 0;
        recoveryPlace_.resize(recoveryCount_);
        for (const std::uint32_t count : job_.recoveryFileSizes) {
            OutputFile volume;
            volume.name = par2VolumeName(job_.baseName, job_.firstExponent + slice, count, exponentEnd, largest);
            std::uint64_t copies = 0;
            for (std::uint32_t c = count; c != 0; c >>= 1) ++copies;
            const std::uint64_t repeated = copies * criticalCount;
            offset = 0;
            std::uint64_t placed = 0;
            for (std::uint32_t i = 0; i < count; ++i, ++slice) {
                recoveryPlace_[slice] = {static_cast<std::uint32_t>(outputs_.size()), offset};
                volume.entries.push_back({EntryKind::Recovery, slice, offset});
                offset += recoveryPacketSize_;
                for (const std::uint64_t end = (i + 1) * repeated / count; placed < end; ++placed) {
                    const auto c = static_cast<std::uint32_t>(placed % criticalCount);
                    volume.entries.push_back({EntryKind::Critical, c, offset});
                    offset += criticalSizes_[c];
                }
            }
            volume.entries.push_back({EntryKind::Creator, 0, offset});
            outputs_.push_back(std::move(volume));
        }
    }

    void openOutputs() {
        std::set<std::pair<std::uint64_t, std::uint64_t>> inputs;  // device and inode
        for (const Par2CreateFile& file : job_.files) {
            if (const std::optional<FileIdentity> identity = fileIdentity(file.path)) {
                inputs.insert({identity->device, identity->inode});
            }
        }
        for (const OutputFile& output : outputs_) {
            const std::string path = joinPath(job_.outputDirectory, output.name);
            struct stat existing {};
            if (::lstat(path.c_str(), &existing) == 0) {
                const std::optional<FileIdentity> identity = fileIdentity(path);
                if (identity && inputs.count({identity->device, identity->inode}) != 0) {
                    throw Failure{"The PAR file " + path + " would replace one of the files it protects"};
                }
                throw Failure{path + " already exists"};
            }
        }
        staged_.resize(outputs_.size());
        for (std::size_t o = 0; o < outputs_.size(); ++o) {
            if (!staged_[o].create(job_.outputDirectory, outputs_[o].name)) {
                throw Failure{"Cannot create " + joinPath(job_.outputDirectory, outputs_[o].name) + ": " +
                              systemReason()};
            }
        }
    }

    // The recovery slices a stretch of each at a time. The first pass reads
    // every file whole and hashes it; later ones read only their stretch.
    void computeRecovery() {
        const std::uint64_t stretch =
            recoveryCount_ == 0 ? job_.sliceSize
                                : passStretch(job_.sliceSize, recoveryCount_, kPiecesInFlight + kSpareSets * kRoundPieces,
                                              job_.memoryBudget);
        const std::uint64_t passes = recoveryCount_ == 0 ? 1 : (job_.sliceSize + stretch - 1) / stretch;
        result_.passes = static_cast<std::uint32_t>(passes);
        std::uint64_t totalBytes = 0;
        for (const InputFile* file : filesInOrder()) totalBytes += file->length;
        std::uint64_t recoverableBytes = 0;
        for (const InputFile& file : recoverable_) recoverableBytes += file.length;
        workTotal_ = totalBytes + (passes - 1) * recoverableBytes * stretch / job_.sliceSize;

        const std::size_t width = static_cast<std::size_t>(stretch);
        recoveryBytes_.assign(static_cast<std::size_t>(recoveryCount_) * (recoveryCount_ != 0 ? width : 0), 0);
        // Each recovery packet's hash begins with the set ID, the type and
        // the exponent; the slice's stretches follow as they are computed.
        recoveryHashes_ = std::vector<Md5LaneStreams>((recoveryCount_ + kMd5Lanes - 1) / kMd5Lanes);
        recoveryPrefixes_.resize(recoveryCount_);
        for (std::uint32_t j = 0; j < recoveryCount_; ++j) {
            PacketBytes& prefix = recoveryPrefixes_[j];
            prefix.assign(setId_.begin(), setId_.end());
            prefix.insert(prefix.end(), par2_format::kRecoverySliceType.begin(), par2_format::kRecoverySliceType.end());
            for (int b = 0; b < 4; ++b) prefix.push_back(static_cast<std::uint8_t>((job_.firstExponent + j) >> (8 * b)));
            recoveryHashes_[j / kMd5Lanes].start(j % kMd5Lanes);
            recoveryHashes_[j / kMd5Lanes].add(j % kMd5Lanes, prefix.data(), prefix.size());
        }
        constants_ = par2InputConstants(inputSlices_);
        // A piece is as wide as the stretch, so that the pieces of a batch
        // meet the same stretch of the recovery slices and share kernel calls.
        pieceBytes_ = static_cast<std::size_t>(stretch);
        for (std::vector<std::uint8_t>& piece : pieces_) piece.assign(pieceBytes_ + 2, 0);  // room for the zero after an odd end
        for (auto& spares : hashedOnly_) {
            for (std::vector<std::uint8_t>& piece : spares) piece.assign(pieceBytes_, 0);
        }
        zeros_.assign(pieceBytes_, 0);
        for (std::size_t l = 0; l < kMd5Lanes; ++l) freeSliceLanes_.push_back(l);
        // The recovery slices are shared between two multiplying threads
        // when there are enough of them to keep both busy.
        const std::uint32_t laneCount = recoveryCount_ >= kOutputsPerLane ? 2 : 1;
        for (std::uint32_t l = 0; l < laneCount; ++l) {
            auto lane = std::make_unique<Lane>();
            lane->first = recoveryCount_ * l / laneCount;
            lane->last = recoveryCount_ * (l + 1) / laneCount;
            lane->shifted.resize(lane->last - lane->first);
            lane->sources.resize(kBatchPieces);
            lane->coefficients.resize(kBatchPieces * (lane->last - lane->first));
            // The reading thread hashes every byte (a file's MD5 on one core
            // at most): it must not wait for a core the multiplying takes.
            lane->thread.runBelowCaller();
            lanes_.push_back(std::move(lane));
        }

        for (std::uint64_t pass = 0; pass < passes; ++pass) {
            const std::uint64_t start = pass * stretch;
            const std::uint64_t end = std::min(start + stretch, job_.sliceSize);
            std::fill(recoveryBytes_.begin(), recoveryBytes_.end(), std::uint8_t{0});
            if (pass == 0) {
                hashAndMultiply(end);
            } else {
                for (InputFile& file : recoverable_) multiplyStretch(file, start, end);
            }
            submitBatch(start, end);
            for (const auto& lane : lanes_) lane->thread.drain();
            storeStretch(start, end);
        }
    }

    // The next piece buffer, once the multiplication and hashing that last
    // used it are done.
    std::uint8_t* nextPiece() {
        const std::size_t slot = nextPiece_++ % kPiecesInFlight;
        for (std::size_t l = 0; l < lanes_.size(); ++l) {
            if (pieceTickets_[slot][l] != kNoTicket) lanes_[l]->thread.waitFor(pieceTickets_[slot][l]);
        }
        current_ = slot;
        return pieces_[slot].data();
    }

    // Adds the current piece to the batch, which goes to the multiplying
    // threads once full: the reading thread reads and hashes the next batch
    // meanwhile. An odd count ends the file's data: the zero byte after it
    // completes the last word, whose product has a high byte too.
    void submitMultiply(std::uint32_t input, std::uint64_t at, std::size_t count, std::uint64_t start,
                        std::uint64_t end) {
        if (recoveryCount_ == 0) return;
        std::uint8_t* bytes = pieces_[current_].data();
        if (count % 2 != 0) bytes[count++] = 0;
        batch_.push_back({current_, input, at, count});
        if (batch_.size() == kBatchPieces) submitBatch(start, end);
    }

    void submitBatch(std::uint64_t start, std::uint64_t end) {
        if (batch_.empty()) return;
        // Pieces that meet the same part of the stretches side by side, so
        // that they share kernel calls.
        std::sort(batch_.begin(), batch_.end(), [](const BatchEntry& a, const BatchEntry& b) {
            return std::pair(a.at, a.count) < std::pair(b.at, b.count);
        });
        for (std::size_t l = 0; l < lanes_.size(); ++l) {
            Lane* lane = lanes_[l].get();
            const std::uint64_t ticket = lane->thread.submit([this, lane, batch = batch_, start, end] {
                multiplyBatch(*lane, batch, start, end);
            });
            for (const BatchEntry& entry : batch_) pieceTickets_[entry.slot][l] = ticket;
        }
        batch_.clear();
    }

    // Multiplies the batch's pieces into the part of the lane's recovery
    // stretches [`start`, `end`) they meet; pieces that meet the same part
    // (all but a file's short last slice, as a rule) go in one kernel call.
    void multiplyBatch(Lane& lane, const std::vector<BatchEntry>& batch, std::uint64_t start, std::uint64_t end) {
        const std::uint32_t outputs = lane.last - lane.first;
        const std::size_t width = recoveryBytes_.size() / recoveryCount_;
        for (std::size_t b = 0; b < batch.size();) {
            const std::uint64_t from = std::max(batch[b].at, start);
            const std::uint64_t to = std::min<std::uint64_t>(batch[b].at + batch[b].count, end);
            std::size_t sources = 0;
            for (; b < batch.size(); ++b) {
                const BatchEntry& entry = batch[b];
                if (std::max(entry.at, start) != from || std::min<std::uint64_t>(entry.at + entry.count, end) != to) break;
                lane.sources[sources] = pieces_[entry.slot].data() + (from - entry.at);
                for (std::uint32_t j = lane.first; j < lane.last; ++j) {
                    lane.coefficients[sources * outputs + (j - lane.first)] =
                        gf16Power(constants_[entry.input], job_.firstExponent + j);
                }
                ++sources;
            }
            if (from >= to) continue;
            for (std::uint32_t j = lane.first; j < lane.last; ++j) {
                lane.shifted[j - lane.first] = recoveryBytes_.data() + j * width + (from - start);
            }
            activeGf16Kernel().mulAddTile(lane.shifted.data(), outputs, lane.sources.data(), sources,
                                          lane.coefficients.data(), static_cast<std::size_t>(to - from));
        }
    }

    void openInput(BlockFile& reader, const InputFile& file) {
        if (!reader.open(file.source->path, false)) {
            throw Failure{"Cannot read " + file.source->path + ": " + reader.openFailure()};
        }
        if (reader.length() != file.length) {
            throw Failure{file.source->path + " changed while it was read"};
        }
    }

    // The first pass: every file read whole, kFilesAtOnce side by side a
    // piece at a time, each piece hashed (the file's MD5, the slice's MD5 and
    // CRC32) and, when it lies before `end` in a slice of the recovery set,
    // multiplied.
    void hashAndMultiply(std::uint64_t end) {
        const std::vector<InputFile*> files = filesInOrder();
        std::size_t nextFile = 0;
        for (;;) {
            std::vector<std::size_t> reading;  // places of the open files with bytes left
            bool anyOpen = false;  // an empty file has none, and is finished all the same
            for (std::size_t l = 0; l < kFilesAtOnce; ++l) {
                if (!open_[l] && nextFile < files.size()) openNext(l, *files[nextFile++]);
                if (open_[l] && !open_[l]->ending) reading.push_back(l);
                anyOpen = anyOpen || open_[l] != nullptr;
            }
            if (!anyOpen) break;
            // A round: pieces of the open files in turn, while a buffer is
            // sure to be free for the next one (piece buffers come back a
            // batch behind: fewer than a batch taken since the last run of
            // the lanes are not hashed yet).
            std::size_t turn = 0;
            const std::size_t firstPiece = nextPiece_;
            // This round's spare buffers were last hashed two rounds ago;
            // the file hashing thread has let go of them once that round's
            // task is done, and of the piece buffers then too (a round takes
            // fewer than a batch of them, and they come back two batches on).
            spareSet_ = (spareSet_ + 1) % kSpareSets;
            if (fileHashTickets_[spareSet_] != kNoTicket) fileHasher_.waitFor(fileHashTickets_[spareSet_]);
            spareUsed_ = 0;
            while (!reading.empty() && spareUsed_ < kRoundPieces && nextPiece_ - firstPiece < kBatchPieces) {
                turn %= reading.size();
                const std::size_t l = reading[turn];
                readPiece(*open_[l], l, end);
                if (open_[l]->ending) {
                    reading.erase(reading.begin() + static_cast<std::ptrdiff_t>(turn));
                } else {
                    ++turn;
                }
            }
            runHashLanes();
            submitFileHashes();
        }
        fileHasher_.drain();
    }

    // The file MD5s of a single file or two cannot share the lanes; they are
    // taken on a thread of their own so that this one goes on reading.
    void submitFileHashes() {
        if (fileSteps_.empty()) return;
        fileHashTickets_[spareSet_] = fileHasher_.submit([this, steps = std::move(fileSteps_)] {
            for (const FileHashStep& step : steps) {
                switch (step.kind) {
                case FileHashStep::Kind::Start: fileHashes_.start(step.lane); break;
                case FileHashStep::Kind::Add: fileHashes_.add(step.lane, step.bytes, step.size); break;
                case FileHashStep::Kind::Finish:
                    fileHashes_.flush();
                    *step.digest = fileHashes_.finish(step.lane);
                    break;
                }
            }
            fileHashes_.flush();
        });
        fileSteps_.clear();
    }

    void openNext(std::size_t place, InputFile& file) {
        open_[place] = std::make_unique<OpenInput>();
        open_[place]->file = &file;
        open_[place]->ending = file.slices.empty();
        openInput(open_[place]->reader, file);
        fileSteps_.push_back({FileHashStep::Kind::Start, place});
    }

    // Reads the next piece of the slice `input` is in: into a piece buffer
    // when it is multiplied, else into a spare buffer of this round.
    void readPiece(OpenInput& input, std::size_t place, std::uint64_t end) {
        InputFile& file = *input.file;
        const std::uint64_t sliceStart = input.slice * job_.sliceSize;
        const std::uint64_t data = std::min(job_.sliceSize, file.length - sliceStart);
        if (input.sliceRead == 0) {
            if (freeSliceLanes_.empty()) runHashLanes();
            input.sliceLane = freeSliceLanes_.back();
            freeSliceLanes_.pop_back();
            sliceHashes_.start(input.sliceLane);
            input.crc = 0;
        }
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(pieceBytes_, data - input.sliceRead));
        const bool multiplied = recoveryCount_ != 0 && file.source->recoverable && input.sliceRead < end;
        std::uint8_t* piece = multiplied ? nextPiece() : hashedOnly_[spareSet_][spareUsed_++].data();
        if (!input.reader.readExactly(piece, count, sliceStart + input.sliceRead)) {
            throw Failure{errno == 0 ? file.source->path + " changed while it was read"
                                     : "Cannot read " + file.source->path + ": " + systemReason()};
        }
        fileSteps_.push_back({FileHashStep::Kind::Add, place, piece, count});
        sliceHashes_.add(input.sliceLane, piece, count);
        input.crc = crc32Update(input.crc, piece, count);
        if (multiplied) {
            submitMultiply(file.firstInput + static_cast<std::uint32_t>(input.slice), input.sliceRead, count, 0, end);
        }
        input.sliceRead += count;
        workDone_ += count;
        report("Creating");
        if (input.sliceRead < data) return;
        // The checksums of a short last slice cover its zero padding.
        for (std::uint64_t left = job_.sliceSize - data; left != 0;) {
            const std::size_t pad = static_cast<std::size_t>(std::min<std::uint64_t>(zeros_.size(), left));
            sliceHashes_.add(input.sliceLane, zeros_.data(), pad);
            input.crc = crc32Update(input.crc, zeros_.data(), pad);
            left -= pad;
        }
        readSlices_.push_back({&file.slices[input.slice], input.sliceLane, input.crc});
        input.sliceRead = 0;
        input.ending = ++input.slice == file.slices.size();
    }

    // Hashes the slices' pieces read since the last run and takes the MD5s
    // of the slices read whole, then has the MD5s of the files read whole
    // taken: their lanes and places are free again.
    void runHashLanes() {
        sliceHashes_.flush();
        for (const ReadSlice& slice : readSlices_) {
            slice.checksum->md5 = sliceHashes_.finish(slice.lane);
            slice.checksum->crc32 = slice.crc;
            freeSliceLanes_.push_back(slice.lane);
        }
        readSlices_.clear();
        for (std::size_t l = 0; l < kFilesAtOnce; ++l) {
            if (!open_[l] || !open_[l]->ending) continue;
            fileSteps_.push_back({FileHashStep::Kind::Finish, l, nullptr, 0, &open_[l]->file->fileMd5});
            open_[l].reset();
        }
    }

    void multiplyStretch(const InputFile& file, std::uint64_t start, std::uint64_t end) {
        BlockFile reader;
        openInput(reader, file);
        for (std::size_t k = 0; k < file.slices.size(); ++k) {
            const std::uint64_t sliceStart = k * job_.sliceSize;
            const std::uint64_t data = std::min(job_.sliceSize, file.length - sliceStart);
            if (start >= data) continue;  // only padding here: adds nothing
            const std::uint32_t input = file.firstInput + static_cast<std::uint32_t>(k);
            for (std::uint64_t at = start; at < std::min(end, data);) {
                const std::size_t count =
                    static_cast<std::size_t>(std::min<std::uint64_t>(pieceBytes_, std::min(end, data) - at));
                std::uint8_t* piece = nextPiece();
                if (!reader.readExactly(piece, count, sliceStart + at)) {
                    throw Failure{errno == 0 ? file.source->path + " changed while it was read"
                                             : "Cannot read " + file.source->path + ": " + systemReason()};
                }
                submitMultiply(input, at, count, start, end);
                at += count;
                workDone_ += count;
                report("Creating");
            }
        }
    }

    // Writes the stretch of every recovery slice in its place and adds it
    // to the slice's packet hash (the stretches come in order), the hashes
    // of kMd5Lanes slices side by side.
    void storeStretch(std::uint64_t start, std::uint64_t end) {
        if (recoveryCount_ == 0) return;
        const std::size_t width = recoveryBytes_.size() / recoveryCount_;
        const std::size_t count = static_cast<std::size_t>(end - start);
        for (std::uint32_t j = 0; j < recoveryCount_; ++j) {
            const std::uint8_t* bytes = recoveryBytes_.data() + j * width;
            recoveryHashes_[j / kMd5Lanes].add(j % kMd5Lanes, bytes, count);
            const Place& place = recoveryPlace_[j];
            const std::uint64_t at = place.offset + par2_format::kHeaderSize + par2_format::kRecoverySliceFixedSize + start;
            write(place.output, at, bytes, count);
        }
        for (Md5LaneStreams& lanes : recoveryHashes_) lanes.flush();
    }

    void write(std::size_t output, std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
        if (!staged_[output].writeAt(offset, bytes, count)) {
            throw Failure{"Cannot write " + joinPath(job_.outputDirectory, outputs_[output].name) + ": " +
                          systemReason()};
        }
    }

    void writePackets() {
        std::vector<PacketBytes> critical;
        critical.push_back(buildPacket(setId_, par2_format::kMainType, mainBody_));
        const std::vector<InputFile*> files = filesInOrder();
        for (const InputFile* file : files) {
            critical.push_back(buildPacket(setId_, par2_format::kFileDescriptionType,
                                           fileDescriptionBody(file->fileId, file->fileMd5, file->first16kMd5,
                                                               file->length, file->source->name)));
        }
        for (const InputFile* file : files) {
            critical.push_back(buildPacket(setId_, par2_format::kSliceChecksumType,
                                           sliceChecksumBody(file->fileId, file->slices)));
        }
        const PacketBytes creator = buildPacket(setId_, par2_format::kCreatorType, creatorBody(job_.creator));
        for (std::size_t o = 0; o < outputs_.size(); ++o) {
            for (const Entry& entry : outputs_[o].entries) {
                switch (entry.kind) {
                case EntryKind::Critical:
                    write(o, entry.offset, critical[entry.index].data(), critical[entry.index].size());
                    break;
                case EntryKind::Creator:
                    write(o, entry.offset, creator.data(), creator.size());
                    break;
                case EntryKind::Recovery: {
                    const std::uint32_t exponent = job_.firstExponent + entry.index;
                    PacketBytes header = packetHeader(setId_, par2_format::kRecoverySliceType,
                                                      par2_format::kRecoverySliceFixedSize + job_.sliceSize,
                                                      recoveryHashes_[entry.index / kMd5Lanes].finish(entry.index % kMd5Lanes));
                    for (int b = 0; b < 4; ++b) header.push_back(static_cast<std::uint8_t>(exponent >> (8 * b)));
                    write(o, entry.offset, header.data(), header.size());
                    break;
                }
                }
            }
        }
    }

    void publish() {
        report("Creating");
        for (std::size_t o = 0; o < staged_.size(); ++o) {
            if (!staged_[o].finish()) {
                throw Failure{"Cannot write " + joinPath(job_.outputDirectory, outputs_[o].name) + ": " +
                              systemReason()};
            }
        }
        if (!commitTogether(staged_)) {
            throw Failure{"Cannot put the PAR files in place in " + job_.outputDirectory + ": " + systemReason()};
        }
        syncDirectory(job_.outputDirectory);
        for (const OutputFile& output : outputs_) result_.written.push_back(joinPath(job_.outputDirectory, output.name));
        staged_.clear();
    }

    struct Place {
        std::uint32_t output = 0;
        std::uint64_t offset = 0;  // of the recovery packet
    };

    const Par2CreateJob& job_;
    Par2CreateResult& result_;
    std::uint32_t recoveryCount_ = 0;
    std::uint32_t inputSlices_ = 0;
    std::vector<InputFile> recoverable_;
    std::vector<InputFile> others_;
    PacketBytes mainBody_;
    Md5Digest setId_{};
    std::vector<std::uint64_t> criticalSizes_;
    std::uint64_t creatorSize_ = 0;
    std::uint64_t recoveryPacketSize_ = 0;
    std::vector<OutputFile> outputs_;
    std::vector<Place> recoveryPlace_;
    std::vector<StagedFile> staged_;
    std::vector<std::uint8_t> recoveryBytes_;
    std::vector<Md5LaneStreams> recoveryHashes_;  // of the recovery packets, kMd5Lanes to a set
    std::vector<PacketBytes> recoveryPrefixes_;
    std::vector<std::uint16_t> constants_;
    std::size_t pieceBytes_ = 0;
    std::vector<std::uint8_t> pieces_[kPiecesInFlight];
    static constexpr std::uint64_t kNoTicket = ~std::uint64_t{0};
    std::array<std::array<std::uint64_t, 2>, kPiecesInFlight> pieceTickets_ = makeNoTickets();
    std::vector<BatchEntry> batch_;
    std::vector<std::uint8_t> hashedOnly_[kSpareSets][kRoundPieces];  // pieces only hashed
    std::size_t spareSet_ = 0;   // this round's
    std::size_t spareUsed_ = 0;  // of it
    std::unique_ptr<OpenInput> open_[kFilesAtOnce];
    Md5LaneStreams fileHashes_;  // the file hashing thread's only
    std::vector<FileHashStep> fileSteps_;  // this round's, for that thread
    std::uint64_t fileHashTickets_[kSpareSets] = {kNoTicket, kNoTicket};
    Md5LaneStreams sliceHashes_;
    std::vector<std::size_t> freeSliceLanes_;
    std::vector<ReadSlice> readSlices_;
    std::size_t nextPiece_ = 0;
    std::size_t current_ = 0;
    std::vector<std::uint8_t> zeros_;
    std::uint64_t workTotal_ = 0;
    std::uint64_t workDone_ = 0;
    // Last, so that their threads stop before the buffers their tasks use go.
    TaskThread fileHasher_;
    std::vector<std::unique_ptr<Lane>> lanes_;
};

} // namespace

bool createPar2Set(const Par2CreateJob& job, Par2CreateResult& result, std::string& error) {
    result = Par2CreateResult{};
    try {
        Creator(job, result).run();
        return true;
    } catch (const Failure& failure) {
        error = failure.message;
    } catch (const std::bad_alloc&) {
        error = "Out of memory";
    }
    result.written.clear();
    return false;
}

} // namespace vorlan
