#include <unistd.h>

#include <iostream>

#include "cli/cli_main.h"
#include "cli/interrupt.h"
#include "cli/terminal_input.h"

int main(int argc, char** argv) {
    using namespace vorlan::cli;
    installInterruptHandler();
    TerminalIo io{std::cout, std::cerr, nullptr, ::isatty(STDERR_FILENO) == 1};
    if (::isatty(STDIN_FILENO) == 1) io.readAnswer = readTerminalLine;
    return runCli(std::vector<std::string>(argv + 1, argv + argc), io);
}
