// SPDX-License-Identifier: MIT
#include "par2/par2_create.h"

#include <stdexcept>

#include "app/display_text.h"
#include "app/file_system.h"
#include "app/product.h"
#include "app/repair_memory.h"
#include "hash/md5_hasher.h"
#include "par2/member_path.h"
#include "par2/par2_creator.h"
#include "set/rename_plan.h"

namespace vorlan {
namespace {

// Turns a create request into a PAR 2.0 set on disk and a summary of it for the report. The
// request's files are gathered into a job, the shape rules settle the slice size and the recovery
// file sizes, the journal is told the plan, and createPar2Set then does the writing. A request
// refused before that point throws, while a failure or cancel during the writing is shown through
// the host and returns false. The lists of files, lengths and recoverable flags are filled
// together and share one index, which the plan and the summary rely on.
constexpr const char* kHeading = "Unable to generate parity archive: \n\n";

std::runtime_error refusal(const std::string& text) { return std::runtime_error(kHeading + text); }

// The new set as the report shows it, from what was written: reading its
// PAR files back would cost as long as loading it.
void describeCreatedSet(const CreateRequest& request, const Par2CreateJob& job,
                        const std::vector<std::uint64_t>& lengths, const Par2Shape& shape,
                        const Par2CreateResult& result, CreatedSet& created) {
    constexpr const char* kJustCreated = "Just created";
    SetSummary& summary = created.summary;
    summary.directory = request.outputDirectory;
    summary.baseName = request.baseFileName;
    summary.creator = job.creator;
    summary.setId = digestToHex(result.setId);
    summary.blockSize = job.sliceSize;
    summary.needUnit = NeedUnit::Blocks;
    // Nothing is damaged in a set just written, so every recovery slice present is also spare.
    summary.recoveryPresent = result.recoverySlices;
    summary.recoverySpare = result.recoverySlices;
    for (std::size_t i = 0; i < job.files.size(); ++i) {
        const Par2CreateFile& file = job.files[i];
        MemberRecord record;
        record.name = file.name;
        record.size = lengths[i];
        record.recoverable = file.recoverable;
        record.status = FileStatus::Valid;
        record.statusText = kJustCreated;
        // A short last slice counts as a whole block: 10 bytes at a slice size of 4 make 3 blocks.
        const auto blocks = static_cast<std::uint32_t>(slicesOf(record.size, job.sliceSize));
        record.blocks = BlockCount{blocks, blocks};
        created.members.push_back(std::move(record));
    }
    for (std::size_t i = 0; i < result.written.size(); ++i) {
        RecoveryFileRecord record;
        // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept
        // as the name.
        const std::size_t slash = result.written[i].rfind('/');
        record.name = result.written[i].substr(slash + 1);
        record.status = FileStatus::Valid;
        record.statusText = kJustCreated;
        // The index file first, then one file per entry of the layout.
        record.recoveryBlocks = i == 0 || i > shape.recoveryFileSizes.size()
                                    ? 0u
                                    : shape.recoveryFileSizes[i - 1];
        created.recoveryFiles.push_back(std::move(record));
    }
}

} // namespace

Par2ShapeRequest shapeRequestOf(const Par2CreateChoices& choices) {
    Par2ShapeRequest asked;
    // A block size of 0 and an unset block count both mean no choice was made; the request then
    // keeps its own default for that field.
    if (choices.blockSize != 0) asked.sliceSize = choices.blockSize;
    if (choices.blockCount) asked.sliceCount = *choices.blockCount;
    asked.recoveryCount = choices.recoveryBlocks;
    asked.percent = choices.recoveryPercent;
    switch (choices.sizing()) {
    case RecoveryFileSizing::Uniform: asked.scheme = RecoveryFileScheme::Uniform; break;
    case RecoveryFileSizing::Limited: asked.scheme = RecoveryFileScheme::Limited; break;
    case RecoveryFileSizing::Doubling: asked.scheme = RecoveryFileScheme::Doubling; break;
    }
    asked.fileCount = choices.recoveryFileCount;
    return asked;
}

bool createPar2FromRequest(const CreateRequest& request, SetHost& host, CreatedSet& created) {
    if (!isBareFileName(par2IndexName(request.baseFileName))) {
        throw refusal("The base filename must not name a directory");
    }
    // Each file is stored under its path below the base directory; one
    // outside it has no name the set could give it.
    const std::string base = request.par2.baseDirectory.empty() ? request.outputDirectory
                                                                 : request.par2.baseDirectory;
    // The closing slash keeps a sibling from matching: with base "/data", "/data/sub/a" is stored
    // as "sub/a", but "/database/a" is outside. The root already ends in a slash, and a second one
    // would match no ordinary path.
    const std::string prefix = base == "/" ? "/" : base + "/";
    Par2CreateJob job;
    std::vector<std::uint64_t> lengths;
    std::vector<bool> recoverable;
    // The name is checked before the length, so an empty file outside the base directory is
    // refused, not skipped. A skipped file enters none of the three lists, which keeps their
    // indices in step.
    const auto add = [&](const std::string& path, bool protect) {
        const std::string name =
            path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : std::string();
        if (!isSafeMemberPath(name)) {
            throw refusal(displayName(path) +
                          "\n\nA PAR 2.0 set stores only files inside its output directory.");
        }
        const std::uint64_t length = fileLength64(path);
        if (length == 0) {
            created.skipped.push_back(name);
            return;
        }
        job.files.push_back({path, name, protect});
        lengths.push_back(length);
        recoverable.push_back(protect);
    };
    // This order is the one the journal and the report follow; the creator sorts the files by ID
    // for the set itself.
    for (const std::string& path : request.nonRecoverableFiles) add(path, false);
    for (const std::string& path : request.recoverableFiles) add(path, true);
    // Also reached when files were given but all of them were empty.
    if (job.files.empty()) throw refusal("There is no file with data to protect");

    std::string error;
    const std::optional<Par2Shape> shape =
        shapePar2Set(lengths, recoverable, shapeRequestOf(request.par2), error);
    if (!shape) throw refusal(error);
    job.sliceSize = shape->sliceSize;
    job.recoveryFileSizes = shape->recoveryFileSizes;
    job.firstExponent = request.par2.firstExponent;
    job.outputDirectory = request.outputDirectory;
    job.baseName = request.baseFileName;
    job.creator = std::string("Created by Vorlan version ") + kVersionText + ".";
    // The budget goes into the choice of how wide a stretch of each recovery slice is computed at
    // a time. A slice of 1000 bytes in stretches of 400 takes 3 passes, and each pass after the
    // first reads the recoverable files again.
    job.memoryBudget = repairMemoryBudget();
    job.progress = &ProgressReporter::callback;
    job.progressContext = &host.progress();

    SetJournal& journal = host.journal();
    CreationPlan plan;
    plan.blockSize = job.sliceSize;
    plan.sourceFiles = job.files.size();
    for (std::size_t i = 0; i < job.files.size(); ++i) {
        // Files outside the recovery set count in sourceFiles but add no source blocks.
        if (recoverable[i]) plan.sourceBlocks += slicesOf(lengths[i], job.sliceSize);
    }
    for (const std::uint32_t blocks : job.recoveryFileSizes) {
        plan.recoveryBlocks += blocks;
        if (blocks != 0) ++plan.recoveryFiles;
    }
    journal.creationPlanned(plan);
    // All names are announced here, before the creator opens any of the files.
    for (const Par2CreateFile& file : job.files) journal.sourceFileOpening(file.name);
    Par2CreateResult result;
    if (!createPar2Set(job, result, error)) {
        // A cancel also fills in the error text, so the flag has to be tested first or a stop
        // would be shown as an error.
        if (result.cancelled) {
            host.ui().showMessage("Operation cancelled", MessageIcon::Information);
        } else {
            host.ui().showMessage(kHeading + error, MessageIcon::Error);
        }
        return false;
    }
    // Counts recovery data alone, without packet headers or the repeated critical packets: 10
    // slices of 4096 bytes give 40960.
    journal.creationEnded(std::uint64_t{result.recoverySlices} * job.sliceSize);
    created.written = result.written;
    describeCreatedSet(request, job, lengths, *shape, result, created);
    return true;
}

} // namespace vorlan
