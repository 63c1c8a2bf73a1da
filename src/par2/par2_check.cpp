// SPDX-License-Identifier: MIT
#include "par2/par2_check.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "app/file_system.h"
#include "io/block_file.h"
#include "hash/file_hash_pool.h"
#include "set/check_texts.h"
#include "par2/member_path.h"
#include "par2/par2_format.h"
#include "par2/solve_plan.h"
#include "io/staged_file.h"
#include "io/write_activity.h"

namespace vorlan {
namespace {

// Checks a set's members against the files on disk and notes in `located` where each slice can be
// read, as an index into `sources` and an offset. The run goes through each member's own file
// first, then files under other names, then files another program is still writing, and at last
// weighs the slices still missing against the recovery slices. Slices found by searching keep the
// first location recorded, while a file that matches whole replaces what was there. The order
// matters: later passes act on the statuses set by earlier ones.
constexpr std::size_t kPiece = std::size_t{1} << 20;
// All bits set, a value no index into the list of paths can reach.
constexpr std::size_t kNotHashed = ~std::size_t{0};

// Closes the listing on every way out of the loop body. unique_ptr does not call it for a null
// pointer, so a failed opendir needs no special case.
struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

void setStatus(Par2Member& member, FileStatus status, std::string text) {
    member.status = status;
    member.statusText = std::move(text);
}

// MD5 of the first `limit` bytes of the file (all of it with the default).
// False when it cannot be opened as a regular file or read.
bool hashFileBytes(const std::string& path, Md5Digest& digest,
                   std::uint64_t limit = ~std::uint64_t{0}, std::string* failure = nullptr) {
    BlockFile file;
    std::vector<std::uint8_t> piece(kPiece);
    Md5Hasher hasher;
    if (file.open(path, false)) {
        std::uint64_t offset = 0;
        // The limit may lie past the end, as the default does; the file's length then decides.
        const std::uint64_t end = std::min(limit, file.length());
        while (offset < end) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), end - offset));
            if (!file.readExactly(piece.data(), count, offset)) {
                if (failure != nullptr) {
                    *failure = errno != 0 ? std::strerror(errno) : "the file ended early";
                }
                return false;
            }
            hasher.updateBytes(piece.data(), count);
            offset += count;
        }
    } else {
        // An empty file is refused by BlockFile; its hash is the empty message's.
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != 0) {
            if (failure != nullptr) *failure = file.openFailure();
            return false;
        }
    }
    std::memcpy(digest.data(), hasher.digest(), digest.size());
    return true;
}

std::string damageText(const Par2Member& member, std::uint64_t sizeOnDisk) {
    const std::uint32_t total = member.blockCount();
    // A member without blocks has nothing to count, and this also keeps "0 of 0" out of the text.
    if (total == 0) return "Corrupt";
    if (member.sliceChecksumsMissing) {
        return "Damaged; the PAR files hold no checksums of its blocks, so all " + std::to_string(total) +
               " count as damaged";
    }
    // Each block is there and the file is longer than it should be, so the excess is what is
    // wrong: 1200 bytes on disk for a member of 1000 reads as large by 200.
    if (member.blocksIntact == total && sizeOnDisk > member.size) {
        return "File is large by " + formatSize(sizeOnDisk - member.size);
    }
    return std::to_string(total - member.blocksIntact) + " of " + std::to_string(total) +
           " blocks damaged";
}

// Tells the journal how a member's own file was found once its iteration
// of the check ends, however it ends; nothing when the check is cancelled.
class MemberOutcome {
public:
    // Keeps references, not copies: the destructor must see the status, the block count and the
    // cancelled flag as they stand when the iteration ends. Both the member and the flag must
    // outlive this object.
    MemberOutcome(SetJournal* journal, const Par2Member& member, const bool& cancelled)
        : journal_(journal), member_(member), cancelled_(cancelled) {}
    MemberOutcome(const MemberOutcome&) = delete;
    MemberOutcome& operator=(const MemberOutcome&) = delete;
    ~MemberOutcome() {
        if (journal_ == nullptr || cancelled_) return;
        journal_->memberChecked(member_.name, member_.status, member_.blocksIntact, member_.blockCount());
    }

private:
    SetJournal* journal_;
    const Par2Member& member_;
    const bool& cancelled_;
};

