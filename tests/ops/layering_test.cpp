// SPDX-License-Identifier: MIT
// The layers of src/ as the includes draw them: each folder includes only
// itself and the folders below it, the two formats never each other, and
// above the formats only the format registry names either of them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace vorlan::testing {
namespace {

namespace fs = std::filesystem;

// What each folder of src/ may include besides itself.
const std::map<std::string, std::set<std::string>> kBelow = {
    {"app", {}},
    {"io", {"app"}},
    {"gf", {"app", "io"}},
    {"hash", {"app", "io"}},
    {"set", {"app", "io", "gf", "hash"}},
    {"par1", {"app", "io", "gf", "hash", "set"}},
    {"par2", {"app", "io", "gf", "hash", "set"}},
    // The registry alone reaches the formats; the rule below holds it to that.
    {"ops", {"app", "io", "gf", "hash", "set", "par1", "par2"}},
    {"ui", {"app", "io", "gf", "hash", "set", "ops"}},
    {"cli", {"app", "io", "gf", "hash", "set", "ops"}},
};
const char* const kRegistry = "ops/set_formats.cpp";

struct Include {
    std::string file;  // relative to src/
    std::string folder;
    std::string line;
};

std::vector<Include> includesOf(const fs::path& source) {
    static const std::regex kInclude(R"(^\s*#\s*include\s+"([a-z0-9_]+)/[^"]+")");
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (std::regex_search(line, match, kInclude)) {
                found.push_back({fs::relative(entry.path(), source).string(), match[1], line});
            }
        }
    }
    return found;
}

std::string folderOf(const std::string& file) { return file.substr(0, file.find('/')); }

TEST(LayeringTest, EveryIncludeRunsDownTheLayers) {
    const std::vector<Include> includes = includesOf(fs::path(VORLAN_SOURCE_DIR) / "src");
    ASSERT_GT(includes.size(), 100u) << "the sources were not found";
    for (const Include& include : includes) {
        const std::string folder = folderOf(include.file);
        const auto layer = kBelow.find(folder);
        ASSERT_NE(layer, kBelow.end()) << include.file << ": a folder outside the layers";
        const bool allowed = include.folder == folder || layer->second.count(include.folder) != 0;
        EXPECT_TRUE(allowed) << include.file << ": " << include.line;
    }
}

TEST(LayeringTest, OnlyTheRegistryNamesAFormatAboveTheFormats) {
    for (const Include& include : includesOf(fs::path(VORLAN_SOURCE_DIR) / "src")) {
        const std::string folder = folderOf(include.file);
        if (folder != "ops" && folder != "ui" && folder != "cli") continue;
        const bool format = include.folder == "par1" || include.folder == "par2";
        EXPECT_TRUE(!format || include.file == kRegistry) << include.file << ": " << include.line;
    }
}

} // namespace
} // namespace vorlan::testing
