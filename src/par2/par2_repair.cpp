// SPDX-License-Identifier: MIT
#include "par2/par2_repair.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>

#include "app/display_text.h"
#include "app/file_system.h"
#include "io/block_file.h"
#include "hash/file_hash_pool.h"
#include "par2/member_path.h"
#include "par2/solve_plan.h"
#include "gf/gf16_field.h"
#include "gf/gf16_kernel.h"
#include "gf/gf16_matrix.h"
#include "io/publish.h"
#include "io/staged_file.h"
#include "io/task_thread.h"
#include "io/write_activity.h"

namespace vorlan {
namespace {

constexpr std::size_t kCopyPiece = std::size_t{1} << 20;
constexpr std::size_t kMaxOpenSources = 64;

// Source files opened once each and kept open while they are read, up to a
// bound on descriptors. A file another program is writing is read too: a
// rebuilt file is published only once it hashes right.
class SourceFiles {
public:
    // Reads `size` bytes at `offset` of `path`. False when it cannot.
    bool read(const std::string& path, std::uint64_t offset, std::uint8_t* into, std::size_t size) {
        auto it = open_.find(path);
        if (it == open_.end()) {
            if (open_.size() >= kMaxOpenSources) open_.clear();
            auto file = std::make_unique<BlockFile>();
            if (!file->open(path, false, WhileWritten::Read)) {
                // Out of descriptors (a low limit): those kept open go first.
                if ((errno != EMFILE && errno != ENFILE) || open_.empty()) return false;
                open_.clear();
                if (!file->open(path, false, WhileWritten::Read)) return false;
            }
            it = open_.emplace(path, std::move(file)).first;
        }
        return it->second->readExactly(into, size, offset);
    }
    // Gives back every descriptor, for the steps after the reads.
    void close() { open_.clear(); }

private:
    std::map<std::string, std::unique_ptr<BlockFile>> open_;
};

// Sources read a batch at a time and multiplied into every output in one
// pass (mulAddTile), the outputs shared between this thread and a helper:
// each output stretch goes through memory once per batch, not once per
// source. The stretch narrows (more passes, each reading only its stretch
// of every source) to pay for the batch.
constexpr std::size_t kBatchSources = kRebuildBatchSources;
constexpr std::size_t kSourcesPerCall = 64;

class SourceBatch {
public:
    SourceBatch(std::size_t stretch, std::size_t outputCount)
        : bytes_(kBatchSources * stretch), stretch_(stretch), outputCount_(outputCount),
          coefficients_(kBatchSources * outputCount) {}

