// SPDX-License-Identifier: MIT
// vorlan-cli's option parser on arbitrary argument vectors. It must either
// accept them, with every number inside its range and every operand one of
// the arguments, or give a reason; never both, never neither.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace vorlan;
using vorlan::fuzz::require;

namespace {

bool within(const std::optional<std::uint32_t>& value, std::uint32_t low, std::uint32_t high) {
    return !value || (*value >= low && *value <= high);
}

void checkAccepted(const cli::CliOptions& options, const std::vector<std::string>& arguments) {
    require(options.command != cli::Subcommand::None || options.help || options.version,
            "accepted without a command");
    require(within(options.memoryPercent, 1, 100) && within(options.volumeCount, 0, 255) &&
                within(options.recoveryRatio, 0, 100) && within(options.intervalSeconds, 1, 86400),
            "a number outside its range was accepted");
    for (const std::string& operand : options.operands) {
        require(std::find(arguments.begin(), arguments.end(), operand) != arguments.end(),
                "an operand that is not one of the arguments");
    }
    // The set's name may come from an operand; create refuses an empty one.
    for (const auto& value : {options.outputDirectory, options.basePath}) {
        require(!value || !value->empty(), "an empty path was accepted");
    }
    for (const std::string& file : options.nonRecoverableFiles) {
        require(!file.empty(), "an empty file name was accepted");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // No input at all is no arguments, not one empty argument.
    const std::vector<std::string> arguments =
        size == 0 ? std::vector<std::string>{} : fuzz::splitAtZeros(data, size);
    const cli::ParseResult result = cli::parseCommandLine(arguments);
    if (result.options) {
        require(result.error.empty(), "accepted with an error");
        checkAccepted(*result.options, arguments);
    } else {
        require(!result.error.empty(), "rejected without a reason");
    }
    return 0;
}
