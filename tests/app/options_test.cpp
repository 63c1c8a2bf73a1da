// SPDX-License-Identifier: MIT
#include "app/options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/scoped_environment.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

// Runs the option functions against a settings file in a temporary directory, which the fixture
// selects through XDG_CONFIG_HOME before a test body starts. The tests read defaults, write values
// and read them back, partly through a SettingsStore opened on the same file, to show where a
// value lands. Overrides are the exception to this isolation: they live in the process and outlast
// the fixture.
class OptionsTest : public ::testing::Test {
protected:
    testing::TempDirectory dir;
    // Must stay below dir: its initialiser reads dir's path, and destruction in reverse order ends
    // the environment change before the directory object goes.
    testing::ScopedEnvironment config{"XDG_CONFIG_HOME", dir.path().string()};
};

TEST_F(OptionsTest, AnEmptyStoreGivesEveryDefault) {
    const struct {
        IntegerOption option;
        std::uint32_t expected;
    } table[] = {
        {options::optionsSet, 0},         {options::checkOnLoad, 1},
        {options::repairAfterLoad, 0},    {options::fixAfterCheck, 0},
        {options::fixBeforeRepair, 0},    {options::rememberStates, 1},
        {options::loadAfterCreate, 1},    {options::associatePAR, 1},
        {options::memoryPercent, 10},     {options::downloadMonitorInterval, 10},
        {options::disableOverlappingIO, 0}, {options::highContrastColors, 0},
        {options::saveWindowPos, 1},      {options::windowX, 12345},
        {options::windowY, 12345},        {options::windowW, 12345},
        {options::snapToDesktopEdges, 1}, {options::recoveryRatio, 10},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.option.name));
        EXPECT_EQ(readOption(row.option), row.expected);
        // The flag has to agree with the number, so 12345 counts as on just as 1 does.
        EXPECT_EQ(readFlag(row.option), row.expected != 0);
    }
    EXPECT_EQ(readLastDirectory(), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "Hollowmere"));  // reading creates nothing
}

TEST_F(OptionsTest, WritesLandInTheOptionsSectionOfTheUsersStore) {
    ASSERT_TRUE(writeOption(options::memoryPercent, 35));
    ASSERT_TRUE(writeOption(options::checkOnLoad, 0));
    ASSERT_TRUE(writeLastDirectory("/data/sets with space"));
    EXPECT_EQ(readOption(options::memoryPercent), 35u);
    EXPECT_FALSE(readFlag(options::checkOnLoad));
    EXPECT_EQ(readLastDirectory(), "/data/sets with space");

    // A store opened directly on the expected file shows which path, section and name the option
    // functions used, which reading back through them could not.
    SettingsStore store(dir / "Hollowmere/Vorlan.ini");
    EXPECT_EQ(store.readInteger("Options", "memoryPercent", 0), 35u);
    // Any non-zero value means on; names differing in case are one value.
    ASSERT_TRUE(store.writeInteger("options", "CHECKONLOAD", 7));
    EXPECT_TRUE(readFlag(options::checkOnLoad));
    // This option is built here with default 1 and a third spelling of the name, so the 7 can only
    // come from the stored value.
    EXPECT_EQ(readOption(IntegerOption{"checkonload", 1}), 7u);
}

// Several options go in one write, and none when all are stored already:
// the file is not replaced (its inode stays).
TEST_F(OptionsTest, SeveralOptionsAreWrittenTogetherAndOnlyWhenChanged) {
    ASSERT_TRUE(writeOption(options::memoryPercent, 35));
    const std::filesystem::path file = dir / "Hollowmere/Vorlan.ini";
    // A write that puts a new file in place of the old one changes the inode number; an equal
    // number therefore shows that no replacement took place.
    const auto inodeOf = [&file] {
        struct stat status {};
        EXPECT_EQ(::stat(file.c_str(), &status), 0);
        return status.st_ino;
    };
    const ino_t first = inodeOf();
    // memoryPercent is 35 already, but the two window values are new, and one changed value is
    // enough to cause the write.
    ASSERT_TRUE(writeOptions({{options::windowX, 10}, {options::windowY, 20}, {options::memoryPercent, 35}}));
    const ino_t second = inodeOf();
    EXPECT_NE(second, first);
    EXPECT_EQ(readOption(options::windowX), 10u);
    EXPECT_EQ(readOption(options::windowY), 20u);
    ASSERT_TRUE(writeOptions({{options::windowX, 10}, {options::windowY, 20}}));
    EXPECT_EQ(inodeOf(), second);
}

} // namespace
} // namespace vorlan

namespace vorlan {
namespace {

TEST_F(OptionsTest, AnOverrideWinsOverTheStoreForTheRestOfTheProcess) {
    // A name of its own, so the process-wide override cannot leak into other tests.
    const IntegerOption option{"overriddenInThisTestOnly", 10};
    ASSERT_TRUE(writeOption(option, 40));
    // Zero differs from the stored 40 both as a number and as a flag, so both readers show whether
    // the override is used.
    overrideOption(option, 0);
    EXPECT_EQ(readOption(option), 0u);
    EXPECT_FALSE(readFlag(option));
    // Writes still reach the store; the override keeps answering.
    ASSERT_TRUE(writeOption(option, 55));
    EXPECT_EQ(readOption(option), 0u);
    EXPECT_EQ(SettingsStore(dir / "Hollowmere/Vorlan.ini").readInteger("Options", option.name, 0),
              55u);
}

} // namespace
} // namespace vorlan
