// SPDX-License-Identifier: MIT
#include "cli/par2_transcript.h"

#include <algorithm>

#include "app/display_text.h"

namespace vorlan::cli {
namespace {

// A name from the set's files, quoted as par2 shows it, control characters escaped.
std::string quoted(const std::string& name) { return "\"" + displayName(name) + "\""; }

// `what` brings its own verb and full stop: 3 with "are missing." gives "3 file(s) are missing."
std::string fileCount(std::uint64_t count, const char* what) {
    return std::to_string(count) + " file(s) " + what;
}

} // namespace

// The quieter option wins where several are given: silent before quiet, quiet before verbose. The
// report formats are ruled out first, as their output must not be mixed with these lines.
std::optional<Par2Verbosity> par2TranscriptOf(const CliOptions& options) {
    if (!options.par2Style || options.json || options.report) return std::nullopt;
    if (options.silent) return Par2Verbosity::Silent;
    if (options.quiet) return Par2Verbosity::Quiet;
    return options.verbose ? Par2Verbosity::Verbose : Par2Verbosity::Normal;
}

// Both streams are kept by reference and must outlive the transcript.
Par2Transcript::Par2Transcript(std::ostream& out, std::ostream& err, Par2Verbosity verbosity)
    : out_(out), err_(err), verbosity_(verbosity) {}

// Flushed at once for programs reading through a pipe, which would otherwise get the lines late
// and in lumps. The line break ends whatever progress stood there, so no characters are left to
// blank.
void Par2Transcript::line(const std::string& text) {
    out_ << text << '\n' << std::flush;
    progressShown_ = 0;
}

// A step of the default level that later progress counts.
void Par2Transcript::steps(const std::string& text) {
    // An empty text turns progress off until the next step. Setting the last percentage to -1,
    // which `progress` cannot be left with after its clamp, makes a new step show even when it
    // starts at the figure the old one ended on.
    step_ = text;
    lastPercent_ = -1;
}

void Par2Transcript::progress(int percent) {
    if (!normal() || step_.empty()) return;
    percent = std::clamp(percent, 0, 100);
    // Callers may report far more often than the figure changes; a repeated one is not written
    // again.
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    // Whole percentages come in, so the decimal is fixed text: 12 while scanning gives "Scanning:
    // 12.0%", 15 characters, which `noDataBetween` later blanks.
    const std::string shown = step_ + ": " + std::to_string(percent) + ".0%";
    out_ << shown << '\r' << std::flush;
    progressShown_ = shown.size();
}

void Par2Transcript::parFileRead(const std::string& name, std::uint64_t newPackets,
                                 std::uint64_t newRecoveryBlocks) {
    // Set at the silent level too: `spoke` tells that the set reports its steps, not that
    // something was printed.
    spoke_ = true;
    if (!quiet()) return;
    line("Loading " + quoted(name) + ".");
    if (!normal()) return;
    // Told once the file is read whole.
    out_ << "Loading: 100.0%\r";
    // Recovery blocks are named only when there are some: 5 packets with 2 blocks give "Loaded 5
    // new packets including 2 recovery blocks", 5 with none "Loaded 5 new packets".
    if (newPackets == 0) {
        line("No new packets found");
    } else if (newRecoveryBlocks == 0) {
        line("Loaded " + std::to_string(newPackets) + " new packets");
    } else {
        line("Loaded " + std::to_string(newPackets) + " new packets including " +
             std::to_string(newRecoveryBlocks) + " recovery blocks");
    }
}

void Par2Transcript::setShaped(const SetShape& shape) {
    spoke_ = true;
    if (!normal()) return;
    line("");
    line("There are " + std::to_string(shape.recoverableFiles) + " recoverable files and " +
         std::to_string(shape.otherFiles) + " other files.");
    line("The block size used was " + std::to_string(shape.blockSize) + " bytes.");
    line("There are a total of " + std::to_string(shape.dataBlocks) + " data blocks.");
    line("The total size of the data files is " + std::to_string(shape.dataBytes) + " bytes.");
}

void Par2Transcript::mainPacketMissing() {
    spoke_ = true;
    toldLoadFailure_ = true;
    if (normal()) line("");
    // Goes to the error stream at every level, silent included; the level decides only about the
    // blank line before it.
    err_ << "Main packet not found.\n" << std::flush;
}

void Par2Transcript::checkStarting() {
    spoke_ = true;
    // Once the verdict is told, a later check returns here before naming a step, so its progress
    // stays hidden as well.
    if (checkTold()) return;
    steps("Scanning");
    if (!normal()) return;
    line("");
    line("Verifying source files:");
    line("");
}

void Par2Transcript::memberOpening(const std::string& name) {
    if (normal() && !checkTold()) line("Opening: " + quoted(name));
}

void Par2Transcript::memberChecked(const std::string& name, FileStatus status,
                                   std::uint64_t blocksFound, std::uint64_t blocksTotal) {
    // The test for the verdict stands here and not in `targetLine`, because `rebuiltVerified`
    // needs that line after the verdict.
    if (!checkTold()) targetLine(name, status, blocksFound, blocksTotal);
}

void Par2Transcript::targetLine(const std::string& name, FileStatus status,
                                std::uint64_t blocksFound, std::uint64_t blocksTotal) {
    if (!quiet()) return;
    std::string outcome;
    // To par2's readers a file is found, damaged or missing, so the other statuses fall under
    // missing. That includes Misnamed, which the tally in `checkEnded` counts apart. The block
    // figures appear for Corrupt alone.
    switch (status) {
    case FileStatus::Valid:
        outcome = "found.";
        break;
    case FileStatus::Corrupt:
        outcome = "damaged. Found " + std::to_string(blocksFound) + " of " +
                  std::to_string(blocksTotal) + " data blocks.";
        break;
    case FileStatus::Missing:
    case FileStatus::Misnamed:
    case FileStatus::Error:
    case FileStatus::Unknown:
        outcome = "missing.";
        break;
    }
    line("Target: " + quoted(name) + " - " + outcome);
}

void Par2Transcript::extraFilesStarting() {
    if (!normal() || checkTold()) return;
    line("");
    line("Scanning extra files:");
    line("");
}

void Par2Transcript::extraFileOpening(const std::string& name) {
    if (normal() && !checkTold()) line("Opening: " + quoted(name));
}

void Par2Transcript::extraFileChecked(const std::string& name, const std::string& member, bool whole,
                                      std::uint64_t blocksFound, std::uint64_t blocksTotal) {
    if (!quiet() || checkTold()) return;
    // An empty member name means that nothing of the set was found in the file. A whole match is
    // told without block figures.
    if (member.empty()) {
        line("File: " + quoted(name) + " - no data found.");
    } else if (whole) {
        line("File: " + quoted(name) + " - is a match for " + quoted(member) + ".");
    } else {
        line("File: " + quoted(name) + " - found " + std::to_string(blocksFound) + " of " +
             std::to_string(blocksTotal) + " data blocks from " + quoted(member) + ".");
    }
}

void Par2Transcript::noDataBetween(std::uint64_t begin, std::uint64_t end) {
    if (verbosity_ < Par2Verbosity::Verbose || checkTold()) return;
    // The progress line is blanked first: the line may be shorter.
    if (progressShown_ != 0) out_ << std::string(progressShown_, ' ') << '\r';
    line("No data found between offset " + std::to_string(begin) + " and " + std::to_string(end));
}

// Tells the verdict once and sets the flag that keeps later checks quiet. Quiet keeps the verdict
// lines and the count of blocks still needed; the file and block figures start at the default
// level.
void Par2Transcript::checkEnded(const CheckTally& tally) {
    // Comes before the return, so that the progress ends even for a check that is not told.
    steps("");
    if (checkTold()) return;
    // Set before the level is looked at, so the flag means the same at every level.
    verdictTold_ = true;
    if (!quiet()) return;
    line("");
    if (!tally.repairNeeded) {
        line("All files are correct, repair is not required.");
        return;
    }
    line("Repair is required.");
    if (normal()) {
        if (tally.missingFiles > 0) line(fileCount(tally.missingFiles, "are missing."));
        if (tally.damagedFiles > 0) line(fileCount(tally.damagedFiles, "exist but are damaged."));
        if (tally.misnamedFiles > 0) line(fileCount(tally.misnamedFiles, "have the wrong name."));
        if (tally.validFiles > 0) line(fileCount(tally.validFiles, "are ok."));
        line("You have " + std::to_string(tally.blocksAvailable) + " out of " +
             std::to_string(tally.dataBlocks) + " data blocks available.");
        line("You have " + std::to_string(tally.recoveryBlocks) + " recovery blocks available.");
    }
    // The figures are unsigned, so the blocks available must not exceed the data blocks. With 90
    // of 100 available, 10 are missing: 14 recovery blocks leave an excess of 4 and 10 are used,
    // while 6 make it "You need 4 more recovery blocks".
    const std::uint64_t missing = tally.dataBlocks - tally.blocksAvailable;
    if (tally.repairable) {
        line("Repair is possible.");
        if (!normal()) return;
        if (tally.recoveryBlocks > missing) {
            line("You have an excess of " + std::to_string(tally.recoveryBlocks - missing) +
                 " recovery blocks.");
        }
        // A repair can need no recovery blocks, as when files merely have the wrong name and their
        // data is complete.
        line(missing == 0 ? std::string("None of the recovery blocks will be used for the repair.")
                          : std::to_string(missing) + " recovery blocks will be used to repair.");
        return;
    }
    line("Repair is not possible.");
    // Repair may be impossible although the blocks would suffice; then there is no shortage to
    // name.
    if (missing > tally.recoveryBlocks) {
        line("You need " + std::to_string(missing - tally.recoveryBlocks) +
             " more recovery blocks to be able to repair.");
    }
}

void Par2Transcript::repairStarting() {
    if (quiet()) line("");
}

// The number of blocks is left unnamed because par2's lines do not show it.
void Par2Transcript::solveStarting(std::uint64_t) {
    if (normal()) line("Computing Reed Solomon matrix.");
    steps("Solving");
}

void Par2Transcript::solveEnded() {
    steps("");
    if (normal()) {
        line("Constructing: done.");
        line("Solving: done.");
    }
    if (quiet()) line("");
}

void Par2Transcript::rebuildStarting() { steps("Repairing"); }

void Par2Transcript::rebuiltWritten(std::uint64_t bytes) {
    steps("");
    if (normal()) {
        // Ends in a carriage return, so the next line is written over it on a terminal, while a
        // reading program still receives the text.
        out_ << "Writing recovered data\r";
        line("Wrote " + std::to_string(bytes) + " bytes to disk");
    }
    // From here on quiet prints too: this heading opens the section that `rebuiltVerified` fills,
    // one target line per file.
    if (!quiet()) return;
    line("");
    line("Verifying repaired files:");
    line("");
}

void Par2Transcript::rebuiltVerified(const std::string& name, bool whole) {
    // Not held back by the verdict flag, since this verification comes after the verdict and
    // belongs in the transcript.
    if (normal()) line("Opening: " + quoted(name));
    targetLine(name, whole ? FileStatus::Valid : FileStatus::Corrupt, 0, 0);
}

void Par2Transcript::creationPlanned(const CreationPlan& plan) {
    spoke_ = true;
    if (!normal()) return;
    line("Block size: " + std::to_string(plan.blockSize));
    line("Source file count: " + std::to_string(plan.sourceFiles));
    line("Source block count: " + std::to_string(plan.sourceBlocks));
    line("Recovery block count: " + std::to_string(plan.recoveryBlocks));
    line("Recovery file count: " + std::to_string(plan.recoveryFiles));
    line("");
}

void Par2Transcript::sourceFileOpening(const std::string& name) {
    // Unquoted, as par2's create shows them.
    if (quiet()) line("Opening: " + displayName(name));
    // Named again for each source file, which also lets a percentage equal to the last one be
    // shown anew.
    steps("Processing");
}

void Par2Transcript::creationEnded(std::uint64_t recoveryBytes) {
    steps("");
    if (normal()) {
        out_ << "Writing recovery packets\r";
        line("Wrote " + std::to_string(recoveryBytes) + " bytes to disk");
        line("Writing recovery packets");
        line("Writing verification packets");
    }
    if (quiet()) line("Done");
}

void Par2Transcript::repairEnded(bool complete) {
    steps("");
    if (!quiet()) return;
    line("");
    line(complete ? "Repair complete." : "Repair Failed.");
}

} // namespace vorlan::cli
