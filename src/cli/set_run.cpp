// SPDX-License-Identifier: MIT
#include "cli/set_run.h"

#include <sstream>

#include "app/display_text.h"
#include "app/file_system.h"
#include "cli/commands.h"
#include "cli/interrupt.h"

namespace vorlan::cli {

// Carries one set from loading to a finished report. The constructor ties a view and a controller
// together, load readies the set or notes why it could not, check has the controller read the
// files, and finish turns what is known into a SetReport. The messages gathered by the view and
// the loadFailed_ flag both end up in that report. load has to come before check and finish, since
// finish picks its source by that flag.
std::string reasonOf(const std::string& message) {
    std::istringstream lines(message);
    std::string line;
    std::string reason;
    while (std::getline(lines, line)) {
        if (!line.empty()) reason = line;
    }
    return reason;
}

std::string lastReasonOf(const std::vector<std::string>& messages) {
    return messages.empty() ? std::string() : reasonOf(messages.back());
}

SetRun::SetRun(const CliOptions& options, const TerminalIo& io, ViewChoices choices,
               const std::string& parFile, const std::vector<std::string>& extraFiles)
    : options_(options),
      io_(io),
      typed_(parFile),
      parFile_(absolutePath(parFile)),
      view_(io, [&] {
          // Both fields are overwritten from the options, so whatever the caller put there is
          // lost.
          choices.verbose = options.verbose;
          choices.par2Transcript = par2TranscriptOf(options);
          // choices belongs to the constructor, not to this lambda, so without std::move the
          // return would copy it.
          return std::move(choices);
      }()),
      controller_(view_, parFile_) {
    // The controller takes the view in its constructor, so the pointer back can only be set now;
    // until then the view's refreshMaps and dispatchEvents do nothing.
    view_.attach(controller_);
    // par2's r keeps each damaged file it replaces as NAME.1; -p removes
    // the copies once the set is whole.
    controller_.setKeepDamaged(options.keepDamaged ||
                               (options.par2Style && options.command == Subcommand::Repair));
    ExtraSources extra;
    for (const std::string& path : extraFiles) extra.files.push_back(absolutePath(path));
    extra.scanDirectory = options.scanExtra;
    // par2's verbs use, and rename, only the set's files and those named;
    // --fix-names asks for Vorlan's Fix names, which looks through the
    // set's folders.
    extra.namedOnly = options.par2Style && !options.fixNames;
    controller_.setExtraSources(std::move(extra));
    if (options.basePath) {
        // The loop after this drops trailing slashes but keeps a lone one: "/data//" would become
        // "/data", while "/" stays.
        std::string base = absolutePath(*options.basePath);
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        controller_.setMemberBase(std::move(base));
    }
}

bool SetRun::load() {
    std::string reason;
    if (const std::optional<std::string> unreadable = unreadableFileReason(parFile_)) {
        reason = *unreadable;
    } else {
        view_.holdMessages(true);
        controller_.loadCommand();
        view_.holdMessages(false);
        if (controller_.setLoaded()) {
            view_.setWorkBytes(workBytes());
            return true;
        }
        const std::vector<std::string>& messages = view_.messages();
        // Takes the first message, where lastReason takes the newest; the fixed text covers a load
        // that failed without a message.
        reason = messages.empty() ? std::string("Unable to load file") : reasonOf(messages.front());
    }
    const std::string line = "cannot load '" + displayName(typed_) + "': " + reason;
    // par2's transcript told the failure in its own words.
    const Par2Transcript* transcript = view_.transcript();
    if (transcript == nullptr || !transcript->toldLoadFailure()) printError(io_, line);
    // Recorded even when the transcript kept the line from being printed, so the report still
    // holds the reason.
    view_.recordMessage("vorlan-cli: " + line);
    loadFailed_ = true;
    return false;
}

void SetRun::check() {
    if (interruptRequested()) return;
    if (options_.remember) {
        controller_.checkCommand();
    } else {
        controller_.checkAllCommand();
    }
}

ExitCode SetRun::classify() const {
    // Tested before the records, so a cancelled check gives Interrupted whatever statuses it left.
    if (interruptRequested() || controller_.checkCancelled()) return ExitCode::Interrupted;
    return classifySet(controller_.memberRecords(), controller_.repairable());
}

std::string SetRun::lastReason() const { return lastReasonOf(view_.messages()); }

SetReport SetRun::finish(ExitCode code) {
    SetReport report;
    if (loadFailed_) {
        // With no set loaded, the path is the only part of the set that can be told.
        report.parFile = parFile_;
    } else {
        report = reportOfSet(parFile_, controller_);
    }
    report.operand = typed_;
    report.canAsk = io_.readAnswer != nullptr || options_.yes;
    report.messages = view_.messages();
    report.exitCode = code;
    report.transcribed = view_.transcript() != nullptr && view_.transcript()->spoke();
    return report;
}

SetReport SetRun::finishChecked() {
    return finish(interruptRequested() ? ExitCode::Interrupted : classify());
}

// What one pass over the whole set reads, for the rate on the bar.
std::uint64_t SetRun::workBytes() const {
    std::uint64_t bytes = 0;
    for (const MemberRecord& file : controller_.memberRecords()) bytes += file.size;
    const SetSummary summary = controller_.summary();
    for (const RecoveryFileRecord& file : controller_.recoveryFileRecords()) {
        // Data sizes come from the records, PAR file sizes from the disk: two data files of 100
        // bytes and a PAR file of 50 give 250.
        bytes += fileLength64(joinPath(summary.directory, file.name));
    }
    return bytes;
}

} // namespace vorlan::cli
