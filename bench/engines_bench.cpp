// SPDX-License-Identifier: MIT
// A small driver that runs the two coding engines directly on a set in a
// directory, for bench/engines.sh (which times it against the peers).
//
//   engines_bench generate DIR SEED         20 files, about 524 MB in all
//   engines_bench generate DIR SEED COUNT BYTES
//                                           COUNT files of BYTES each
//   engines_bench create DIR VOLUMES        DIR/bench.par and volumes
//   engines_bench restore DIR               rebuilds the missing data files
//                                           of DIR/bench.par (the set counts
//                                           as checked: present files Valid)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/file_system.h"
#include "app/user_interface.h"
#include "par1/parity_set.h"
#include "par1/creation_engine.h"
#include "gf/gf_kernel.h"
#include "par1/recovery_engine.h"

namespace {

using namespace vorlan;

// Lets the engines run unattended: messages go to stderr, while progress, pause and event calls do
// nothing.
class ConsoleUi : public UserInterface {
public:
    void showMessage(const std::string& text, MessageIcon) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    // Answers no to every question without prompting, so a run never waits for input.
    bool askYesNo(const std::string&, MessageIcon) override { return false; }
    void setProgressRange(int, int) override {}
    void setProgressPosition(int) override {}
    void setProgressText(const std::string&) override {}
    void setStopEnabled(bool) override {}
    void setPauseChecked(bool) override {}
    void dispatchEvents(int) override {}
    void sleepFor(std::chrono::milliseconds) override {}
};

constexpr int kFileCount = 20;
constexpr std::uint64_t kTotalBytes = 524ull * 1000 * 1000;

// Picks files by the "data" prefix that generate gives them, which keeps bench.par and its volumes
// out of the list of sources.
std::vector<std::string> dataFileNames(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("data", 0) == 0) names.push_back(name);
    }
    // Directory iteration has no defined order; sorting gives create the same file order on every
    // run.
    std::sort(names.begin(), names.end());
    return names;
}

// With `fileSize` 0, sizes spread around the mean, none a multiple of 64 KiB.
int generate(const std::string& directory, unsigned seed, int fileCount = kFileCount,
             std::uint64_t fileSize = 0) {
    std::filesystem::create_directories(directory);
    // One generator supplies both sizes and contents, so the same seed and arguments reproduce the
    // same files. Adding or reordering a draw changes everything after it.
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> words(1 << 16);
    // 100 files still fit two digits (data00 to data99). Zero padding makes the name sort in
    // dataFileNames follow the numbers, with four digits up to 10000 files.
    const int digits = fileCount > 100 ? 4 : 2;
    for (int i = 0; i < fileCount; ++i) {
        // The mean is 524,000,000 / 20 = 26,200,000, so sizes run from 23,200,000 to 29,199,999
        // bytes. A BYTES argument of 0 also selects this spread, not empty files.
        const std::uint64_t size =
            fileSize != 0 ? fileSize : kTotalBytes / kFileCount - 3000000 + (random() % 6000000);
        char name[32];
        std::snprintf(name, sizeof name, "data%0*d.bin", digits, i);
        std::ofstream out(std::filesystem::path(directory) / name, std::ios::binary);
        std::uint64_t left = size;
        while (left != 0) {
            for (auto& word : words) word = random();
            // The buffer holds 65536 words, or 524,288 bytes. A file of 600,000 bytes is written
            // as 524,288 and then 75,712, though the buffer is refilled completely both times.
            const std::uint64_t piece = std::min<std::uint64_t>(left, words.size() * 8);
            out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(piece));
            left -= piece;
        }
    }
    return 0;
}

// Describes the data files and the wanted parity files in memory, then leaves the coding and
// writing to createParity. Its success becomes exit code 0, its failure 1.
int create(const std::string& directory, std::uint32_t volumes) {
    std::vector<DataFile> dataFiles;
    for (const std::string& name : dataFileNames(directory)) {
        DataFile file;
        file.name = name;
        file.directory = directory;
        file.fileSize = getFileLength(joinPath(directory, name));
        dataFiles.push_back(file);
    }
    std::vector<ParityFile> parityFiles;
    // The bound is inclusive: VOLUMES 10 gives 11 entries, numbered 0 to 10.
    for (std::uint32_t v = 0; v <= volumes; ++v) {
        ParityFile parity;
        parity.directory = directory;
        parity.name = volumeFileName("bench", v);
        parity.volumeNumber = v;
        parityFiles.push_back(parity);
    }
    ConsoleUi ui;
    Md5Digest setHash{};
    return createParity(setHash, parityFiles, dataFiles, nullptr, nullptr, ui) ? 0 : 1;
}

// Loads the set from bench.par and fills in the file statuses by hand, so the timed run includes
// no checking pass of its own before restoreDataFiles.
int restore(const std::string& directory) {
    ParitySet set;
    std::string error;
    if (!set.load(joinPath(directory, "bench.par"), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (DataFile& file : set.dataFiles) {
        // Only existence is tested. A file to be rebuilt has to be deleted first; one that is
        // present but damaged still counts as Valid.
        file.status = fileExists(file.fullPath()) ? FileStatus::Valid : FileStatus::Missing;
    }
    // Parity files listed in the loaded set are taken as Valid without being read here.
    for (ParityFile& parity : set.parityFiles) parity.status = FileStatus::Valid;
    ConsoleUi ui;
    return restoreDataFiles(set, nullptr, nullptr, -1, ui) ? 0 : 1;
}

} // namespace

// Selects a command by its first word and the exact number of arguments. Exit code 1 means a
// command failed, 2 that no command matched.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Prints the name of the active GF kernel without needing a directory.
    if (args.size() == 1 && args[0] == "kernel") {
        std::printf("%s\n", vorlan::activeGfKernel().name);
        return 0;
    }
    if (args.size() == 3 && args[0] == "generate") return generate(args[1], static_cast<unsigned>(std::stoul(args[2])));
    // COUNT and BYTES go together: generate with only one of them matches neither form and ends at
    // the usage text.
    if (args.size() == 5 && args[0] == "generate") {
        return generate(args[1], static_cast<unsigned>(std::stoul(args[2])), std::stoi(args[3]),
                        std::stoull(args[4]));
    }
    if (args.size() == 3 && args[0] == "create") return create(args[1], static_cast<std::uint32_t>(std::stoul(args[2])));
    if (args.size() == 2 && args[0] == "restore") return restore(args[1]);
    std::fprintf(stderr, "usage: engines_bench generate DIR SEED [COUNT BYTES] | create DIR VOLUMES | restore DIR | kernel\n");
    return 2;
}
