// SPDX-License-Identifier: MIT
// New PAR 2.0 sets against the installed par2 tool (run as a black box):
// for the same files, block size and recovery layout every packet but the
// creator's is the same bytes, in the same places; the tool verifies our
// sets and repairs them from our recovery slices; and a failed or stopped
// creation leaves no PAR file.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/file_faults.h"
#include "par2/create_plan.h"
#include "par2/packet.h"
#include "par2/par2_creator.h"
#include "par2/par2_format.h"
#include "support/par_fixture.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Compares sets made by createPar2Set with those of the par2 tool, and lets the tool verify and
// repair ours. A CreateCase describes the inputs and layout; writeInputs creates the files, jobFor
// turns the case into a job, and the table test turns the same case into the tool's options. Input
// content depends only on size and position in the list, so two directories get equal files and
// later checks can compute the content again. The remaining tests inject file errors, cancel, or
// submit jobs that must be refused.
const char* const kPar2 = "/usr/bin/par2";

struct InputSpec {
    std::string name;
    std::size_t size;
};

struct CreateCase {
    // A short case gets doubling sizes, a file count left to the scheme, exponents from 0 and a 64
    // MiB budget, so table rows name only what they change.
    CreateCase(const char* what_, std::vector<InputSpec> files_, std::uint64_t sliceSize_,
               std::uint32_t recoveryCount_, RecoveryFileScheme scheme_ = RecoveryFileScheme::Doubling,
               std::optional<std::uint32_t> fileCount_ = std::nullopt, std::uint32_t firstExponent_ = 0,
               std::size_t memoryBudget_ = std::size_t{64} << 20)
        : what(what_), files(std::move(files_)), sliceSize(sliceSize_), recoveryCount(recoveryCount_),
          scheme(scheme_), fileCount(fileCount_), firstExponent(firstExponent_), memoryBudget(memoryBudget_) {}

    const char* what;
    std::vector<InputSpec> files;
    std::uint64_t sliceSize;
    std::uint32_t recoveryCount;
    RecoveryFileScheme scheme;
    std::optional<std::uint32_t> fileCount;
    std::uint32_t firstExponent;
    std::size_t memoryBudget;
};

// gtest finds this by argument lookup, which needs it in the namespace of CreateCase, and then
// shows a failing case by its text instead of its raw bytes.
void PrintTo(const CreateCase& c, std::ostream* out) { *out << c.what; }

// The packets of a file, whole, in order.
std::vector<Bytes> packetsOf(const fs::path& path) {
    const Bytes bytes = readFileBytes(path);
    std::vector<Bytes> packets;
    std::size_t at = 0;
    while (at < bytes.size()) {
        PacketHeader header;
        // The order matters: a whole header must be left before readPacketHeader reads it, and the
        // length is valid only after that. Comparing it with the bytes left avoids a sum that
        // could overflow.
        if (bytes.size() - at < par2_format::kHeaderSize || !readPacketHeader(bytes.data() + at, header) ||
            header.length > bytes.size() - at) {
            // Not fatal, so the packets found so far are returned, and the caller's comparison of
            // counts then fails as well.
            ADD_FAILURE() << "no packet at " << at << " of " << path;
            break;
        }
        packets.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + header.length));
        at += header.length;
    }
    return packets;
}

bool isCreator(const Bytes& packet) {
    // Reads the type field without a size check, so the packet must hold a full header, as those
    // from packetsOf do.
    return std::equal(par2_format::kCreatorType.begin(), par2_format::kCreatorType.end(),
                      packet.begin() + par2_format::kTypeOffset);
}

std::vector<std::string> par2FileNames(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 5 && name.substr(name.size() - 5) == ".par2") names.push_back(name);
    }
    // A directory is listed in no fixed order; sorting lets the two lists be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