// The member most of `found` belongs to, with how many of its blocks.
std::pair<std::size_t, std::uint64_t> mostFoundMember(const std::vector<FoundSlice>& found) {
    // A set per member, so that a block found at several offsets counts once.
    std::map<std::size_t, std::set<std::uint32_t>> blocks;
    for (const FoundSlice& slice : found) blocks[slice.key.member].insert(slice.key.slice);
    // A count of 0 means nothing was found, and the member index beside it then says nothing;
    // callers test the count first.
    std::pair<std::size_t, std::uint64_t> most{0, 0};
    for (const auto& [member, slices] : blocks) {
        // Strictly greater, so on a tie the member with the lowest index stays.
        if (slices.size() > most.second) most = {member, slices.size()};
    }
    return most;
}

// Tells the journal the stretches of a file of `length` bytes that none of
// `found` covers.
void tellEmptyStretches(SetJournal* journal, const Par2Set& set, const std::vector<FoundSlice>& found,
                        std::uint64_t length) {
    if (journal == nullptr) return;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> covered;
    for (const FoundSlice& slice : found) {
        const Par2Member& member = set.members[slice.key.member];
        const std::uint64_t start = std::uint64_t{slice.key.slice} * set.sliceSize;
        // The last slice may be short: with slices of 1000 and a member of 2500, slice 2 starts at
        // 2000 and covers 500 bytes. The inner min keeps the unsigned subtraction from wrapping.
        const std::uint64_t bytes = std::min(set.sliceSize, member.size - std::min(member.size, start));
        covered.emplace_back(slice.offset, slice.offset + bytes);
    }
    std::sort(covered.begin(), covered.end());
    std::uint64_t at = 0;
    for (const auto& [begin, end] : covered) {
        if (begin > at) journal->noDataBetween(at, begin);
        // Stretches may overlap or lie inside one another, so the end never moves back. With
        // [0,1000), [500,800) and [1200,1500) covered in 2000 bytes, the gaps told are [1000,1200)
        // and [1500,2000).
        at = std::max(at, end);
    }
    if (length > at) journal->noDataBetween(at, length);
}

} // namespace

std::int32_t Par2Check::sourceIndex(const std::string& path) {
    // The size before the push is the index the new path will get. A known path keeps its old
    // index, so `sources` holds no path twice and locations already recorded stay right.
    const auto [it, added] = sourceIndices_.emplace(path, static_cast<std::int32_t>(sources.size()));
    if (added) sources.push_back(path);
    return it->second;
}

void Par2Check::record(const std::vector<FoundSlice>& found, std::int32_t source) {
    for (const FoundSlice& slice : found) {
        SliceLocation& location = located[slice.key.member][slice.key.slice];
        // The first location wins. A later file that holds the same slice changes nothing, so the
        // order in which files are searched decides where a slice is read from.
        if (!location.found()) location = {source, slice.offset};
    }
}

