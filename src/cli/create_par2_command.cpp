// SPDX-License-Identifier: MIT
// create --par2: gathers the files named (directories with -R), stores each
// under its path relative to the base directory, applies the sizing rules
// and has the PAR 2.0 creator write the set.

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "app/display_text.h"
#include "app/file_system.h"
#include "app/options.h"
#include "app/product.h"
#include "cli/commands.h"
#include "cli/create_request.h"
#include "cli/interrupt.h"
#include "cli/json_writer.h"
#include "par2/create_plan.h"
#include "par2/member_path.h"
#include "par2/par2_creator.h"

namespace vorlan::cli {
namespace {

// Thrown by the helpers below and inside the try block of runCreatePar2, which catches it, prints
// the message and returns CreateFailed.
struct CreateFailure {
    std::string message;
};

// `files` and `lengths` run in parallel: lengths[i] belongs to files[i]. The sizing step depends
// on it, so an entry must be added to both or to neither.
struct Gathered {
    std::vector<Par2CreateFile> files;
    std::vector<std::uint64_t> lengths;
    std::vector<std::string> skipped;  // empty files, as typed
};

// "/data/set//" becomes "/data/set". The size test leaves "/" alone, so the root directory does
// not turn into an empty string.
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// `path` (absolute) below `base`, as a stored name.
std::string nameBelow(const std::string& base, const std::string& path) {
    // The closing slash keeps base "/data/set" from matching "/data/settings/a". The root already
    // ends in one, and a second would match nothing.
    const std::string prefix = base == "/" ? base : base + "/";
    // The length test also refuses a path equal to the prefix, which would leave an empty name.
    // With base "/data", the path "/data/a/b" passes and is stored as "a/b".
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) {
        throw CreateFailure{"'" + displayName(path) + "' is not inside the base directory '" +
                            displayName(base) + "' (choose another with -B)"};
    }
    const std::string name = path.substr(prefix.size());
    if (!isSafeMemberPath(name)) {
        throw CreateFailure{"'" + displayName(name) + "' cannot be stored as a name in a PAR 2.0 set"};
    }
    return name;
}

// The regular files named by `paths` (absolute), each once, those also
// named by -N not protected. Directories are descended with -R (their
// files in name order, symbolic links to directories not followed).
Gathered gatherFiles(const CliOptions& options, const std::string& base) {
    // Holds the -N files first, then the operands, duplicates included; the loop further down
    // depends on this order.
    std::vector<std::pair<std::string, bool>> named;  // path, recoverable
    // `typed` is kept for the messages and the absolute path is used for the work. A directory
    // adds the files found below it, all with the same `recoverable` flag; a file adds itself.
    const auto add = [&](const std::string& typed, bool recoverable) {
        const std::string path = absolutePath(typed);
        if (isDirectory(path)) {
            if (!options.recurse) {
                throw CreateFailure{"'" + displayName(typed) + "' is a directory (add -R to protect what it holds)"};
            }
            std::vector<std::string> found;
            std::error_code failure;
            // Both the constructor and increment report through `failure` instead of throwing. An
            // error ends the loop just as reaching the end does, so the test after the loop is
            // what tells a partial listing from a complete one.
            for (std::filesystem::recursive_directory_iterator it(path, failure), end; !failure && it != end;
                 it.increment(failure)) {
                // is_regular_file() looks through symbolic links, so a link to a file is taken
                // here although linked directories are not entered.
                if (it->is_regular_file()) found.push_back(it->path().string());
            }
            if (failure) {
                throw CreateFailure{"cannot read the directory '" + displayName(typed) + "': " + failure.message()};
            }
            // The iterator promises no order, so sorting is what makes the file order repeatable.
            // Each directory is sorted on its own; the operands stay in the order typed.
            std::sort(found.begin(), found.end());
            for (const std::string& file : found) named.emplace_back(file, recoverable);
            return;
        }
        if (const std::optional<std::string> reason = unreadableFileReason(path)) {
            throw CreateFailure{"cannot read '" + displayName(typed) + "': " + *reason};
        }
        named.emplace_back(path, recoverable);
    };
    for (const std::string& typed : options.nonRecoverableFiles) add(typed, false);
    for (const std::string& typed : options.operands) add(typed, true);

    Gathered gathered;
    // Paths are compared as text with links unresolved, so one file reached by two different paths
    // counts twice. A file given both with -N and as an operand stays unprotected.
    std::set<std::string> seen;
    for (const auto& [path, recoverable] : named) {
        if (!seen.insert(path).second) continue;  // -N came first and wins
        // The name is checked before the length, so an empty file outside the base directory ends
        // the run instead of being skipped.
        const std::string name = nameBelow(base, path);
        const std::uint64_t length = fileLength64(path);
        if (length == 0) {
            gathered.skipped.push_back(name);
            continue;
        }
        gathered.files.push_back({path, name, recoverable});
        gathered.lengths.push_back(length);
    }
    // This also catches the case where every file named was empty.
    if (gathered.files.empty()) throw CreateFailure{"there is no file with data to protect"};
    return gathered;
}

// Travels through the creator as an untyped pointer in job.progressContext. It does not own the
// view.
struct ProgressContext {
    TerminalView* view;
};

// Called by the creator as it works. Returning false after an interrupt asks it to stop; otherwise
// the view gets the text and the percentage cut to a whole number, 37.9 showing as 37.
bool showProgress(void* userData, const std::string& text, float percent) {
    if (interruptRequested()) return false;
    auto* context = static_cast<ProgressContext*>(userData);
    context->view->setProgressText(text);
    context->view->setProgressPosition(static_cast<int>(percent));
    return true;
}

// Serves success and failure alike, with "error" present only when there is text for it. After an
// early failure `result` is a default one, and the file lists hold just what was gathered by then:
// nothing if gatherFiles threw, everything if the sizing was refused.
void printJson(const TerminalIo& io, const Par2CreateJob& job, const Par2CreateResult& result,
               const Gathered& gathered, const std::string& error, ExitCode code) {
    JsonWriter json(io.out);
    json.beginObject();
    json.key("format");
    json.value("PAR 2.0");
    json.key("exitCode");
    json.number(static_cast<std::uint64_t>(toInt(code)));
    if (!error.empty()) {
        json.key("error");
        json.value(error);
    }
    json.key("blockSize");
    json.number(job.sliceSize);
    json.key("blocks");
    json.number(result.inputSlices);
    json.key("recoveryBlocks");
    json.number(result.recoverySlices);
    json.key("files");
    json.beginArray();
    for (const Par2CreateFile& file : job.files) {
        json.beginObject();
        json.key("name");
        json.value(file.name);
        json.key("recoverable");
        json.boolean(file.recoverable);
        json.endObject();
    }
    json.endArray();
    json.key("skipped");
    json.beginArray();
    for (const std::string& name : gathered.skipped) json.value(name);
    json.endArray();
    json.key("created");
    json.beginArray();
    for (const std::string& path : result.written) json.value(path);
    json.endArray();
    json.endObject();
    io.out << '\n';
}

} // namespace

