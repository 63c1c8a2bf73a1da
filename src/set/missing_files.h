// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "app/file_system.h"
#include "set/file_status.h"
#include "set/set_host.h"

namespace vorlan {

// The missing-file scan of any format's records (anything with `status` and
// `statusText`; `pathOf` gives where a record's file is): a file that is
// gone is Missing, one that came back is Unknown, to be read again. Stop
// and Pause are off while it runs; the maps are drawn again after.
template <typename Record, typename PathOf>
void scanMissingFiles(SetHost& host, std::vector<Record>& records, PathOf pathOf) {
    host.setStopPauseEnabled(false);
    host.progress().report("Scanning for missing files...", 0.0f);
    for (Record& record : records) {
        const bool exists = fileExists(pathOf(record));
        if (exists && record.status == FileStatus::Missing) {
            record.status = FileStatus::Unknown;
            record.statusText = "Unknown";
        } else if (!exists) {
            record.status = FileStatus::Missing;
            record.statusText = "Missing";
        }
    }
    host.setStopPauseEnabled(true);
    host.refreshMaps();
}

} // namespace vorlan
