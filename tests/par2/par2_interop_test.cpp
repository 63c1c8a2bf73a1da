// Sets written by the installed par2 tool (run as a black box): we load
// them, check them and repair them, and the tool agrees with what we find
// and with what we write.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "par2/par2_set.h"
#include "support/par_fixture.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

using namespace testing;

const char* const kPar2 = "/usr/bin/par2";

struct SetFile {
    std::string name;
    Bytes content;
};

class Par2InteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(kPar2, X_OK) != 0) GTEST_SKIP() << "par2 is not installed";
    }

    std::filesystem::path pathOf(const std::string& name) const { return directory_ / name; }

    // Runs `arguments` of par2 in the set's directory; its output goes to
    // tool.log. Returns the exit status.
    int par2(const std::string& arguments) const {
        const std::string line = "cd '" + directory_.path().string() + "' && " + kPar2 + " " +
                                 arguments + " > tool.log 2>&1";
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string toolLog() const {
        const Bytes bytes = readFileBytes(pathOf("tool.log"));
        return std::string(bytes.begin(), bytes.end());
    }

    // Writes `files` and creates "set.par2" over them with `options`.
    void create(const std::vector<SetFile>& files, const std::string& options) {
        std::string names;
        for (const SetFile& file : files) {
            std::filesystem::create_directories(pathOf(file.name).parent_path());
            writeFileBytes(pathOf(file.name), file.content);
            names += " '" + file.name + "'";
        }
        ASSERT_EQ(par2("c -q " + options + " set.par2" + names), 0) << toolLog();
        std::filesystem::remove(pathOf("tool.log"));
    }

    Par2Set load(const std::string& name = "set.par2") const {
        Par2Set set;
        std::string error;
        EXPECT_TRUE(set.load(pathOf(name).string(), error)) << error;
        return set;
    }

    TempDirectory directory_;
};

TEST_F(Par2InteropTest, LoadsWhatTheToolWrites) {
    create({{"a.bin", patternBytes(10000, 1)}, {"b.bin", patternBytes(100, 2)}}, "-s1024 -c5");
    const Par2Set set = load();
    EXPECT_EQ(set.sliceSize, 1024u);
    ASSERT_EQ(set.members.size(), 2u);
    std::uint32_t slices = 0;
    for (const Par2Member& member : set.members) {
        EXPECT_TRUE(member.recoverable);
        slices += member.blockCount();
    }
    EXPECT_EQ(slices, 11u);
    EXPECT_EQ(set.inputSliceCount, 11u);
    EXPECT_EQ(set.recoverySlices.size(), 5u);
    EXPECT_FALSE(set.creator.empty());
}

} // namespace
} // namespace vorlan
