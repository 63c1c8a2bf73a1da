// SPDX-License-Identifier: MIT
// The raw command-line parsers on arbitrary lines: the parts they return are
// always pieces of the line.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/command_line.h"
#include "fuzz_check.h"

using namespace vorlan;
using vorlan::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    require(raw.find(parseExecutablePath(raw)) != std::string::npos,
            "the executable path is not part of the line");
    require(raw.find(parseCommandLineFile(raw)) != std::string::npos,
            "the file is not part of the line");
    return 0;
}
