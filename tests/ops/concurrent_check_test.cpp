// SPDX-License-Identifier: MIT
// The check pass validates several files at once: its results must be those
// of validating one file at a time, each shown as soon as its file is done,
// and a Stop keeps what is known.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ops/controller_fixture.h"

namespace vorlan::testing {
namespace {

// "Validating  --  NAME (and N more)" as shown, a percentage before it or not.
struct ShownText {
    std::string name;
    std::ptrdiff_t more = 0;
};

std::optional<ShownText> parseValidatingText(const std::string& text) {
    const std::string marker = "Validating  --  ";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return std::nullopt;
    ShownText shown{text.substr(at + marker.size())};
    const std::size_t suffix = shown.name.find(" (and ");
    if (suffix != std::string::npos) {
        shown.more = std::stoi(shown.name.substr(suffix + 6));
        shown.name.resize(suffix);
    }
    return shown;
}

class ConcurrentCheckTest : public ControllerTest {
protected:
    // Twelve files; pairs of equal size so that a swapped content is
    // recognisable as another file of the set. Some span many read blocks.
    static std::vector<SetFile> twelveFiles() {
        std::vector<SetFile> files;
        for (std::uint32_t i = 0; i < 12; ++i) {
            const std::size_t size = ((i / 2) % 2 == 0 ? 300000 : 5000) + 1000 * (i / 2);
            files.push_back({"f" + std::to_string(10 + i) + ".bin", contentBytes(size, i + 1)});
        }
        return files;
    }

    // Every data and parity file validated one at a time, in list order.
    std::vector<std::pair<FileStatus, std::string>> oneAtATime() {
        ParitySet reference;
        std::string error;
        EXPECT_TRUE(reference.load(pathOf("set.par"), error)) << error;
        std::vector<std::pair<FileStatus, std::string>> out;
        const auto count = static_cast<std::uint32_t>(reference.dataFiles.size());
        for (std::uint32_t i = 0; i < count; ++i) {
            reference.validateDataFileAt(i, count, i, nullptr, nullptr, error);
            out.emplace_back(reference.dataFiles[i].status, reference.dataFiles[i].statusText);
        }
        for (std::uint32_t j = 0; j < reference.parityFiles.size(); ++j) {
            reference.validateParityFileAt(j, 1, 0, nullptr, nullptr, error);
            out.emplace_back(reference.parityFiles[j].status, reference.parityFiles[j].statusText);
        }
        return out;
    }

