// SPDX-License-Identifier: MIT
#pragma once

// A temporary directory for end-to-end runs of vorlan-cli: the set's files
// in "set", the run's settings in "config", its output in "logs".

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "cli/mini_json.h"
#include "support/par_fixture.h"
#include "support/temp_directory.h"

namespace vorlan::testing {

// Gives a test its own directory tree and runs vorlan-cli in it as a separate process. Sample
// files are written to the set's directory, the program is run on them, and the files and the
// captured output are then compared with what was expected. Runs within one test share the set and
// the settings directory, so a later run meets what an earlier one left there.
struct SampleFile {
    std::string name;
    Bytes content;
};

class CliTest : public ::testing::Test {
protected:
    CliTest() {
        std::filesystem::create_directories(setDir());
        std::filesystem::create_directories(root_.path() / "config");
        std::filesystem::create_directories(root_.path() / "logs");
    }

    std::filesystem::path setDir() const { return root_.path() / "set"; }
    // The name may include a subdirectory, as in "sub/deep.bin"; an absolute one would replace
    // setDir() altogether.
    std::filesystem::path pathOf(const std::string& name) const { return setDir() / name; }

    CliResult run(const std::vector<std::string>& arguments,
                  StandardOutput standardOutput = StandardOutput::LogFile,
                  unsigned descriptorLimit = 0) const {
        CliProcess process(arguments, setDir(), root_.path() / "config", root_.path() / "logs",
                           standardOutput, descriptorLimit);
        return process.wait();
    }
    // Unlike run(), returns without waiting, so a test can signal the process midway; the caller
    // then waits for the result itself.
    std::unique_ptr<CliProcess> start(const std::vector<std::string>& arguments) const {
        return std::make_unique<CliProcess>(arguments, setDir(), root_.path() / "config",
                                            root_.path() / "logs");
    }

    void writeSample(const std::vector<SampleFile>& files) const {
        for (const SampleFile& file : files) writeFileBytes(pathOf(file.name), file.content);
    }
    // Every file is back with its content.
    void expectContents(const std::vector<SampleFile>& files) const {
        for (const SampleFile& file : files) {
            EXPECT_EQ(readFileBytes(pathOf(file.name)), file.content) << file.name;
        }
    }
    // Looks at the top level only and lists subdirectories too. The sorted set makes two snapshots
    // comparable, as directory iteration has no fixed order.
    std::set<std::string> directoryNames() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(setDir())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Temporary files an engine left in the set's directory.
    std::vector<std::string> leftoverNames() const {
        std::vector<std::string> names;
        for (const std::string& name : directoryNames()) {
            if (name.find(".vorlan-tmp-") != std::string::npos) names.push_back(name);
        }
        return names;
    }

    static JsonValue parseJson(const CliResult& result) {
        try {
            return JsonReader::parse(result.out);
        } catch (const std::exception& failure) {
            // Records the failure without ending the test, as FAIL() cannot be used in a function
            // that returns a value; the caller goes on with a default JsonValue.
            ADD_FAILURE() << failure.what() << "\nstdout: " << result.out << "\nstderr: " << result.err;
            return {};
        }
    }
    static std::vector<std::string> messagesOf(const JsonValue& document) {
        std::vector<std::string> texts;
        // A document without "messages" gives the same empty list as one whose array is empty.
        if (!document.has("messages")) return texts;
        for (const JsonValue& message : document["messages"].items) texts.push_back(message.text);
        return texts;
    }
    static std::string describe(const CliResult& result) {
        return "exit " + std::to_string(result.exitCode) + " signal " +
               std::to_string(result.signal) + "\nstdout:\n" + result.out + "\nstderr:\n" +
               result.err;
    }

    TempDirectory root_;
};

} // namespace vorlan::testing