    bool full() const { return count_ == kBatchSources; }
    // Room for the next source, whose coefficient for output k is column[k].
    std::uint8_t* next(const std::uint16_t* column) {
        std::uint8_t* bytes = bytes_.data() + count_ * stretch_;
        sources_[count_] = bytes;
        columns_[count_] = column;
        ++count_;
        return bytes;
    }
    // A source already in memory, `length` bytes (at least) from `bytes`.
    void add(const std::uint8_t* bytes, const std::uint16_t* column) {
        sources_[count_] = bytes;
        columns_[count_] = column;
        ++count_;
    }
    std::size_t size() const { return count_; }
    // Adds the products of the batch's first `length` bytes and empties it.
    void multiplyInto(std::uint8_t* const* outputs, std::size_t length) {
        if (count_ == 0) return;
        const std::size_t half = outputCount_ / 2;
        const std::uint64_t ticket =
            half == 0 ? 0 : helper_.submit([this, outputs, half, length] { multiplyPart(outputs, 0, half, length); });
        multiplyPart(outputs, half, outputCount_, length);
        if (half != 0) helper_.waitFor(ticket);
        count_ = 0;
    }

private:
    void multiplyPart(std::uint8_t* const* outputs, std::size_t first, std::size_t last, std::size_t length) {
        const std::size_t width = last - first;
        std::uint16_t* coefficients = coefficients_.data() + first * kBatchSources;
        for (std::size_t j = 0; j < count_; ++j) {
            std::copy(columns_[j] + first, columns_[j] + last, coefficients + j * width);
        }
        // The kernel's tables for a call grow with sources x outputs: a few
        // tens of sources per call keep them to megabytes.
        for (std::size_t j = 0; j < count_; j += kSourcesPerCall) {
            activeGf16Kernel().mulAddTile(outputs + first, width, sources_ + j, std::min(kSourcesPerCall, count_ - j),
                                          coefficients + j * width, length);
        }
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t stretch_;
    std::size_t outputCount_;
    std::vector<std::uint16_t> coefficients_;  // each part's own stretch: [source][output]
    const std::uint8_t* sources_[kBatchSources] = {};
    const std::uint16_t* columns_[kBatchSources] = {};
    std::size_t count_ = 0;
    TaskThread helper_;  // last: stops before the buffers its task uses go
};

struct InputSlice {
    std::uint32_t member;
    std::uint32_t slice;
};

std::uint64_t dataLength(const Par2Set& set, const InputSlice& input) {
    const std::uint64_t start = std::uint64_t{input.slice} * set.sliceSize;
    return std::min(set.sliceSize, set.members[input.member].size - start);
}

bool reportProgress(const Par2RepairOptions& options, float percent) {
    return options.progress == nullptr ||
           options.progress(options.progressContext, "Recovering data files...", percent);
}

} // namespace

bool repairPar2Set(Par2Set& set, Par2Check& check, std::string& error,
                   const Par2RepairOptions& options, Par2RepairResult* result) {
    Par2RepairResult ignored;
    Par2RepairResult& done = result != nullptr ? *result : ignored;
    done = Par2RepairResult{};
    const std::size_t memoryBudget = options.memoryBudget;
    if (!check.placed(set)) {
        error = "Cannot repair: the set was not checked since it was loaded";
        return false;
    }
    // The members to rebuild and the inputs found nowhere.
    std::vector<std::uint32_t> targets;
    std::vector<std::uint32_t> missing;          // input numbers
    std::vector<InputSlice> missingSlices;       // the same, by member and slice
    for (std::uint32_t m = 0; m < set.members.size(); ++m) {
        const Par2Member& member = set.members[m];
        if (!member.recoverable || member.status == FileStatus::Valid) continue;
        const bool wanted = !options.onlyMember || *options.onlyMember == m;
        if (member.status == FileStatus::Unknown) {
            error = "Cannot repair " + displayName(member.name) + ": " + member.statusText;
            return false;
        }
        // A file that could not be read (held open for writing, say) is not
        // replaced, nor is a member left out by `onlyMember`. Their missing
        // blocks are solved for all the same: the system needs every unknown.
        const std::string refusal =
            member.status != FileStatus::Error ? replacementRefusal(set.memberPath(member))
            : member.held                     ? writeActivityRefusal(WriteActivity::Writing)
                                              : member.statusText;
        if (wanted && refusal.empty()) {
            targets.push_back(m);
        } else if (wanted) {
            done.refused.push_back({member.name, refusal});
        }
        for (std::uint32_t k = 0; k < member.blockCount(); ++k) {
            if (check.located[m][k].found()) continue;
            missing.push_back(member.firstInputSlice + k);
            missingSlices.push_back({m, k});
        }
    }
    if (targets.empty()) {
        if (done.refused.empty()) return true;
        error = notRebuiltText(done.refused);
        return false;
    }
    if (missing.size() > set.recoverySlices.size()) {
        error = "Not enough recovery blocks: " + std::to_string(missing.size() - set.recoverySlices.size()) +
                " more needed";
        return false;
    }
    Par2Solution solution;
    // Bytes of a missing slice past its file's end are never written: the
    // passes cover only the longest real data among them, whatever slice
    // size the set declares.
    std::uint64_t span = 0;
    for (const InputSlice& slice : missingSlices) span = std::max(span, dataLength(set, slice));
    span = std::min(set.sliceSize, (span + 3) / 4 * 4);  // whole field words, as the kernels take them
    const Par2SolvePlan plan = planPar2Solve(missing.size(), span, memoryBudget);
    if (!plan.refusal.empty()) {
        error = plan.refusal;
        return false;
    }
    SetJournal* journal = options.journal;
    if (!missing.empty()) {
        if (journal != nullptr) journal->solveStarting(missing.size());
        std::vector<std::uint32_t> exponents;
        for (const Par2RecoverySlice& recovery : set.recoverySlices) exponents.push_back(recovery.exponent);
        const Par2SolveProgress solveProgress = [&options](double share) {
            return options.progress == nullptr ||
                   options.progress(options.progressContext, "Solving for the missing blocks...",
                                    static_cast<float>(100.0 * share));
        };
        switch (solvePar2System(set.inputSliceCount, missing, exponents, solution, solveProgress,
                                par2SolveWorkLimit(missing.size()))) {
        case Par2SolveResult::Solved:
            if (journal != nullptr) journal->solveEnded();
            break;
        case Par2SolveResult::Cancelled:
            done.cancelled = true;
            error = "Operation cancelled";
            return false;
        case Par2SolveResult::Singular:
        case Par2SolveResult::Invalid:
            error = "The recovery blocks present cannot rebuild the missing blocks";
            return false;
        }
    }

    if (journal != nullptr) journal->rebuildStarting();
    // Temporaries holding every intact slice, zeros where slices are rebuilt.
    SourceFiles sources;
    std::vector<StagedFile> staged(targets.size());
    std::map<std::uint32_t, std::size_t> stagedOf;
    std::vector<std::uint8_t> piece(kCopyPiece);
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const Par2Member& member = set.members[targets[t]];
        std::string reason;
        if (!createMemberDirectories(set.memberRoot(), member.name, reason)) {
            error = "Cannot repair " + displayName(member.name) + ": " + reason;
            return false;
        }
        const std::string relative = directoryOf(member.name);
        const std::string directory = relative.empty() ? set.memberRoot() : joinPath(set.memberRoot(), relative);
        if (!staged[t].create(directory, fileNameOf(member.name))) {
            error = "Cannot create a temporary for " + displayName(member.name) + " in " + displayName(directory) +
                    ": " + std::strerror(errno);
            return false;
        }
        stagedOf[targets[t]] = t;
        if (!reportProgress(options, 50.0f * static_cast<float>(t) / static_cast<float>(targets.size()))) {
            done.cancelled = true;
            error = "Operation cancelled";
            return false;
        }
        for (std::uint32_t k = 0; k < member.blockCount(); ++k) {
            // Every slice asks whether to go on: a Stop (or a signal in the
            // terminal) is heard within a slice, not a whole file.
            if (!reportProgress(options, 50.0f * static_cast<float>(t) / static_cast<float>(targets.size()))) {
                done.cancelled = true;
                error = "Operation cancelled";
                return false;
            }
            const InputSlice input{targets[t], k};
            const SliceLocation& location = check.located[targets[t]][k];
            std::uint64_t left = dataLength(set, input);
            std::uint64_t offset = location.offset;
            while (left != 0) {
                const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
                if (location.found()) {
                    if (!sources.read(check.sources[location.source], offset, piece.data(), count)) {
                        error = "Cannot read " + displayName(check.sources[location.source]) + ": " + std::strerror(errno);
                        return false;
                    }
                } else {
                    std::fill(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(count), std::uint8_t{0});
                }
                if (!staged[t].append(piece.data(), count)) {
                    error = "Cannot write " + displayName(member.name) + ": " + std::strerror(errno);
                    return false;
                }
                offset += count;
                left -= count;
            }
        }
        // Closed until the solved slices are written: a descriptor per
        // rebuilt file would cap how many files one repair can rebuild.
        if (!staged[t].close()) {
            error = "Cannot write " + displayName(member.name) + ": " + std::strerror(errno);
            return false;
        }
    }