    std::vector<std::pair<FileStatus, std::string>> controllerStatuses() const {
        std::vector<std::pair<FileStatus, std::string>> out;
        for (const DataFile& file : paritySetOf(controller_).dataFiles) {
            out.emplace_back(file.status, file.statusText);
        }
        for (const ParityFile& file : paritySetOf(controller_).parityFiles) {
            out.emplace_back(file.status, file.statusText);
        }
        return out;
    }
};

TEST_F(ConcurrentCheckTest, DamagedSetEndsAsOneFileAtATimeWouldLeaveIt) {
    const std::vector<SetFile> files = twelveFiles();
    writeSet(files, 3);
    setOption(options::checkOnLoad, 0);
    load();

    // f11 gets f10's content (same size): Misnamed; f12 one byte flipped:
    // Corrupt; f14 gone; f15 cut short; f16 one byte longer; volume 2 damaged.
    writeBytes(setDir_ / "f11.bin", files[0].content);
    Bytes flipped = files[2].content;
    flipped[flipped.size() / 2] ^= 0x40;
    writeBytes(setDir_ / "f12.bin", flipped);
    std::filesystem::remove(setDir_ / "f14.bin");
    Bytes shorter = files[5].content;
    shorter.pop_back();
    writeBytes(setDir_ / "f15.bin", shorter);
    Bytes longer = files[6].content;
    longer.push_back(1);
    writeBytes(setDir_ / "f16.bin", longer);
    Bytes volume = readBytes(setDir_ / "set.p02");
    volume.back() ^= 1;
    writeBytes(setDir_ / "set.p02", volume);

    const auto expected = oneAtATime();
    view_.clearRecords();
    controller_.checkCommand();

    EXPECT_EQ(controllerStatuses(), expected);
    EXPECT_EQ(dataFile("f11.bin").statusText, "File is misnamed, should be f10.bin");
    EXPECT_EQ(dataFile("f12.bin").status, FileStatus::Corrupt);
    EXPECT_EQ(dataFile("f14.bin").status, FileStatus::Missing);
    EXPECT_EQ(parityFile("set.p02").status, FileStatus::Corrupt);
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(view_.sounds, std::vector<CompletionSound>{CompletionSound::Warning});

    // The text names the first file still being read: it only ever moves
    // forward through the list (the loaded index file was found Valid by the
    // load and is not read again), and counts no more files than remain.
    std::vector<std::string> inOrder;
    for (const DataFile& file : paritySetOf(controller_).dataFiles) inOrder.push_back(file.name);
    for (const ParityFile& file : paritySetOf(controller_).parityFiles) {
        if (file.name != "set.par") inOrder.push_back(file.name);
    }
    std::ptrdiff_t lastPlace = -1;
    int texts = 0;
    for (const std::string& text : view_.progressTexts) {
        const std::optional<ShownText> shown = parseValidatingText(text);
        if (!shown) continue;
        ++texts;
        const auto place = std::find(inOrder.begin(), inOrder.end(), shown->name) - inOrder.begin();
        ASSERT_LT(place, static_cast<std::ptrdiff_t>(inOrder.size())) << text;
        EXPECT_GE(place, lastPlace) << text;
        EXPECT_LT(place + shown->more, static_cast<std::ptrdiff_t>(inOrder.size())) << text;
        lastPlace = place;
    }
    EXPECT_GT(texts, 0);
}

// A file that ends early shows at once, ahead of a long one before it in the
// list; a Stop then keeps every result known and cuts off only the files
// still being read.
TEST_F(ConcurrentCheckTest, ResultsShowAsFilesEndAndStopKeepsThem) {
    // The long file takes no part in the parity, so making the set is quick;
    // its length keeps it read well after the short ones even on a busy machine.
    std::vector<SetFile> files{{"long.bin", contentBytes(48u << 20, 1), false}};
    for (std::uint32_t i = 0; i < 5; ++i) {
        files.push_back({"short" + std::to_string(i) + ".bin", contentBytes(5000, i + 2)});
    }
    writeSet(files, 1);
    setOption(options::checkOnLoad, 0);
    load();

    std::optional<ShownText> shownAtStop;
    std::vector<std::string> validAtStop;
    view_.onProgressText = [&](const std::string& text) {
        if (shownAtStop || dataStatus(0) == FileStatus::Valid) return;
        for (const DataFile& file : paritySetOf(controller_).dataFiles) {
            if (file.status == FileStatus::Valid) validAtStop.push_back(file.name);
        }
        if (validAtStop.empty()) return;
        shownAtStop = parseValidatingText(text);
        controller_.stopCommand();
    };
    view_.yesNoAnswers.push_back(true);
    controller_.checkCommand();

    ASSERT_TRUE(shownAtStop.has_value()) << "no short file showed before the long one ended";
    EXPECT_EQ(shownAtStop->name, "long.bin");
    EXPECT_EQ(view_.messageTexts(), std::vector<std::string>{"Operation cancelled"});
    EXPECT_EQ(dataFile("long.bin").status, FileStatus::Unknown);
    EXPECT_EQ(dataFile("long.bin").statusText, "Unknown - user cancelled during validation");
    for (const std::string& name : validAtStop) {
        EXPECT_EQ(dataFile(name).status, FileStatus::Valid) << name;
    }
    // Whatever else the Stop met is either done or cut off, never half-told.
    for (const DataFile& file : paritySetOf(controller_).dataFiles) {
        if (file.status == FileStatus::Valid) continue;
        EXPECT_TRUE(file.statusText == "Unknown" ||
                    file.statusText == "Unknown - user cancelled during validation")
            << file.name << ": " << file.statusText;
    }
    EXPECT_FALSE(controller_.busy());

    // The known results were remembered: a second check reads only the rest
    // and runs to the end.
    view_.onProgressText = nullptr;
    view_.clearRecords();
    controller_.checkCommand();
    EXPECT_TRUE(allDataValid());
    for (const std::string& text : view_.progressTexts) {
        const std::optional<ShownText> shown = parseValidatingText(text);
        if (!shown) continue;
        EXPECT_EQ(std::find(validAtStop.begin(), validAtStop.end(), shown->name),
                  validAtStop.end())
            << text;
    }
}

} // namespace
} // namespace vorlan::testing
