// SPDX-License-Identifier: MIT
// Load, Check and Check all.

#include <algorithm>
#include <exception>
#include <new>
#include <optional>

#include "app/display_text.h"
#include "app/options.h"
#include "ops/set_controller.h"
#include "io/staged_file.h"
#include "ops/set_formats.h"

namespace vorlan {
namespace {

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A PAR 2.0 creator packet reads "Created by NAME version X." as a rule;
// the field says "created by" itself.
std::string creatorName(const std::string& text) {
    constexpr std::string_view kPrefix = "created by ";
    std::string name = text;
    if (name.size() > kPrefix.size() &&
        std::equal(kPrefix.begin(), kPrefix.end(), name.begin(),
                   [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); })) {
        name.erase(0, kPrefix.size());
    }
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name.empty() ? std::string("unknown client") : name;
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void SetController::loadCommand() {
    std::string path;
    if (commandLineFile_.empty()) {
        std::optional<std::string> chosen = view_.chooseParFile(readLastDirectory());
        if (!chosen) return;
        path = std::move(*chosen);
    } else {
        path = std::move(commandLineFile_);
        commandLineFile_.clear();
    }
    writeLastDirectory(directoryOf(path));

    setBusy(true);
    view_.setStopEnabled(false);
    view_.setPauseEnabled(false);
    view_.setProgressText("Loading...");

    // The format is told by the file's first bytes, whatever its name.
    std::string error;
    format_ = setFormatOf(path);
    paritySet_ = ParitySet{};
    par2Set_ = Par2Set{};
    par2Check_ = Par2Check{};
    par2LoadedFrom_.clear();
    const bool loaded = format_ == SetFormat::Par2 ? par2Set_.load(path, error)
                                                   : paritySet_.load(path, error);
    setLoaded_ = loaded;
    if (!loaded) format_ = SetFormat::Par1;
    view_.refreshMaps();
    if (!loaded) {
        if (!error.empty()) view_.showMessage(error, MessageIcon::Error);
        view_.showMessage("Unable to load file", MessageIcon::Error);
        setBusy(false);
        return;
    }
    // Both come from strangers' files: shown escaped.
    const std::string creator = format_ == SetFormat::Par1 ? paritySet_.generatorText
                                                           : creatorName(par2Set_.creator);
    view_.setParFileText(displayName(fileNameOf(path)) + " (created by " + displayName(creator) +
                         ")");
    // Temporaries that a killed create or repair of this set left go now;
    // nothing else in the directory is touched.
    std::vector<std::string> ownNames;
    std::string directory;
    if (format_ == SetFormat::Par2) {
        par2LoadedFrom_ = path;
        directory = par2Set_.directory;
        for (const Par2RecoveryFile& file : par2Set_.recoveryFiles) ownNames.push_back(file.name);
        for (const Par2Member& member : par2Set_.members) ownNames.push_back(member.name);
    } else {
        directory = paritySet_.directory;
        ownNames = parFileNamesOf(paritySet_.baseName);
        for (const DataFile& file : paritySet_.dataFiles) ownNames.push_back(file.name);
    }
    removeStaleStagedFiles(directory, ownNames);
    restoreArchiveState();
    scanMissingFiles();

    if (readFlag(options::repairAfterLoad)) {
        if (!readFlag(options::fixBeforeRepair)) {
            quietMode_ = true;
            checkCommand();
            quietMode_ = false;
        }
        if (hasInvalidRecoverable()) repairCommand();
    } else if (readFlag(options::checkOnLoad)) {
        checkCommand();
    }
    setBusy(false);
}

void SetController::checkCommand() {
    if (readFlag(options::fixAfterCheck)) {
        fixNamesCommand();
        return;
    }
    if (memberCount() == 0) {
        view_.showMessage("No files to check", MessageIcon::Information);
        return;
    }
    setBusy(true);
    bool allValid = false;
    try {
        allValid = checkSet();
    } catch (const std::bad_alloc&) {
        endWithMessage("Out of memory");
        return;
    } catch (const std::exception& failure) {
        endWithMessage(failure.what());
        return;
    }
    const bool stopped = reporter_.stopRequested();
    setBusy(false);
    if (stopped) {
        view_.showMessage("Operation cancelled", MessageIcon::Information);
    } else if (!quietMode_) {
        view_.playSound(allValid ? CompletionSound::Information : CompletionSound::Warning);
    }
}

void SetController::checkAllCommand() {
    for (Par2Member& member : par2Set_.members) {
        member.status = FileStatus::Unknown;
        member.statusText = "Unknown";
    }
    for (DataFile& file : paritySet_.dataFiles) {
        file.status = FileStatus::Unknown;
        file.statusText = "Unknown";
    }
    for (ParityFile& file : paritySet_.parityFiles) {
        file.status = FileStatus::Unknown;
        file.statusText = "Unknown";
    }
    view_.refreshMaps();
    checkCommand();
}

} // namespace vorlan