// Starts from empty locations, so one object can check again or take another set. On a cancelled
// run it returns early: members not reached keep their earlier status, and `located` is only
// partly filled.
void Par2Check::run(Par2Set& set, const Par2CheckOptions& options) {
    sources.clear();
    sourceIndices_.clear();
    located.assign(set.members.size(), {});
    for (std::size_t m = 0; m < set.members.size(); ++m) located[m].resize(set.members[m].slices.size());
    const SliceIndex index(set);

    // Each member in its own file.
    cancelled = false;
    // Cleared before the first chance to cancel, so that a stopped check does not leave the
    // previous run's verdict behind.
    missingBlocks = 0;
    repairNeeded = false;
    repairable = false;
    refusal.clear();
    // Members whose length is right are hashed whole on every core at once,
    // several side by side per core, ahead of this loop.
    std::vector<std::string> wholePaths;
    // For each member its place in `wholePaths`, which is also its place among the pool's results,
    // or kNotHashed.
    std::vector<std::size_t> wholeHash(set.members.size(), kNotHashed);
    // Taken before any byte is read: a file changed while it is hashed keeps
    // no identity.
    std::vector<std::optional<FileIdentity>> identities(set.members.size());
    std::vector<bool> unchangedValid(set.members.size(), false);
    MemberPathJudge paths(set.memberRoot());
    std::vector<bool> inside(set.members.size(), false);
    for (std::size_t m = 0; m < set.members.size(); ++m) {
        const Par2Member& member = set.members[m];
        // A member whose path leads outside gets neither an identity nor a place in the pool, so
        // its file is not hashed; the loop below reports it.
        inside[m] = paths.staysInside(member.name);
        if (inside[m]) identities[m] = fileIdentity(set.memberPath(member));
        // Trusting the earlier result takes all of these: the option, a Valid status, an identity
        // stored with it, and the same identity now. If any fails, the file is hashed again.
        if (options.keepUnchangedValid && member.status == FileStatus::Valid && member.checkedAs &&
            identities[m] == member.checkedAs) {
            unchangedValid[m] = true;
            continue;
        }
        // An identity is a regular file's, with its size.
        if (member.size != 0 && identities[m] && identities[m]->size == member.size) {
            wholeHash[m] = wholePaths.size();
            wholePaths.push_back(set.memberPath(member));
        }
    }
    FileHashPool hashes(std::move(wholePaths), fileHashWorkerCount());

    SetJournal* journal = options.journal;
    if (journal != nullptr) journal->checkStarting();
    std::set<std::string> memberPaths;
    for (std::size_t m = 0; m < set.members.size(); ++m) {
        Par2Member& member = set.members[m];
        const std::string path = set.memberPath(member);
        // Noted before any `continue`, so that the later search of other files leaves out each
        // member's own path, whatever became of the member.
        memberPaths.insert(path);
        // Must stand before the first `continue`: its destructor then reports each way this
        // iteration can end.
        const MemberOutcome outcome(journal, member, cancelled);
        if (unchangedValid[m]) {
            if (journal != nullptr) journal->memberOpening(member.name);
            const std::int32_t source = sourceIndex(path);
            member.blocksIntact = member.blockCount();
            for (std::uint32_t k = 0; k < member.blockCount(); ++k) {
                // In a valid file, slice k lies at k times the slice size: slice 3 of 4096-byte
                // slices is at 12288. The file is not read here.
                located[m][k] = {source, std::uint64_t{k} * set.sliceSize};
            }
            continue;
        }
        const std::string step = "Validating  --  " + member.name;
        // The share of members already done: at the third of four, m is 2 and this gives 50.
        const float percent = 100.0f * static_cast<float>(m) / static_cast<float>(set.members.size());
        if (options.progress != nullptr && !options.progress(options.progressContext, step, percent)) {
            cancelled = true;
            return;
        }
        // The last check's results are dropped only here, after the branch above that relies on
        // them.
        member.blocksIntact = 0;
        member.held = false;
        member.foundAs.clear();
        member.checkedAs.reset();
        if (!inside[m]) {
            setStatus(member, FileStatus::Error,
                      "Refused: the path leads out of the set's directory through a symbolic link");
            continue;
        }
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            // Both mean there is no such file, which a repair can make anew. Other failures become
            // an Error, because something may be there that cannot be looked at, and an Error on a
            // recoverable member can block the repair.
            if (errno == ENOENT || errno == ENOTDIR) {
                setStatus(member, FileStatus::Missing, "Missing");
            } else {
                setStatus(member, FileStatus::Error, std::strerror(errno));
            }
            continue;
        }
        if (!S_ISREG(status.st_mode)) {
            setStatus(member, FileStatus::Error, "Not a regular file");
            continue;
        }
        if (journal != nullptr) journal->memberOpening(member.name);
        const auto sizeOnDisk = static_cast<std::uint64_t>(status.st_size);
        const std::int32_t source = sourceIndex(path);
        // A file of another length cannot have the right content, so it goes straight to the slice
        // search without being hashed.
        if (sizeOnDisk == member.size) {
            Md5Digest digest{};
            std::string failure;
            // Files the pool did not take (empty, or changed in between) are hashed here.
            if (wholeHash[m] != kNotHashed) {
                // A large file takes a while: progress is told again
                // meanwhile, so that the window keeps answering and a Stop
                // is heard.
                const FileHashPool::Result* waited = hashes.waitReporting(wholeHash[m], [&] {
                    return options.progress == nullptr || options.progress(options.progressContext, step, percent);
                });
                // No result means the callback above asked to stop; a failed read comes back as a
                // result with `hashed` false.
                if (waited == nullptr) {
                    cancelled = true;
                    return;
                }
                const FileHashPool::Result& hashed = *waited;
                digest = hashed.digest;
                failure = hashed.failure;
                if (!hashed.hashed) {
                    setStatus(member, FileStatus::Error, check_texts::unreadableText(failure));
                    continue;
                }
            } else if (!hashFileBytes(path, digest, ~std::uint64_t{0}, &failure)) {
                setStatus(member, FileStatus::Error, check_texts::unreadableText(failure));
                continue;
            }
            if (digest == member.fileMd5) {
                setStatus(member, FileStatus::Valid, "Valid");
                // The identity from before the hashing must still hold after it. If the file
                // changed in between, it is called valid but no identity is kept, so the next
                // check hashes it again.
                if (identities[m] == fileIdentity(path)) {
                    member.checkedAs = identities[m];
                    member.checkedAt = static_cast<std::int64_t>(std::time(nullptr));
                }
                member.blocksIntact = member.blockCount();
                for (std::uint32_t k = 0; k < member.blockCount(); ++k) {
                    // Replaces any location recorded from an earlier member's damaged file, so a
                    // valid member is read from its own file.
                    located[m][k] = {source, std::uint64_t{k} * set.sliceSize};
                }
                continue;
            }
        }
        // Reached with a wrong length or a wrong hash. The index covers the whole set, so slices
        // of other members lying in this file are found as well.
        std::vector<FoundSlice> found;
        std::string error;
        if (!findSlices(path, index, found, error)) {
            setStatus(member, FileStatus::Error, "Unable to read the file: " + error);
            continue;
        }
        record(found, source);
        tellEmptyStretches(journal, set, found, sizeOnDisk);
        // Only this member's slices count as its intact blocks, and each once; what the file holds
        // of other members has already gone into `located`.
        std::set<std::uint32_t> own;
        for (const FoundSlice& slice : found) {
            if (slice.key.member == m) own.insert(slice.key.slice);
        }
        member.blocksIntact = static_cast<std::uint32_t>(own.size());
        setStatus(member, FileStatus::Corrupt, damageText(member, sizeOnDisk));
    }

    // Other files: a member's whole content under another name, then (when
    // asked) any slices they hold.
    std::vector<std::string> candidates = options.extraFiles;
    const std::set<std::string> explicitFiles(options.extraFiles.begin(), options.extraFiles.end());
    // The folders of damaged members; asked to scan the directory, the set's
    // own and every member's folder, where a joined or renamed file is as
    // likely to be.
    std::set<std::string> directories;
    // The empty string stands for the set's own directory.
    if (options.scanDirectory) directories.insert("");
    for (const Par2Member& member : set.members) {
        const bool damaged = member.status == FileStatus::Missing || member.status == FileStatus::Corrupt;
        if (options.scanDirectory || (damaged && !options.namedOnly)) {
            directories.insert(directoryOf(member.name));
        }
    }
    std::set<std::string> recoveryPaths;
    for (const Par2RecoveryFile& file : set.recoveryFiles) recoveryPaths.insert(set.recoveryFilePath(file));
    for (const std::string& relative : directories) {
        // Asks about a made-up entry inside the folder, so that the folder itself is judged as
        // part of the path.
        if (!relative.empty() && !paths.staysInside(relative + "/x")) continue;
        const std::string where = relative.empty() ? set.memberRoot() : joinPath(set.memberRoot(), relative);
        const std::unique_ptr<DIR, DirectoryCloser> listing(::opendir(where.c_str()));
        // A folder that is absent or cannot be listed gives no candidates; the check goes on
        // without it.
        if (!listing) continue;
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(listing.get())) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || hasPar2Extension(name) || isStagedFileName(name)) continue;
            names.push_back(name);
        }
        // readdir promises no order. Sorted names make the same candidate win on each run when
        // several files would do.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = joinPath(where, name);
            // Files named by the caller are in the list already and would otherwise be searched
            // twice.
            if (recoveryPaths.count(path) == 0 && explicitFiles.count(path) == 0) candidates.push_back(path);
        }
    }

    const auto shownName = [&set](const std::string& path) {
        const std::string& root = set.memberRoot();
        // Comparing with the slash included keeps a sibling folder from matching: under root
        // /data/set, /data/set/a/b.bin is shown as a/b.bin, while /data/set2/b.bin stays whole.
        return path.compare(0, root.size() + 1, root + "/") == 0 ? path.substr(root.size() + 1) : path;
    };
    const bool allValid = std::all_of(set.members.begin(), set.members.end(), [](const Par2Member& member) {
        return member.status == FileStatus::Valid;
    });
    if (journal != nullptr && !allValid) journal->extraFilesStarting();
    std::set<std::string> used;
    for (const std::string& path : candidates) {
        // Folders may have been listed even so, when a directory scan was asked for; their files
        // are dropped here.
        if (options.namedOnly && explicitFiles.count(path) == 0) continue;
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) continue;
        Md5Digest first{};
        bool firstHashed = false;
        for (std::size_t m = 0; m < set.members.size(); ++m) {
            Par2Member& member = set.members[m];
            const bool wanted = member.status == FileStatus::Missing || member.status == FileStatus::Corrupt;
            // The length costs nothing to compare, so it rules out most files before any byte is
            // read. A member's own path is left out because it was judged in the loop above.
            if (!wanted || member.size != static_cast<std::uint64_t>(status.st_size) ||
                path == set.memberPath(member)) {
                continue;
            }
            // Hashed at most once per candidate, when the first member of the same length turns
            // up. If it cannot be read, no other member could be compared either, hence the break.
            if (!firstHashed && !hashFileBytes(path, first, par2_format::kFirstBytesHashed)) break;
            firstHashed = true;
            Md5Digest whole{};
            // Evaluated left to right: the whole file is read only after its beginning has
            // matched.
            if (first != member.first16kMd5 || !hashFileBytes(path, whole) || whole != member.fileMd5) continue;
            const std::int32_t source = sourceIndex(path);
            for (std::uint32_t k = 0; k < member.blockCount(); ++k) {
                // Overwrites what was recorded before, so that all of the member's slices come
                // from this one complete file.
                located[m][k] = {source, std::uint64_t{k} * set.sliceSize};
            }
            member.blocksIntact = member.blockCount();
            member.foundAs = shownName(path);
            // With this status the member is no longer wanted, so a second copy under another name
            // does not take its place.
            setStatus(member, FileStatus::Misnamed, "Found under the name " + member.foundAs);
            used.insert(path);
            if (journal != nullptr) {
                journal->extraFileOpening(member.foundAs);
                journal->extraFileChecked(member.foundAs, member.name, true, member.blockCount(),
                                          member.blockCount());
            }
            // One file stands in for one member; another member with the same content needs a copy
            // of its own.
            break;
        }
    }
    for (const std::string& path : candidates) {
        // A member's own file was searched above, for every member's blocks.
        const bool scan = (explicitFiles.count(path) != 0 || options.scanDirectory) &&
                          memberPaths.count(path) == 0;
        // A file already matched whole has given its slices and been reported, so it is not
        // searched again.
        if (!scan || used.count(path) != 0) continue;
        if (journal != nullptr) journal->extraFileOpening(shownName(path));
        std::vector<FoundSlice> found;
        std::string error;
        // The path enters `sources` only when it has slices to offer.
        if (findSlices(path, index, found, error) && !found.empty()) record(found, sourceIndex(path));
        if (journal != nullptr) {
            tellEmptyStretches(journal, set, found, fileLength64(path));
            const auto [member, blocks] = mostFoundMember(found);
            // With no blocks found the member index means nothing, so the name is left empty and
            // the total is 0.
            journal->extraFileChecked(shownName(path), blocks == 0 ? std::string() : set.members[member].name,
                                      false, blocks, blocks == 0 ? 0 : set.members[member].blockCount());
        }
    }

    // A file another program writes is left to it, but the slices it holds
    // now still count towards the others' rebuild: each was confirmed by its
    // MD5 as it was found, and a rebuilt file is published only when it hashes
    // right, so a slice that changes after this read cannot get into one.
    for (std::size_t m = 0; m < set.members.size(); ++m) {
        Par2Member& member = set.members[m];
        const std::string path = set.memberPath(member);
        // Only a member that ended in Error is asked about; one found damaged, missing or valid is
        // never held.
        member.held = member.status == FileStatus::Error && writeActivity(path) == WriteActivity::Writing;
        if (!member.held) continue;
        std::vector<FoundSlice> found;
        std::string error;
        // WhileWritten::Read lets the search read the file although it is being written.
        if (!findSlices(path, index, found, error, WhileWritten::Read)) continue;
        record(found, sourceIndex(path));
        // Counts the member's blocks whose recorded location is this file. A block found earlier
        // in another file keeps that location and is not counted here.
        member.blocksIntact = static_cast<std::uint32_t>(
            std::count_if(located[m].begin(), located[m].end(), [&](const SliceLocation& l) {
                return l.found() && sources[static_cast<std::size_t>(l.source)] == path;
            }));
    }
    missingBlocks = 0;
    repairNeeded = false;
    bool blocked = false;
    bool rebuildable = false;
    for (std::size_t m = 0; m < set.members.size(); ++m) {
        const Par2Member& member = set.members[m];
        // Members outside the recovery set cannot be rebuilt, so their state has no part in the
        // verdict.
        if (!member.recoverable || member.status == FileStatus::Valid) continue;
        repairNeeded = true;
        // One recoverable file that cannot be read or judged stops the repair as a whole, unless
        // another program is writing it.
        if (member.status == FileStatus::Error && !member.held) blocked = true;
        // A held file is left alone, so a set where only held files are wrong has nothing to
        // repair.
        if (!member.held) rebuildable = true;
        // Held members count too: their absent slices are unknowns in the same solve as everyone
        // else's.
        missingBlocks += static_cast<std::uint32_t>(
            std::count_if(located[m].begin(), located[m].end(), [](const SliceLocation& l) { return !l.found(); }));
    }
    recoveryBlocks = static_cast<std::uint32_t>(set.recoverySlices.size());
    // Each missing slice uses up one recovery slice: 8 can replace up to 8, and a ninth missing
    // one makes the repair impossible. A misnamed file misses none, so it is repairable even
    // without recovery slices.
    repairable = rebuildable && !blocked && missingBlocks <= recoveryBlocks;
    // Said now rather than by the repair: a crafted set claims as many
    // missing slices as it likes. The memory a solve takes is the repair's
    // to weigh, against the budget it is given.
    if (repairable && missingBlocks > kMaxSolvedTogether) {
        // Only the text is used from this plan, to tell the user why enough recovery slices still
        // do not help.
        refusal = planPar2Solve(missingBlocks, set.sliceSize, 0).refusal;
        repairable = false;
    }
    if (journal != nullptr) {
        CheckTally tally;
        tally.dataBlocks = set.inputSliceCount;
        // The min keeps the unsigned difference from wrapping: 10 slices with 3 missing leave 7,
        // and it never goes below 0.
        tally.blocksAvailable = set.inputSliceCount - std::min(set.inputSliceCount, missingBlocks);
        tally.recoveryBlocks = recoveryBlocks;
        for (const Par2Member& member : set.members) {
            switch (member.status) {
            case FileStatus::Valid: ++tally.validFiles; break;
            case FileStatus::Corrupt: ++tally.damagedFiles; break;
            case FileStatus::Misnamed: ++tally.misnamedFiles; break;
            // The journal's tally has no place for files that could not be read or judged, so they
            // are counted with the missing ones.
            case FileStatus::Missing:
            case FileStatus::Error:
            case FileStatus::Unknown: ++tally.missingFiles; break;
            }
        }
        tally.repairNeeded = repairNeeded;
        tally.repairable = repairable;
        journal->checkEnded(tally);
    }
}

// Compares shapes only: one entry per member and one per block, as a run on this set leaves them.
// True does not mean that each slice was found, but it makes indexing `located` by this set's
// members and blocks stay in range.
bool Par2Check::placed(const Par2Set& set) const {
    if (located.size() != set.members.size()) return false;
    for (std::size_t m = 0; m < set.members.size(); ++m) {
        if (located[m].size() != set.members[m].blockCount()) return false;
    }
    return true;
}

} // namespace vorlan