class Par2CreatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips every test built on this fixture, including those that never run the tool.
        if (::access(kPar2, X_OK) != 0) GTEST_SKIP() << "par2 is not installed";
    }

    // Runs par2 with `arguments` in `directory`; returns its exit status.
    int par2(const fs::path& directory, const std::string& arguments) const {
        // The log goes to scratch_, outside the tested directories, so it does not disturb checks
        // of what they contain. Each run overwrites it, so toolLog shows the latest run only.
        const std::string line = "cd '" + directory.string() + "' && " + kPar2 + " " + arguments +
                                 " > '" + (scratch_ / "tool.log").string() + "' 2>&1";
        const int status = std::system(line.c_str());
        // A tool ended by a signal has no exit status; -1 keeps that from passing as success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string toolLog() const {
        const Bytes bytes = readFileBytes(scratch_ / "tool.log");
        return std::string(bytes.begin(), bytes.end());
    }

    void writeInputs(const fs::path& directory, const std::vector<InputSpec>& files) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            // Names may contain subdirectories, which must exist before the file is written.
            fs::create_directories((directory / files[i].name).parent_path());
            writeFileBytes(directory / files[i].name, patternBytes(files[i].size, static_cast<std::uint32_t>(i + 3)));
        }
    }

    Par2CreateJob jobFor(const CreateCase& c, const fs::path& directory) {
        Par2CreateJob job;
        std::uint64_t largest = 0;
        for (const InputSpec& file : c.files) {
            job.files.push_back({(directory / file.name).string(), file.name, true});
            // The slice count of the largest file caps the file sizes of the Limited scheme; 5120
            // bytes in blocks of 512 give a cap of 10.
            largest = std::max(largest, slicesOf(file.size, c.sliceSize));
        }
        job.sliceSize = c.sliceSize;
        job.firstExponent = c.firstExponent;
        std::string error;
        job.recoveryFileSizes = recoveryFileSizes(c.scheme, c.recoveryCount, c.fileCount, largest, error);
        EXPECT_TRUE(error.empty()) << error;
        job.outputDirectory = directory.string();
        // Must match the set.par2 given to the tool, since the table test compares file names.
        job.baseName = "set";
        job.creator = "Created by a test.";
        job.memoryBudget = c.memoryBudget;
        return job;
    }

    TempDirectory scratch_;
};

class Par2CreatorTable : public Par2CreatorTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(Par2CreatorTable, PacketsAndRecoverySlicesAreTheToolsBytes) {
    const CreateCase& c = GetParam();
    const fs::path theirs = scratch_ / "theirs";
    const fs::path ours = scratch_ / "ours";
    writeInputs(theirs, c.files);
    writeInputs(ours, c.files);

    std::string options = "-q -s" + std::to_string(c.sliceSize) + " -c" + std::to_string(c.recoveryCount);
    // Doubling is the tool's default and needs no switch.
    if (c.scheme == RecoveryFileScheme::Uniform) options += " -u";
    if (c.scheme == RecoveryFileScheme::Limited) options += " -l";
    if (c.fileCount) options += " -n" + std::to_string(*c.fileCount);
    if (c.firstExponent != 0) options += " -f" + std::to_string(c.firstExponent);
    std::string names;
    for (const InputSpec& file : c.files) names += " '" + file.name + "'";
    ASSERT_EQ(par2(theirs, "c " + options + " set.par2" + names), 0) << toolLog();

    Par2CreateResult result;
    std::string error;
    ASSERT_TRUE(createPar2Set(jobFor(c, ours), result, error)) << error;

    const std::vector<std::string> files = par2FileNames(theirs);
    // The names carry the first exponent and block count of each volume, so equal lists already
    // show an equal layout.
    ASSERT_EQ(par2FileNames(ours), files);
    ASSERT_EQ(result.written.size(), files.size());
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::vector<Bytes> expected = packetsOf(theirs / name);
        const std::vector<Bytes> actual = packetsOf(ours / name);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t p = 0; p < expected.size(); ++p) {
            // A creator packet names the program that wrote it, so its content may differ, but it
            // must stand at the same place in the order.
            ASSERT_EQ(isCreator(actual[p]), isCreator(expected[p])) << "packet " << p;
            if (!isCreator(expected[p])) {
                // Bytes 56 to 63 are the second half of the type field, the part that tells packet
                // types apart.
                ASSERT_TRUE(actual[p] == expected[p]) << "packet " << p << " of type " << std::string(expected[p].begin() + 56, expected[p].begin() + 64);
            }
        }
    }

    // The tool verifies our set and, when there are recovery blocks enough,
    // rebuilds a lost file from them.
    ASSERT_EQ(par2(ours, "v -q set.par2"), 0) << toolLog();
    // The smallest file needs the fewest recovery blocks, which lets as many cases as possible go
    // on to the repair.
    const InputSpec& lost = *std::min_element(c.files.begin(), c.files.end(),
                                              [](const InputSpec& a, const InputSpec& b) { return a.size < b.size; });
    // Repair needs a recovery block for each lost slice. The two cases with a single input stop
    // here: 100000 bytes in blocks of 1024 are 98 slices against 10 blocks, and the other case has
    // no recovery at all.
    if (slicesOf(lost.size, c.sliceSize) > c.recoveryCount) return;
    const Bytes original = readFileBytes(ours / lost.name);
    fs::remove(ours / lost.name);
    ASSERT_EQ(par2(ours, "r -q set.par2"), 0) << toolLog();
    EXPECT_TRUE(readFileBytes(ours / lost.name) == original);
}

