// SPDX-License-Identifier: MIT
#include "cli/cli_main.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/options.h"
#include "app/worker_limits.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/operand_lists.h"
#include "cli/usage_text.h"
#include "cli/verdict.h"

namespace vorlan::cli {
namespace {

// -m's megabytes as the share of physical memory the memory setting holds,
// rounded up, from 1 to 100.
int percentOfMemory(std::uint64_t megabytes) {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 100;
    const std::uint64_t total = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    const std::uint64_t wanted = megabytes << 20;
    const std::uint64_t percent = (wanted / (total / 100 + 1)) + 1;
    return static_cast<int>(std::clamp<std::uint64_t>(percent, 1, 100));
}

// The run's choices. A terminal run does only what it was asked: Load does
// not check or repair on its own, Check does not turn into Fix names, and
// Create does not load the new set into a window.
void applyRunOptions(const CliOptions& options) {
    // The window's settings are read, never written: only the archive state
    // memory changes, and only with --remember.
    leaveOptionsUnwritten();
    overrideOption(options::rememberStates, options.remember ? 1 : 0);
    overrideOption(options::checkOnLoad, 0);
    overrideOption(options::repairAfterLoad, 0);
    overrideOption(options::fixAfterCheck, 0);
    // par2's r puts a whole file named after the set in its member's place
    // rather than writing its data a second time: Fix names first, over the
    // files named. --fix-names asks for Vorlan's own, which looks through
    // the set's folders too.
    const bool par2Repair = options.par2Style && options.command == Subcommand::Repair;
    overrideOption(options::fixBeforeRepair, options.fixNames || par2Repair ? 1 : 0);
    overrideOption(options::loadAfterCreate, 0);
    if (options.memoryPercent) overrideOption(options::memoryPercent, *options.memoryPercent);
    if (options.memoryMegabytes) {
        overrideOption(options::memoryPercent, percentOfMemory(*options.memoryMegabytes));
    }
    if (options.intervalSeconds) {
        overrideOption(options::downloadMonitorInterval, *options.intervalSeconds);
    }
    // Set on every run: a run in the same process after this one starts
    // from the machine's own counts again.
    limitComputeThreads(options.threads.value_or(0));
    limitFilesAtOnce(options.filesAtOnce.value_or(0));
}

ExitCode runSubcommand(const CliOptions& options, const TerminalIo& io) {
    switch (options.command) {
    case Subcommand::Info: return runInfo(options, io);
    case Subcommand::Check: return runCheck(options, io);
    case Subcommand::Repair: return runRepair(options, io);
    case Subcommand::Create: return runCreate(options, io);
    case Subcommand::FixNames: return runFixNames(options, io);
    case Subcommand::Monitor: return runMonitor(options, io);
    case Subcommand::None: break;
    }
    return ExitCode::Usage;
}

} // namespace

std::string absolutePath(const std::string& path) {
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    if (absolute.empty()) absolute = path;
    return absolute.lexically_normal().string();
}

std::optional<std::string> unreadableFileReason(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "is a directory";
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    // Never waits: a FIFO swapped in after the test above must not hang us.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return std::nullopt;
}

void printError(const TerminalIo& io, const std::string& text) {
    io.err << "vorlan-cli: " << text << '\n' << std::flush;
}

void emitReport(const CliOptions& options, const TerminalIo& io, const SetReport& report,
                bool header) {
    errno = 0;
    if (options.json) {
        writeJsonReport(io.out, report);
    } else if (!options.silent && report.exitCode != ExitCode::LoadFailed && !report.transcribed) {
        // A set that did not load was told on standard error already; -q
        // keeps the verdict, as par2cmdline's -q keeps its status lines.
        const int width = io.outColumns ? io.outColumns() : 0;
        const std::size_t columns = width > 0 ? static_cast<std::size_t>(width) : 0;
        if (!options.quiet) {
            if (header) printSetHeader(io.out, report);
            if (report.actions) printActions(io.out, *report.actions);
            printFileLines(io.out, report, columns);
        }
        if (options.par2Style && !options.report) {
            io.out << par2StatusLines(report);
        } else {
            const std::string verdict = verdictLine(report);
            if (!verdict.empty()) io.out << fittedLines(verdict, columns);
        }
    }
    io.out << std::flush;
}

int runCli(const std::vector<std::string>& arguments, const TerminalIo& io) {
    const ParseResult parsed = parseCommandLine(arguments);
    if (!parsed.options) {
        if (parsed.par2Line) {
            io.err << parsed.error << '\n' << std::flush;
        } else {
            printError(io, parsed.error + " (see vorlan-cli --help)");
        }
        return toInt(ExitCode::Usage);
    }
    CliOptions options = *parsed.options;
    if (options.help) {
        io.out << usageText(options.command) << std::flush;
        return toInt(ExitCode::Ok);
    }
    if (options.version) {
        io.out << versionText() << '\n';
        if (options.versionAndCopyright) io.out << '\n' << copyrightText();
        io.out << std::flush;
        return toInt(ExitCode::Ok);
    }
    const ListStyle lists = options.par2Style ? ListStyle::Par2 : ListStyle::Vorlan;
    if (const std::optional<std::string> problem = expandOperandLists(options.operands, std::cin, lists)) {
        if (options.par2Style) {
            io.err << *problem << '\n' << std::flush;
        } else {
            printError(io, *problem);
        }
        return toInt(ExitCode::Usage);
    }
    // par2's verbs name the set apart from the files, which may be none.
    if (!options.par2Style && options.operands.empty() && options.nonRecoverableFiles.empty() &&
        !options.setName) {
        printError(io, "the file lists given name no file");
        return toInt(ExitCode::Usage);
    }
    applyRunOptions(options);
    ExitCode code = runSubcommand(options, io);
    // A report that did not reach standard output (a full disk, a closed
    // descriptor or pipe) must not pass for a finished run.
    // emitReport left errno as the failed write set it.
    io.out.flush();
    if (io.out.fail()) {
        const int error = errno;
        printError(io, std::string("cannot write the report to standard output: ") +
                           (error != 0 ? std::strerror(error) : "write failed"));
        if (code == ExitCode::Ok || code == ExitCode::Repairable ||
            code == ExitCode::Unrepairable) {
            code = ExitCode::CreateFailed;
        }
    }
    if (code == ExitCode::Interrupted) return interruptExitStatus();
    return toInt(code);
}

} // namespace vorlan::cli
