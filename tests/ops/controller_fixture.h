// SPDX-License-Identifier: MIT
#pragma once

// A set controller on a scripted view, with a private settings file and a
// temporary directory for the sets it works on. Sets are written by the
// creation engine itself, so their volumes carry real parity.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/options.h"
#include "ops/set_controller.h"
#include "par1/creation_engine.h"
#include "support/loaded_par1_set.h"
#include "support/par_fixture.h"
#include "support/scoped_environment.h"
#include "support/scripted_view.h"
#include "support/temp_directory.h"

namespace vorlan::testing {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened yields an empty vector, the same result as an empty file, so a
// caller that must tell the two apart has to check existence itself.
inline Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncation matters when a test overwrites a longer file: without it, no old tail may be assumed
// gone.
inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Deterministic content that differs per seed from the first byte on.
inline Bytes contentBytes(std::size_t count, std::uint32_t seed) {
    Bytes bytes(count);
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every platform. A
    // longer run with the same seed begins with the bytes of a shorter one.
    std::uint32_t state = seed * 2654435761u + 7;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a generator with a power-of-two modulus
        // repeat after short periods.
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

struct SetFile {
    std::string name;
    Bytes content;
    bool recoverable = true;
};

// Tests derive from this class, write a set with writeSet, queue a choice and load it through
// load, then inspect the controller's own set through the status helpers.
class ControllerTest : public ::testing::Test {
protected:
    // This relies on configHome_ being declared before config_: members are built in declaration
    // order, so the path exists when the variable is set.
    ControllerTest() : config_("XDG_CONFIG_HOME", configHome_.path().string()) {}

    std::string dir() const { return setDir_.path().string(); }
    std::string pathOf(const std::string& name) const { return (setDir_ / name).string(); }

    // Writes the data files into the set directory and BASE.par with
    // `volumes` recovery volumes beside them, through the creation engine.
    void writeSet(const std::vector<SetFile>& files, std::uint32_t volumes,
                  const std::string& base = "set") {
        std::vector<DataFile> dataFiles;
        for (const SetFile& file : files) {
            writeBytes(setDir_ / file.name, file.content);
            DataFile record;
            record.name = file.name;
            record.directory = dir();
            record.fileSize = static_cast<std::uint32_t>(file.content.size());
            record.recoverable = file.recoverable;
            dataFiles.push_back(record);
        }
        std::vector<ParityFile> parityFiles;
        // The bound is inclusive because volume 0 is the index file BASE.par. With `volumes` = 2
        // the loop makes three records, numbered 0, 1 and 2.
        for (std::uint32_t volume = 0; volume <= volumes; ++volume) {
            ParityFile record;
            record.volumeNumber = volume;
            record.directory = dir();
            record.name = volumeFileName(base, volume);
            parityFiles.push_back(record);
        }
        // A separate view takes whatever creation reports, so view_.messages holds nothing from
        // the setup when a test checks it.
        ScriptedView quiet;
        ProgressReporter reporter(quiet);
        Md5Digest setHash{};
        // A fatal assertion returns from this helper only; the calling test carries on unless it
        // checks for the failure.
        ASSERT_TRUE(createParity(setHash, parityFiles, dataFiles, &ProgressReporter::callback,
                                 &reporter, quiet))
            << (quiet.messages.empty() ? std::string() : quiet.messages.front().text);
    }

    // Three recoverable files of different sizes.
    static std::vector<SetFile> threeFiles() {
        return {{"alpha.bin", contentBytes(1000, 1)},
                {"beta.bin", contentBytes(3000, 2)},
                {"gamma.bin", contentBytes(20000, 3)}};
    }

    void load(const std::string& name = "set.par") {
        // The choice must be queued before the command runs, since loadCommand takes its file from
        // the scripted view.
        view_.parFileChoices.push_back(pathOf(name));
        controller_.loadCommand();
    }

    static void setOption(const IntegerOption& option, std::uint32_t value) {
        ASSERT_TRUE(writeOption(option, value));
    }

    FileStatus dataStatus(std::size_t index) const {
        return paritySetOf(controller_).dataFiles.at(index).status;
    }
    const DataFile& dataFile(const std::string& name) const {
        for (const DataFile& file : paritySetOf(controller_).dataFiles) {
            if (file.name == name) return file;
        }
        // Throwing ends the test with the missing name, as there is no element a reference could
        // be returned to.
        throw std::runtime_error("no data file " + name);
    }
    const ParityFile& parityFile(const std::string& name) const {
        for (const ParityFile& file : paritySetOf(controller_).parityFiles) {
            if (file.name == name) return file;
        }
        throw std::runtime_error("no parity file " + name);
    }
    bool allDataValid() const {
        const auto& files = paritySetOf(controller_).dataFiles;
        // The emptiness check is needed because all_of is true for an empty range, which would
        // make a set with no data files count as valid.
        return !files.empty() && std::all_of(files.begin(), files.end(), [](const DataFile& f) {
            return f.status == FileStatus::Valid;
        });
    }

    // Order matters here: controller_ is built last, on view_, and destroyed first, and config_ is
    // undone before the directory it points to goes away.
    TempDirectory configHome_;
    ScopedEnvironment config_;
    TempDirectory setDir_;
    ScriptedView view_;
    SetController controller_{view_};
};

} // namespace vorlan::testing