std::vector<InputSpec> severalFiles() {
    // The sizes include a single byte, one byte more than 4096, and 65536, which fills blocks of a
    // power of two exactly. The names are not in sorted order.
    return {{"zeta.bin", 30000}, {"alpha.bin", 4097}, {"mid.dat", 65536}, {"beta", 1}, {"omega.txt", 12345}};
}

// More files than are read side by side, of lengths that end them at
// different times.
std::vector<InputSpec> manyFiles() {
    std::vector<InputSpec> files;
    for (std::size_t i = 0; i < 21; ++i) {
        // The product modulo 21 gives only 0, 7 and 14, so the lengths are 100, 7079 and 14058
        // bytes, seven files of each.
        files.push_back({"part" + std::to_string(i) + ".bin", 100 + 997 * ((i * 7) % 21)});
    }
    return files;
}

// The limited case has 31 blocks and a cap of 10, so its volumes hold 1, 2, 4, 4, 10 and 10
// blocks, counted from exponent 5. In the case of many passes, six blocks of 65536 bytes are 16
// times the budget of 24576, so the recovery data cannot be held at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, Par2CreatorTable,
    ::testing::Values(CreateCase{"one file", {{"data.bin", 100000}}, 1024, 10},
           CreateCase{"several files, three doubling files", severalFiles(), 512, 40, RecoveryFileScheme::Doubling, 3},
           CreateCase{"file smaller than a block, uniform", {{"tiny", 100}, {"big", 20000}}, 4096, 7,
                      RecoveryFileScheme::Uniform, 3},
           CreateCase{"subdirectories and a Unicode name", {{"sub/a.bin", 3000}, {"sub/deep/\xc3\xa9t\xc3\xa9.bin", 2000}, {"top", 100}},
                      512, 5},
           CreateCase{"limited sizes, first exponent 5", {{"s1", 5120}, {"s2", 5120}, {"s3", 4000}}, 512, 31,
                      RecoveryFileScheme::Limited, std::nullopt, 5},
           CreateCase{"four bytes a block, no recovery", {{"odd", 1001}}, 4, 0},
           CreateCase{"many passes over the data", severalFiles(), 65536, 6, RecoveryFileScheme::Uniform, 2, 0,
                      6 * 4096},
           CreateCase{"more files than are read at once", manyFiles(), 1024, 12}));

// Our recovery slices rebuild what was lost, in the tool's hands.
TEST_F(Par2CreatorTest, TheToolRepairsFromOurRecoverySlices) {
    const fs::path directory = scratch_ / "set";
    const std::vector<InputSpec> files = severalFiles();
    writeInputs(directory, files);
    CreateCase c{"repair", files, 1024, 20};
    Par2CreateResult result;
    std::string error;
    ASSERT_TRUE(createPar2Set(jobFor(c, directory), result, error)) << error;

    const Bytes lost = readFileBytes(directory / "alpha.bin");
    const Bytes damagedOriginal = readFileBytes(directory / "zeta.bin");
    fs::remove(directory / "alpha.bin");
    Bytes damaged = damagedOriginal;
    // Bytes 5000 to 6999 touch three blocks of 1024, and the removed alpha.bin has 4097 bytes,
    // five blocks. That makes 8 to rebuild, within the 20 available.
    for (std::size_t i = 5000; i < 7000; ++i) damaged[i] ^= 0x33;
    writeFileBytes(directory / "zeta.bin", damaged);
    // Shows that the damage is noticed, so the repair that follows has real work to do.
    ASSERT_NE(par2(directory, "v -q set.par2"), 0);

    ASSERT_EQ(par2(directory, "r -q set.par2"), 0) << toolLog();
    EXPECT_TRUE(readFileBytes(directory / "alpha.bin") == lost);
    EXPECT_TRUE(readFileBytes(directory / "zeta.bin") == damagedOriginal);
}

