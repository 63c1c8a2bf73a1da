// SPDX-License-Identifier: MIT
#include "par2/par2_state_memory.h"

#include <map>
#include <vector>

#include "set/archive_state_memory.h"

namespace vorlan {
namespace {

// The members as the memory describes a set's data files.
std::vector<RememberedFile> memberRecords(const Par2Set& set) {
    std::vector<RememberedFile> files;
    files.reserve(set.members.size());
    for (const Par2Member& member : set.members) {
        files.push_back({member.name, set.memberPath(member), member.status, member.statusText,
                         member.checkedAs, member.checkedAt});
    }
    return files;
}

} // namespace

bool savePar2State(SettingsStore& store, const Par2Set& set) {
    // The first list stays empty: PAR files get no record here, only the members do.
    return saveArchiveState(store, set.setId, std::vector<RememberedFile>{}, memberRecords(set));
}

bool restorePar2State(SettingsStore& store, Par2Set& set) {
    // Built in member order, so files[m] below is the record of members[m].
    std::vector<RememberedFile> files = memberRecords(set);
    std::vector<RememberedFile> none;
    if (!restoreArchiveState(store, set.setId, none, files)) return false;
    for (std::size_t m = 0; m < set.members.size(); ++m) {
        Par2Member& member = set.members[m];
        // A member that already has a status keeps it, and a record other than Valid leaves its
        // member Unknown.
        if (member.status != FileStatus::Unknown || files[m].status != FileStatus::Valid) continue;
        member.status = FileStatus::Valid;
        member.statusText = "Valid";
        member.checkedAs = files[m].checkedAs;
        member.checkedAt = files[m].checkedAt;
    }
    return true;
}

void carryValidMembers(const Par2Set& earlier, Par2Set& set) {
    std::map<std::string, const Par2Member*> valid;
    for (const Par2Member& member : earlier.members) {
        // A Valid member without an identity is passed over: a later check would have nothing to
        // compare its file with. Of two members with one name, the later one stands.
        if (member.status == FileStatus::Valid && member.checkedAs) valid[member.name] = &member;
    }
    for (Par2Member& member : set.members) {
        const auto found = valid.find(member.name);
        // The same name with another file ID is a different file, so the earlier result says
        // nothing about it.
        if (found == valid.end() || found->second->fileId != member.fileId) continue;
        member.status = FileStatus::Valid;
        member.statusText = "Valid";
        member.checkedAs = found->second->checkedAs;
        member.checkedAt = found->second->checkedAt;
    }
}

} // namespace vorlan
