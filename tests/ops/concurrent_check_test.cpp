// The check pass validates several files at once: its results, progress and
// Stop must be those of validating one file at a time.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ops/controller_fixture.h"

namespace vorlan::testing {
namespace {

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
        for (const DataFile& file : controller_.paritySet().dataFiles) {
            out.emplace_back(file.status, file.statusText);
        }
        for (const ParityFile& file : controller_.paritySet().parityFiles) {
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

    // Every file it validated was shown, in list order (the loaded index
    // file was found Valid by the load and is not read again).
    std::vector<std::string> shown;
    for (const std::string& text : view_.progressTexts) {
        const std::size_t at = text.find("Validating  --  ");
        if (at == std::string::npos) continue;
        const std::string name = text.substr(at + 16);
        if (shown.empty() || shown.back() != name) shown.push_back(name);
    }
    std::vector<std::string> inOrder;
    for (const DataFile& file : controller_.paritySet().dataFiles) inOrder.push_back(file.name);
    for (const ParityFile& file : controller_.paritySet().parityFiles) {
        if (file.name != "set.par") inOrder.push_back(file.name);
    }
    EXPECT_EQ(shown, inOrder);
}

// A Stop lands on the file whose name is shown, whatever the workers have
// finished beyond it: the files after it keep the state they had.
TEST_F(ConcurrentCheckTest, StopCancelsTheShownFileAndLeavesLaterOnesUntouched) {
    writeSet(twelveFiles(), 2);
    setOption(options::checkOnLoad, 0);
    load();
    bool pressed = false;
    view_.onProgressText = [&](const std::string& text) {
        if (!pressed && text.find("f14.bin") != std::string::npos) {
            pressed = true;
            controller_.stopCommand();
        }
    };
    view_.yesNoAnswers.push_back(true);
    controller_.checkCommand();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(view_.messageTexts(), std::vector<std::string>{"Operation cancelled"});
    const auto& data = controller_.paritySet().dataFiles;
    for (std::size_t i = 0; i < data.size(); ++i) {
        SCOPED_TRACE(data[i].name);
        if (i < 4) {
            EXPECT_EQ(data[i].status, FileStatus::Valid);
        } else if (i == 4) {
            EXPECT_EQ(data[i].status, FileStatus::Unknown);
            EXPECT_EQ(data[i].statusText, "Unknown - user cancelled during validation");
        } else {
            EXPECT_EQ(data[i].statusText, "Unknown");
        }
    }
    for (const ParityFile& file : controller_.paritySet().parityFiles) {
        if (file.name != "set.par") {
            EXPECT_EQ(file.statusText, "Unknown") << file.name;
        }
    }
    EXPECT_FALSE(controller_.busy());

    // A second check runs to the end on the same set.
    view_.onProgressText = nullptr;
    controller_.checkCommand();
    EXPECT_TRUE(allDataValid());
}

} // namespace
} // namespace vorlan::testing