    // The missing slices, a stretch of every slice at a time, in two steps:
    // each chosen recovery stretch plus every present input's stretch times
    // its coefficient gives a syndrome, and the solution turns the m
    // syndromes into the m missing stretches. The coefficients of the
    // present inputs (n x m of them) are worked out as the inputs stream by.
    if (!missing.empty()) {
        const std::size_t m = missing.size();
        std::vector<InputSlice> inputs(set.inputSliceCount);
        for (std::uint32_t member = 0; member < set.members.size(); ++member) {
            if (!set.members[member].recoverable) continue;
            for (std::uint32_t k = 0; k < set.members[member].blockCount(); ++k) {
                inputs[set.members[member].firstInputSlice + k] = {member, k};
            }
        }
        const std::set<std::uint32_t> missingSet(missing.begin(), missing.end());
        const std::vector<std::uint16_t> constants = par2InputConstants(set.inputSliceCount);
        std::vector<std::uint32_t> exponents(m);
        for (std::size_t j = 0; j < m; ++j) exponents[j] = set.recoverySlices[solution.chosen[j]].exponent;
        const auto stretch = static_cast<std::size_t>(plan.stretch);
        // Buffers in whole vectors, zero past the data: the kernels' short
        // last vector costs more than the padding.
        const std::size_t room = (stretch + 63) / 64 * 64;
        std::vector<std::uint8_t> syndromeBytes(room * m);
        std::vector<std::uint8_t> outputBytes(room * m);
        std::vector<std::uint8_t*> syndromes(m);
        std::vector<std::uint8_t*> outputs(m);
        for (std::size_t k = 0; k < m; ++k) {
            syndromes[k] = syndromeBytes.data() + k * room;
            outputs[k] = outputBytes.data() + k * room;
        }
        std::vector<std::uint16_t> columns(kBatchSources * m);  // of the inputs in the batch
        SourceBatch batch(room, m);

        for (std::uint64_t at = 0; at < span; at += stretch) {
            if (!reportProgress(options, 50.0f + 50.0f * static_cast<float>(at) / static_cast<float>(span))) {
                done.cancelled = true;
                error = "Operation cancelled";
                return false;
            }
            const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(stretch, span - at));
            const std::size_t padded = (length + 63) / 64 * 64;
            const float passShare = 50.0f * static_cast<float>(length) / static_cast<float>(span);
            const float passStart = 50.0f + 50.0f * static_cast<float>(at) / static_cast<float>(span);
            for (std::size_t j = 0; j < m; ++j) {
                const Par2RecoverySlice& recovery = set.recoverySlices[solution.chosen[j]];
                const std::string path = set.recoveryFilePath(set.recoveryFiles[recovery.file]);
                if (!sources.read(path, recovery.dataOffset + at, syndromes[j], length)) {
                    error = "Cannot read " + displayName(path) + ": " + std::strerror(errno);
                    return false;
                }
                std::fill(syndromes[j] + length, syndromes[j] + padded, std::uint8_t{0});
            }
            for (std::uint32_t i = 0; i < set.inputSliceCount; ++i) {
                if (missingSet.count(i) != 0) continue;
                if (!reportProgress(options, passStart + passShare * static_cast<float>(i) /
                                                             static_cast<float>(set.inputSliceCount))) {
                    done.cancelled = true;
                    error = "Operation cancelled";
                    return false;
                }
                const InputSlice& input = inputs[i];
                const std::uint64_t data = dataLength(set, input);
                if (at >= data) continue;  // only padding here: adds nothing
                const std::size_t real = static_cast<std::size_t>(std::min<std::uint64_t>(length, data - at));
                const SliceLocation& location = check.located[input.member][input.slice];
                std::uint16_t* column = columns.data() + batch.size() * m;
                for (std::size_t j = 0; j < m; ++j) column[j] = par2EncodingCoefficient(constants[i], exponents[j]);
                std::uint8_t* in = batch.next(column);
                if (!sources.read(check.sources[location.source], location.offset + at, in, real)) {
                    error = "Cannot read " + displayName(check.sources[location.source]) + ": " + std::strerror(errno);
                    return false;
                }
                std::fill(in + real, in + padded, std::uint8_t{0});
                if (batch.full()) batch.multiplyInto(syndromes.data(), padded);
            }
            batch.multiplyInto(syndromes.data(), padded);
            std::fill(outputBytes.begin(), outputBytes.end(), std::uint8_t{0});
            for (std::size_t j = 0; j < m; ++j) {
                batch.add(syndromes[j], solution.column(j));
                if (batch.full()) batch.multiplyInto(outputs.data(), padded);
            }
            batch.multiplyInto(outputs.data(), padded);
            for (std::size_t k = 0; k < m; ++k) {
                const InputSlice& slice = missingSlices[k];
                const std::uint64_t data = dataLength(set, slice);
                if (at >= data || stagedOf.count(slice.member) == 0) continue;
                const std::size_t real = static_cast<std::size_t>(std::min<std::uint64_t>(length, data - at));
                const std::uint64_t offset = std::uint64_t{slice.slice} * set.sliceSize + at;
                if (!staged[stagedOf[slice.member]].writeAt(offset, outputs[k], real)) {
                    error = "Cannot write " + displayName(set.members[slice.member].name) + ": " + std::strerror(errno);
                    return false;
                }
            }
        }
    }