// Works in three stages. The try block turns the options into a job and throws on unusable input,
// before anything is written; then memory, view and progress are set up; last, createPar2Set
// writes the set and the outcome becomes an exit code with JSON or text output.
ExitCode runCreatePar2(const CliOptions& options, const TerminalIo& io) {
    // Declared outside the try block because the handler passes both to printJson.
    Par2CreateJob job;
    Gathered gathered;
    try {
        // The first operand, or the first -N file when there are no operands, supplies the default
        // directory. One of the two lists must hold an entry, since front() is called without a
        // test.
        const std::string first = absolutePath(options.operands.empty() ? options.nonRecoverableFiles.front()
                                                                         : options.operands.front());
        const std::size_t slash = first.rfind('/');
        // For "/data/a.txt" the last slash is at 5, which gives "/data". For "/a.txt" it is at 0,
        // and the minimum of 1 keeps "/" instead of an empty directory.
        job.outputDirectory = withoutTrailingSeparators(
            options.outputDirectory ? absolutePath(*options.outputDirectory) : first.substr(0, std::max<std::size_t>(slash, 1)));
        job.baseName = options.baseName.value_or(baseNameOf(first.substr(slash + 1)));
        // Stored member names may contain directories, so a slash has to be refused separately
        // here.
        if (!isSafeMemberPath(job.baseName) || job.baseName.find('/') != std::string::npos) {
            throw CreateFailure{"the base name must be a file name, not '" + displayName(job.baseName) + "'"};
        }
        // Without -B, stored names start at the output directory, so files outside it are refused
        // by nameBelow.
        const std::string base =
            withoutTrailingSeparators(options.basePath ? absolutePath(*options.basePath) : job.outputDirectory);
        gathered = gatherFiles(options, base);
        job.files = gathered.files;

        Par2ShapeRequest asked;
        asked.sliceSize = options.blockSize;
        asked.sliceCount = options.blockCount.value_or(kDefaultSliceCount);
        asked.recoveryCount = options.recoveryBlocks;
        asked.percent = options.recoveryRatio.value_or(readOption(options::recoveryRatio));
        // -u is tested first and wins if -l is given as well; with neither, the sizes double.
        asked.scheme = options.uniformSizes   ? RecoveryFileScheme::Uniform
                       : options.limitedSizes ? RecoveryFileScheme::Limited
                                              : RecoveryFileScheme::Doubling;
        asked.fileCount = options.volumeCount;
        // Built in the order of job.files, which is also the order of gathered.lengths, so the two
        // lists passed to shapePar2Set match entry by entry.
        std::vector<bool> recoverable;
        for (const Par2CreateFile& file : job.files) recoverable.push_back(file.recoverable);
        std::string error;
        const std::optional<Par2Shape> shape = shapePar2Set(gathered.lengths, recoverable, asked, error);
        if (!shape) throw CreateFailure{error};
        job.sliceSize = shape->sliceSize;
        job.recoveryFileSizes = shape->recoveryFileSizes;
        job.firstExponent = options.firstExponent.value_or(0);
    } catch (const CreateFailure& failure) {
        printError(io, failure.message);
        if (options.json) printJson(io, job, {}, gathered, failure.message, ExitCode::CreateFailed);
        return ExitCode::CreateFailed;
    }

    job.creator = std::string("Created by Vorlan version ") + kVersionText + ".";
    const std::uint32_t percent = options.memoryPercent.value_or(readOption(options::memoryPercent));
    // Dividing first keeps the product from overflowing and loses less than 100 bytes per percent:
    // 8,000,000,000 bytes at 50 percent become 80,000,000 times 50, or 4,000,000,000. The cap at
    // 100 keeps the budget within physical memory.
    job.memoryBudget = static_cast<std::size_t>(totalPhysicalMemory() / 100 * std::min<std::uint32_t>(percent, 100));

    TerminalView view(io, ViewChoices{options.quiet, options.yes});
    // Means ordinary text output is wanted; options.verbose plays no part in it.
    const bool verbose = !options.quiet && !options.json;
    if (verbose) {
        for (const std::string& name : gathered.skipped) {
            io.out << "Skipping the empty file " << displayName(name) << '\n';
        }
    }
    // Goes to standard error, so it can appear with --json without disturbing the document.
    if (!options.quiet && !options.nonRecoverableFiles.empty()) {
        // Seen with Debian's par2 (par2cmdline 0.8.1): it verifies such a set
        // but crashes when asked to repair it.
        printError(io, "note: some PAR 2.0 clients (par2cmdline 0.8.1) cannot repair a set holding "
                       "files given with -N");
    }
    std::uint64_t workBytes = 0;
    for (const std::uint64_t length : gathered.lengths) workBytes += length;
    view.setWorkBytes(workBytes);
    // The job keeps a bare pointer to this local, which has to outlive the createPar2Set call.
    ProgressContext context{&view};
    job.progress = &showProgress;
    job.progressContext = &context;

    Par2CreateResult result;
    std::string error;
    const bool created = createPar2Set(job, result, error);
    // Done before anything else is printed, whether or not the creation succeeded.
    view.clearProgress();
    // Interrupted needs both the creator's word that it was cancelled and a pending interrupt. An
    // interrupt that arrives once the set is finished leaves the result Ok.
    const ExitCode code = created ? ExitCode::Ok
                          : result.cancelled && interruptRequested() ? ExitCode::Interrupted
                                                                     : ExitCode::CreateFailed;
    if (!created) printError(io, code == ExitCode::Interrupted ? std::string("stopped: nothing was created") : error);
    // On success the error text is blanked, which keeps the "error" key out of the document.
    if (options.json) {
        printJson(io, job, result, gathered, created ? std::string() : error, code);
    } else if (created && verbose) {
        io.out << "Created a PAR 2.0 set of " << job.files.size() << (job.files.size() == 1 ? " file" : " files")
               << " in " << result.inputSlices << " blocks of " << job.sliceSize << " bytes, with "
               << result.recoverySlices << " recovery blocks:\n";
        for (const std::string& path : result.written) io.out << "  " << displayName(path) << '\n';
    }
    return code;
}

} // namespace vorlan::cli
