// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "set/file_status.h"

namespace vorlan {

// The shape of a loaded set, as told once its files are read.
struct SetShape {
    std::uint64_t recoverableFiles = 0;
    std::uint64_t otherFiles = 0;
    std::uint64_t blockSize = 0;
    std::uint64_t dataBlocks = 0;  // of the recoverable files
    std::uint64_t dataBytes = 0;   // of the recoverable files
};

// Where a check left the set, in blocks.
struct CheckTally {
    std::uint64_t dataBlocks = 0;
    std::uint64_t blocksAvailable = 0;   // found whole somewhere
    std::uint64_t recoveryBlocks = 0;    // usable recovery blocks present
    std::uint64_t missingFiles = 0;
    std::uint64_t damagedFiles = 0;
    std::uint64_t misnamedFiles = 0;
    std::uint64_t validFiles = 0;
    bool repairNeeded = false;
    bool repairable = false;
};

// The shape of a set about to be created.
struct CreationPlan {
    std::uint64_t blockSize = 0;
    std::uint64_t sourceFiles = 0;
    std::uint64_t sourceBlocks = 0;
    std::uint64_t recoveryBlocks = 0;
    std::uint64_t recoveryFiles = 0;  // beside the index file
};

// What a set's operations did, step by step, for a front end that tells the
// person as it happens (a transcript in another program's words). Facts
// only, never wording; every call comes on the operation's thread, and each
// defaults to nothing, so that a format tells what it knows cheaply and a
// front end listens to what it shows.
class SetJournal {
public:
    virtual ~SetJournal() = default;

    // Loading: one PAR file read, with the packets (and recovery blocks
    // among them) that were new to the set; in the order they were read.
    virtual void parFileRead(const std::string& name, std::uint64_t newPackets,
                             std::uint64_t newRecoveryBlocks) {
        (void)name, (void)newPackets, (void)newRecoveryBlocks;
    }
    virtual void setShaped(const SetShape& shape) { (void)shape; }
    // The PAR files read hold no usable main packet: the set cannot load.
    virtual void mainPacketMissing() {}

    // The check: each data file in its own place, then (when a file is not
    // whole) the other files searched for their blocks.
    virtual void checkStarting() {}
    virtual void memberOpening(const std::string& name) { (void)name; }
    // blocksFound of blocksTotal found in the member's own file.
    virtual void memberChecked(const std::string& name, FileStatus status,
                               std::uint64_t blocksFound, std::uint64_t blocksTotal) {
        (void)name, (void)status, (void)blocksFound, (void)blocksTotal;
    }
    virtual void extraFilesStarting() {}
    virtual void extraFileOpening(const std::string& name) { (void)name; }
    // An extra file: the whole content of `member` (whole), or blocksFound
    // of its blocksTotal blocks, or (member empty) none of the set's blocks.
    virtual void extraFileChecked(const std::string& name, const std::string& member, bool whole,
                                  std::uint64_t blocksFound, std::uint64_t blocksTotal) {
        (void)name, (void)member, (void)whole, (void)blocksFound, (void)blocksTotal;
    }
    // A stretch of the file searched last, [begin, end) in bytes, where
    // none of the set's blocks was found.
    virtual void noDataBetween(std::uint64_t begin, std::uint64_t end) { (void)begin, (void)end; }
    virtual void checkEnded(const CheckTally& tally) { (void)tally; }

    // The repair: the recovery blocks a solve takes (none: it is skipped),
    // the rebuilt files written, and each read back before it was put in place.
    virtual void solveStarting(std::uint64_t recoveryBlocks) { (void)recoveryBlocks; }
    virtual void solveEnded() {}
    virtual void rebuildStarting() {}
    virtual void rebuiltWritten(std::uint64_t bytes) { (void)bytes; }
    virtual void rebuiltVerified(const std::string& name, bool whole) { (void)name, (void)whole; }

    // Creation: the shape chosen, each source file as it is taken, and the
    // recovery data's bytes once every PAR file is written.
    virtual void creationPlanned(const CreationPlan& plan) { (void)plan; }
    virtual void sourceFileOpening(const std::string& name) { (void)name; }
    virtual void creationEnded(std::uint64_t recoveryBytes) { (void)recoveryBytes; }
};

// A journal that keeps nothing, for operations nobody listens to.
inline SetJournal& silentJournal() {
    static SetJournal silent;
    return silent;
}

} // namespace vorlan
