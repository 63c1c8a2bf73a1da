// The command-line parsers of the window program on arbitrary raw command
// lines, and on command lines built from arbitrary argument vectors. The
// parts they return are always pieces of the line; for a line we built
// ourselves they are exactly the program path and the one argument.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace vorlan;
using vorlan::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    require(raw.find(parseExecutablePath(raw)) != std::string::npos,
            "the executable path is not part of the line");
    require(raw.find(parseCommandLineFile(raw)) != std::string::npos,
            "the file is not part of the line");

    // A process's arguments cannot hold a zero byte, nor (through the
    // quoting) a double quote.
    const std::vector<std::string> arguments = fuzz::splitAtZeros(data, size);
    for (const std::string& argument : arguments) {
        if (argument.find('"') != std::string::npos) return 0;
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    const std::string built = buildRawCommandLine(static_cast<int>(argv.size()), argv.data());
    require(parseExecutablePath(built) == arguments[0],
            "the executable path of a built line is not argv[0]");
    if (arguments.size() == 1) {
        require(parseCommandLineFile(built).empty(), "a line without arguments names a file");
    } else if (arguments.size() == 2) {
        require(parseCommandLineFile(built) == arguments[1],
                "the file of a built line is not its one argument");
    }
    return 0;
}
