// SPDX-License-Identifier: MIT
#pragma once

// Shared by the tests of the coding engines: an independent reference for
// PAR 1 parity (plain shift-and-add field arithmetic, not the code under
// test), sets whose volumes hold that reference parity, and the records the
// engines take.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "par1/data_file.h"
#include "par1/parity_file.h"
#include "support/par_fixture.h"
#include "support/recording_ui.h"
#include "support/scoped_environment.h"
#include "support/temp_directory.h"

namespace vorlan::testing {

// a * b in GF(2^8) with the polynomial x^8 + x^4 + x^3 + x^2 + 1.
inline std::uint8_t referenceMultiply(std::uint8_t a, std::uint8_t b) {
    unsigned product = 0;
    unsigned shifted = a;
    for (int bit = 0; bit < 8; ++bit) {
        if (b & (1u << bit)) product ^= shifted;
        shifted <<= 1;
        if (shifted & 0x100) shifted ^= 0x11D;
    }
    return static_cast<std::uint8_t>(product);
}

inline std::uint8_t referencePower(std::uint8_t base, unsigned exponent) {
    std::uint8_t result = 1;
    for (unsigned i = 0; i < exponent; ++i) result = referenceMultiply(result, base);
    return result;
}

// The parity area of volume `volume`: for every byte position, the sum over
// the recoverable files c of (c + 1)^(volume - 1) times the file's byte
// (zero beyond its end).
inline Bytes referenceParity(const std::vector<FixtureFile>& files, unsigned volume) {
    std::size_t largest = 0;
    for (const FixtureFile& file : files) {
        if (file.recoverable) largest = std::max(largest, file.content.size());
    }
    Bytes parity(largest, 0);
    unsigned column = 0;
    for (const FixtureFile& file : files) {
        if (!file.recoverable) continue;
        const std::uint8_t coefficient =
            referencePower(static_cast<std::uint8_t>(column + 1), volume - 1);
        for (std::size_t i = 0; i < file.content.size(); ++i) {
            parity[i] ^= referenceMultiply(coefficient, file.content[i]);
        }
        ++column;
    }
    return parity;
}

// Temporary files the engines leave behind by mistake.
inline std::vector<std::string> leftoverTemporaries(const std::filesystem::path& directory) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".vorlan-tmp-") != std::string::npos) found.push_back(name);
    }
    return found;
}

// A temporary directory, settings kept inside it, and a recording UI.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() : settings_("XDG_CONFIG_HOME", (dir_.path() / ".config").string()) {
        std::filesystem::create_directories(dir_.path() / "set");
    }

    std::filesystem::path setDir() const { return dir_.path() / "set"; }
    std::filesystem::path pathOf(const std::string& name) const { return setDir() / name; }

    void writeDataFiles(const std::vector<FixtureFile>& files) const {
        for (const FixtureFile& file : files) writeFileBytes(pathOf(file.name), file.content);
    }

    // The records creation takes for `files`.
    std::vector<DataFile> dataRecords(const std::vector<FixtureFile>& files) const {
        std::vector<DataFile> records;
        for (const FixtureFile& file : files) {
            DataFile record;
            record.name = file.name;
            record.directory = setDir().string();
            record.fileSize = static_cast<std::uint32_t>(file.content.size());
            record.recoverable = file.recoverable;
            records.push_back(record);
        }
        return records;
    }

    // The index file and volumes 1 .. volumeCount of set `baseName`, all
    // Valid.
    std::vector<ParityFile> parityRecords(const std::string& baseName,
                                          std::uint32_t volumeCount) const {
        std::vector<ParityFile> records;
        for (std::uint32_t volume = 0; volume <= volumeCount; ++volume) {
            ParityFile record;
            record.name = volumeName(baseName, volume);
            record.directory = setDir().string();
            record.volumeNumber = volume;
            record.status = FileStatus::Valid;
            records.push_back(record);
        }
        return records;
    }

    // Writes the data files and a set whose volumes carry the reference
    // parity, built without the engines.
    void writeReferenceSet(const std::string& baseName, const std::vector<FixtureFile>& files,
                           std::uint32_t volumeCount) const {
        writeDataFiles(files);
        for (std::uint32_t volume = 0; volume <= volumeCount; ++volume) {
            ParFileImage image = parImageFor(files, volume);
            if (volume != 0) image.dataArea = referenceParity(files, volume);
            writeFileBytes(pathOf(volumeName(baseName, volume)), image.bytes());
        }
    }

    // The messages shown, texts only.
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : ui_.messages) texts.push_back(message.text);
        return texts;
    }

    TempDirectory dir_;
    ScopedEnvironment settings_;
    RecordingUi ui_;
};

// Records every progress report; answers false (cancel) from the report
// whose text is `cancelOnText`, once `cancelAfter` reports of it were let by.
struct ProgressLog {
    struct Report {
        std::string text;
        float percent;
    };
    std::vector<Report> reports;
    std::string cancelOnText;
    int cancelAfter = 0;

    static bool callback(void* self, const std::string& text, float percent) {
        auto* log = static_cast<ProgressLog*>(self);
        log->reports.push_back({text, percent});
        if (!log->cancelOnText.empty() && text == log->cancelOnText) {
            if (log->cancelAfter-- <= 0) return false;
        }
        return true;
    }
    int count(const std::string& text) const {
        int n = 0;
        for (const Report& report : reports) n += report.text == text ? 1 : 0;
        return n;
    }
};

} // namespace vorlan::testing
