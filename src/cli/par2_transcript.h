// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "cli/cli_options.h"
#include "set/set_journal.h"

namespace vorlan::cli {

// How much of the transcript is printed: -qq, -q, the default, -v.
enum class Par2Verbosity { Silent, Quiet, Normal, Verbose };

// The transcript's level the options ask for: none on Vorlan's own
// commands, nor with --json or --report, which print Vorlan's report.
std::optional<Par2Verbosity> par2TranscriptOf(const CliOptions& options);

// par2's account of a verify or repair, in its own lines and sections, told
// as the set's operations happen: the PAR files loaded, the set's figures,
// each source file verified, the extra files scanned, the verdict, the
// repair and the files verified after it. Programs that run par2 read these
// lines while it works, so progress lines ("Scanning: 12.0%") end in '\r'
// whether or not standard output is a terminal. Only a PAR 2.0 set tells
// its steps; for any other the transcript stays empty.
class Par2Transcript final : public SetJournal {
public:
    Par2Transcript(std::ostream& out, std::ostream& err, Par2Verbosity verbosity);

    // Something was told: the set's operations speak par2's protocol.
    bool spoke() const { return spoke_; }
    // The load failed for want of a main packet, and was told so.
    bool toldLoadFailure() const { return toldLoadFailure_; }

    // The share done of the step under way.
    void progress(int percent);
    // r's repair around what the set's repair tells: its start, and whether
    // every file ended whole.
    void repairStarting();
    void repairEnded(bool complete);

    // SetJournal
    void parFileRead(const std::string& name, std::uint64_t newPackets,
                     std::uint64_t newRecoveryBlocks) override;
    void setShaped(const SetShape& shape) override;
    void mainPacketMissing() override;
    void checkStarting() override;
    void memberOpening(const std::string& name) override;
    void memberChecked(const std::string& name, FileStatus status, std::uint64_t blocksFound,
                       std::uint64_t blocksTotal) override;
    void extraFilesStarting() override;
    void extraFileOpening(const std::string& name) override;
    void extraFileChecked(const std::string& name, const std::string& member, bool whole,
                          std::uint64_t blocksFound, std::uint64_t blocksTotal) override;
    void noDataBetween(std::uint64_t begin, std::uint64_t end) override;
    void checkEnded(const CheckTally& tally) override;
    void solveStarting(std::uint64_t recoveryBlocks) override;
    void solveEnded() override;
    void rebuildStarting() override;
    void rebuiltWritten(std::uint64_t bytes) override;
    void rebuiltVerified(const std::string& name, bool whole) override;
    void creationPlanned(const CreationPlan& plan) override;
    void sourceFileOpening(const std::string& name) override;
    void creationEnded(std::uint64_t recoveryBytes) override;

private:
    // Lines of the default level (and -v), and those -q keeps too.
    bool normal() const { return verbosity_ >= Par2Verbosity::Normal; }
    bool quiet() const { return verbosity_ >= Par2Verbosity::Quiet; }
    void line(const std::string& text);
    void steps(const std::string& text);
    void targetLine(const std::string& name, FileStatus status, std::uint64_t blocksFound,
                    std::uint64_t blocksTotal);
    // The checks a repair makes for itself after the verdict are not told.
    bool checkTold() const { return verdictTold_; }

    std::ostream& out_;
    std::ostream& err_;
    Par2Verbosity verbosity_;
    bool spoke_ = false;
    bool toldLoadFailure_ = false;
    // What progress counts now ("Scanning"); empty: none is shown.
    std::string step_;
    int lastPercent_ = -1;
    // Characters of the progress line last drawn and not yet ended.
    std::size_t progressShown_ = 0;
    bool verdictTold_ = false;
};

} // namespace vorlan::cli