    sources.close();
    // Nothing is published unless every rebuilt file hashes right.
    std::vector<std::string> rebuiltPaths;
    for (std::size_t t = 0; t < targets.size(); ++t) {
        if (!staged[t].finish()) {
            error = "Cannot write " + displayName(set.members[targets[t]].name) + ": " + std::strerror(errno);
            return false;
        }
        rebuiltPaths.push_back(staged[t].temporaryPath());
    }
    // Taken before the hashing: a rebuilt file still this very file once in
    // place is known intact without another read.
    std::vector<std::optional<FileIdentity>> hashedAs;
    for (const std::string& path : rebuiltPaths) hashedAs.push_back(fileIdentity(path));
    FileHashPool rebuiltHashes(std::move(rebuiltPaths), fileHashWorkerCount());
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const Par2Member& member = set.members[targets[t]];
        const std::uint8_t nothing = 0;
        Md5Digest digest = md5Of(&nothing, 0);  // an empty member
        if (member.size != 0) {
            // Progress is told while a large file is read back, so that the
            // window keeps answering.
            const FileHashPool::Result* waited =
                rebuiltHashes.waitReporting(t, [&] { return reportProgress(options, 100.0f); });
            if (waited == nullptr) {
                done.cancelled = true;
                error = "Operation cancelled";
                return false;
            }
            const FileHashPool::Result& rebuilt = *waited;
            if (!rebuilt.hashed) {
                error = "Cannot read back the rebuilt " + displayName(member.name);
                return false;
            }
            digest = rebuilt.digest;
        }
        if (digest != member.fileMd5) {
            error = "The rebuilt " + displayName(member.name) + " does not match its checksum";
            return false;
        }
    }
    // A target that may no longer be replaced is left out and named; the
    // others are published all together or not at all.
    std::vector<PublishTarget> outputs;
    for (std::size_t t = 0; t < targets.size(); ++t) outputs.push_back({&staged[t], set.members[targets[t]].name});
    const PublishOutcome outcome = publishTogether(outputs, options.keepDamaged);
    done.refused.insert(done.refused.end(), outcome.refused.begin(), outcome.refused.end());
    done.kept = outcome.kept;
    switch (outcome.failure) {
    case PublishFailure::None:
        break;
    case PublishFailure::NothingLeft:
        error = notRebuiltText(done.refused);
        return false;
    case PublishFailure::Keep:
        error = "Unable to keep the damaged file\n" + displayName(outcome.failedPath) + ": " +
                std::strerror(outcome.error);
        return false;
    case PublishFailure::Commit:
    case PublishFailure::SyncDirectory:
        error = "Cannot put the rebuilt files in place\n" + displayName(outcome.failedPath) + ": " +
                std::strerror(outcome.error);
        return false;
    }
    if (journal != nullptr) {
        std::uint64_t written = 0;
        for (std::size_t t = 0; t < targets.size(); ++t) {
            if (outcome.published[t]) written += set.members[targets[t]].size;
        }
        journal->rebuiltWritten(written);
        // Each was read back whole and matched its MD5 before it was put in place.
        for (std::size_t t = 0; t < targets.size(); ++t) {
            if (outcome.published[t]) journal->rebuiltVerified(set.members[targets[t]].name, true);
        }
    }
    // Putting a file in place changes only its ctime; any other change since
    // it was hashed (or a failed look) leaves it to the check below.
    const auto sameFile = [](const FileIdentity& a, const FileIdentity& b) {
        return a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
    };
    for (std::size_t t = 0; t < targets.size(); ++t) {
        if (!outcome.published[t]) continue;
        Par2Member& member = set.members[targets[t]];
        const std::optional<FileIdentity> inPlace = fileIdentity(staged[t].targetPath());
        if (!inPlace || !hashedAs[t] || !sameFile(*inPlace, *hashedAs[t])) continue;
        member.status = FileStatus::Valid;
        member.statusText = "Valid";
        member.foundAs.clear();
        member.checkedAs = inPlace;
        member.checkedAt = static_cast<std::int64_t>(std::time(nullptr));
    }
    staged.clear();
    // Only files not known intact are read again: a member found Valid, or
    // rebuilt, and still the very same file is not.
    Par2CheckOptions recheck;
    recheck.keepUnchangedValid = true;
    check.run(set, recheck);
    return true;
}

} // namespace vorlan
