// SPDX-License-Identifier: MIT
#include "app/file_system.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_directory.h"

namespace vorlan {
namespace {

// Checks the size formatting and the file queries, the latter on real entries in a temporary
// directory: a missing name, an empty file, a short one, one beyond 4 GiB, a directory and a
// dangling link. The same paths go through several functions, so their different answers for one
// entry stand side by side.
TEST(FormatSizeTest, PicksTheUnitByThreshold) {
    // The unit is chosen before rounding: 1048575 is below the MB threshold, so it stays in KB
    // although 1023.999 prints as 1024.00.
    const struct {
        std::uint64_t count;
        const char* text;
    } table[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.00KB"},
        {1536, "1.50KB"},
        {1048575, "1024.00KB"},
        {1048576, "1.00MB"},
        {1073741823, "1024.00MB"},
        {1073741824, "1.00GB"},
        {4294967295u, "4.00GB"},
        {5ull << 30, "5.00GB"},            // beyond 32 bits: not wrapped
        {(4ull << 30) + 512, "4.00GB"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(formatSize(row.count), row.text) << row.count;
    }
}

TEST(FileSystemTest, LengthsExistenceAndKinds) {
    testing::TempDirectory dir;
    const std::string empty = dir / "empty", data = dir / "data", big = dir / "big";
    std::ofstream(empty).close();
    std::ofstream(data) << "12345";
    // The target is not created, so the link's name exists with nothing behind it.
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    {
        std::ofstream create(big);
    }
    // The length needs 33 bits, which makes the 32-bit and 64-bit length functions give different
    // answers below.
    std::filesystem::resize_file(big, (4ull << 30) + 7);  // sparse

    const std::string missing = dir / "missing", dangling = dir / "dangling";
    const std::string directory = dir.path().string();
    EXPECT_EQ(getFileLength(missing), 0u);
    EXPECT_EQ(getFileLength(empty), 0u);
    EXPECT_EQ(getFileLength(data), 5u);
    EXPECT_EQ(getFileLength(directory), 0u);
    EXPECT_EQ(getFileLength(big), 7u);  // low 32 bits
    EXPECT_EQ(fileLength64(big), (4ull << 30) + 7);
    EXPECT_EQ(fileLength64(directory), 0u);

    EXPECT_FALSE(fileExists(missing));
    EXPECT_TRUE(fileExists(empty));
    EXPECT_TRUE(fileExists(directory));
    EXPECT_TRUE(fileExists(dangling));  // the name is taken
    EXPECT_TRUE(isDirectory(directory));
    EXPECT_FALSE(isDirectory(data));
    EXPECT_FALSE(isDirectory(missing));

    EXPECT_EQ(joinPath("/a/b", "c.par"), "/a/b/c.par");
    EXPECT_GT(totalPhysicalMemory(), 16ull << 20);
}

} // namespace
} // namespace vorlan
