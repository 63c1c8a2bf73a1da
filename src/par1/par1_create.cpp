// SPDX-License-Identifier: MIT
#include "par1/par1_create.h"

#include <ctime>
#include <stdexcept>

#include "app/file_system.h"
#include "app/settings_store.h"
#include "par1/creation_engine.h"
#include "par1/par1_records.h"
#include "par1/parity_set.h"
#include "set/archive_state_memory.h"
#include "set/checked_file.h"
#include "set/rename_plan.h"

namespace vorlan {
namespace {

// Splits at the last slash: "/data/a/b.bin" becomes directory "/data/a" and name "b.bin", while a
// path with no slash leaves the directory empty. The Valid status is set before the engine has
// read anything, so the record holds only once createParity has succeeded.
DataFile dataFileRecord(const std::string& path, bool recoverable) {
    DataFile file;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        file.name = path;
    } else {
        file.directory = path.substr(0, slash);
        file.name = path.substr(slash + 1);
    }
    // Taken before the engine reads the file, as a check would.
    file.checkedAs = fileIdentity(path);
    file.checkedAt = static_cast<std::int64_t>(std::time(nullptr));
    file.fileSize = getFileLength(path);
    file.recoverable = recoverable;
    file.status = FileStatus::Valid;
    file.statusText = "Just created";
    return file;
}

// The new set as the report shows it: the data file list, generator and
// set hash read back from the index file's header, so that the report
// shows what was written.
void describeCreatedSet(const CreateRequest& request, const std::vector<ParityFile>& parityFiles,
                        CreatedSet& created) {
    // A header that cannot be read back does not undo the creation: `created.problem` is set, the
    // recovery files stay listed, the member list stays empty, and createPar1Set still goes on to
    // remember the set and return true.
    constexpr const char* kJustCreated = "Just created";
    SetSummary& summary = created.summary;
    summary.directory = request.outputDirectory;
    summary.baseName = request.baseFileName;
    summary.needUnit = NeedUnit::Volumes;
    for (const ParityFile& parity : parityFiles) {
        RecoveryFileRecord record = recordOf(parity);
        record.status = FileStatus::Valid;
        record.statusText = kJustCreated;
        created.recoveryFiles.push_back(std::move(record));
    }
    ParityFile header;
    std::vector<DataFile> dataFiles;
    std::string generator;
    // Reads the first entry, which must be the index file. createPar1Set meets this by building
    // volume 0 before the others, so the list is never empty here.
    if (!header.readHeader(request.outputDirectory, parityFiles.front().name, generator, dataFiles)) {
        created.problem = header.statusText;
        return;
    }
    summary.creator = summary.createdBy = generator;
    summary.setId = digestToHex(header.setHash);
    for (const DataFile& file : dataFiles) {
        MemberRecord record = recordOf(file);
        record.status = FileStatus::Valid;
        record.statusText = kJustCreated;
        created.members.push_back(std::move(record));
    }
    // The tally works on the two record lists, so it has to come after both are filled.
    const VolumeTally tally = volumeTally(created.members, created.recoveryFiles);
    summary.recoveryPresent = tally.present;
    summary.recoverySpare = tally.spare;
}

} // namespace

bool createPar1Set(const CreateRequest& request, SetHost& host, bool remember,
                   CreatedSet& created) {
    // Every PAR file goes into the output directory itself: a base name that
    // would carry a path is refused before anything is written.
    if (!isBareFileName(volumeFileName(request.baseFileName, 0))) {
        throw std::runtime_error(
            "Unable to generate parity archive: \n\nThe base filename must not name a directory");
    }
    std::vector<ParityFile> parityFiles;
    // The upper bound is inclusive, because volume 0 is the index file: a volumeCount of 3 gives
    // four files, numbered 0 to 3.
    for (std::uint32_t volume = 0; volume <= request.volumeCount; ++volume) {
        ParityFile parity;
        parity.volumeNumber = volume;
        parity.directory = request.outputDirectory;
        parity.name = volumeFileName(request.baseFileName, volume);
        parity.status = FileStatus::Valid;
        parity.statusText = "Just created";
        parityFiles.push_back(std::move(parity));
    }
    std::vector<DataFile> dataFiles;
    // Files outside the recovery data come first in the list, then the recoverable ones. The
    // engine and the saved state both get them in this order.
    for (const std::string& path : request.nonRecoverableFiles) {
        dataFiles.push_back(dataFileRecord(path, false));
    }
    for (const std::string& path : request.recoverableFiles) {
        dataFiles.push_back(dataFileRecord(path, true));
    }

    Md5Digest setHash{};
    if (!createParity(setHash, parityFiles, dataFiles, &ProgressReporter::callback,
                      &host.progress(), host.ui())) {
        // `created` has not been touched at this point, so a caller sees it as it was passed in.
        return false;
    }
    for (const ParityFile& file : parityFiles) created.written.push_back(file.fullPath());
    describeCreatedSet(request, parityFiles, created);
    if (!remember) return true;
    for (DataFile& file : dataFiles) {
        // A file that changed while the engine was reading it may differ from what went into the
        // parity data. Without its identity, the saved Valid status is not tied to the file as it
        // is now.
        if (!statusStillHolds(file)) file.checkedAs.reset();
    }
    for (ParityFile& file : parityFiles) {
        // Unlike the data files, the PAR files get their identity only after createParity, since
        // that call writes their content.
        file.checkedAs = fileIdentity(file.fullPath());
        file.checkedAt = static_cast<std::int64_t>(std::time(nullptr));
    }
    SettingsStore store = SettingsStore::forCurrentUser();
    saveArchiveState(store, setHash, parityFiles, dataFiles);
    return true;
}

} // namespace vorlan