// A failure anywhere in writing, or a stop, leaves no PAR file and no
// temporary behind, and the inputs as they were.
TEST_F(Par2CreatorTest, FailureOrStopLeavesNoParFile) {
    const fs::path directory = scratch_ / "set";
    const std::vector<InputSpec> files = severalFiles();
    writeInputs(directory, files);
    const CreateCase c{"fault", files, 2048, 12};
    auto onlyInputsLeft = [&] {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(directory)) {
            // Every entry is counted, so a leftover temporary is caught whatever its name. This
            // works because all the inputs lie directly in the directory.
            ++count;
            EXPECT_NE(entry.path().extension(), ".par2") << entry.path();
        }
        EXPECT_EQ(count, files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_TRUE(readFileBytes(directory / files[i].name) ==
                        patternBytes(files[i].size, static_cast<std::uint32_t>(i + 3)));
        }
    };

    struct Fault {
        FileCall call;
        std::uint64_t ordinal;
        int error;
    };
    // The later ordinals let some calls succeed first, so cleanup must also undo finished work,
    // such as the renames before the third.
    for (const Fault fault : {Fault{FileCall::Write, 1, ENOSPC}, Fault{FileCall::Write, 9, ENOSPC},
                              Fault{FileCall::Write, 20, EIO}, Fault{FileCall::Sync, 2, EIO},
                              Fault{FileCall::Rename, 3, EXDEV}, Fault{FileCall::Open, 4, EMFILE}}) {
        SCOPED_TRACE(::testing::Message() << "call " << static_cast<int>(fault.call) << " #" << fault.ordinal);
        Par2CreateResult result;
        std::string error;
        {
            // The session ends with this block, so the checks after it read the directory without
            // injected faults.
            FileFaultSession session(directory.string(), {fault.call, fault.ordinal, fault.error});
            EXPECT_FALSE(createPar2Set(jobFor(c, directory), result, error));
            // Without this, a creation that failed for some other reason could pass for the
            // injected one.
            EXPECT_TRUE(session.fired());
        }
        EXPECT_NE(error.find(std::strerror(fault.error)), std::string::npos) << error;
        onlyInputsLeft();
    }

    Par2CreateJob job = jobFor(c, directory);
    int calls = 0;
    job.progressContext = &calls;
    // Returns true twice and false on the third call, which asks for the stop. The counter travels
    // through the context pointer because a lambda that becomes a plain function pointer cannot
    // capture.
    job.progress = [](void* context, const std::string&, float) { return ++*static_cast<int*>(context) < 3; };
    Par2CreateResult result;
    std::string error;
    EXPECT_FALSE(createPar2Set(job, result, error));
    EXPECT_TRUE(result.cancelled);
    onlyInputsLeft();
}

TEST_F(Par2CreatorTest, RefusesWhatItCannotWrite) {
    const fs::path directory = scratch_ / "set";
    writeInputs(directory, {{"a", 100}, {"b", 200}});
    CreateCase c{"refusals", {{"a", 100}, {"b", 200}}, 4, 2};
    std::string error;
    Par2CreateResult result;

    Par2CreateJob tooMany = jobFor(c, directory);  // 75 slices
    // Adds a second entry named a, and the error must quote the name that occurs twice.
    tooMany.files.push_back({(directory / "a").string(), "a", true});
    EXPECT_FALSE(createPar2Set(tooMany, result, error));
    EXPECT_NE(error.find("\"a\""), std::string::npos) << error;

    // At 4 bytes a slice this file alone makes 32769 slices, one over the limit that the error
    // must name.
    writeFileBytes(directory / "big", Bytes(32769 * 4, 1));
    Par2CreateJob slices = jobFor(c, directory);
    slices.files.push_back({(directory / "big").string(), "big", true});
    EXPECT_FALSE(createPar2Set(slices, result, error));
    EXPECT_NE(error.find("32768"), std::string::npos) << error;

    Par2CreateJob exponents = jobFor(c, directory);
    // Two recovery blocks would take exponents 65534 and 65535, and the second is past the highest
    // one allowed.
    exponents.firstExponent = 65534;
    EXPECT_FALSE(createPar2Set(exponents, result, error));
    EXPECT_NE(error.find("65534"), std::string::npos) << error;

    Par2CreateJob missing = jobFor(c, directory);
    missing.files[0].path = (directory / "nowhere").string();
    EXPECT_FALSE(createPar2Set(missing, result, error));
    EXPECT_NE(error.find("nowhere"), std::string::npos) << error;

    // Comes last because the planted file would stand in the way of any later job. It must keep
    // its content, and the first volume must not appear beside it.
    writeFileBytes(directory / "set.par2", bytesOf("mine"));
    EXPECT_FALSE(createPar2Set(jobFor(c, directory), result, error));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    EXPECT_TRUE(readFileBytes(directory / "set.par2") == bytesOf("mine"));
    EXPECT_FALSE(fs::exists(directory / "set.vol0+1.par2"));
}

} // namespace
} // namespace vorlan
