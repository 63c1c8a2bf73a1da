// SPDX-License-Identifier: MIT
#pragma once

// Runs the built vorlan-cli as a child process: standard input from
// /dev/null (not a terminal), standard output and error into files, its own
// settings directory. The binary is $VORLAN_CLI, or the one beside the tests.

#include <fcntl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vorlan::testing {

inline std::string vorlanCliBinary() {
    if (const char* path = std::getenv("VORLAN_CLI"); path != nullptr && *path != '\0') return path;
    return std::string(VORLAN_BINARY_DIR) + "/vorlan-cli";
}

struct CliResult {
    int exitCode = -1;  // -1 when the process did not exit normally
    int signal = 0;     // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Where the child's standard output goes: the log file, a device that is
// always full, or nowhere (the descriptor is closed).
enum class StandardOutput { LogFile, DeviceFull, Closed };

class CliProcess {
public:
    // Starts `arguments` in `workDirectory`; output files go to `logDirectory`.
    CliProcess(const std::vector<std::string>& arguments,
               const std::filesystem::path& workDirectory,
               const std::filesystem::path& configDirectory,
               const std::filesystem::path& logDirectory,
               StandardOutput standardOutput = StandardOutput::LogFile,
               unsigned descriptorLimit = 0)  // 0: inherited; else soft and hard
        : outPath_(logDirectory / "stdout"), errPath_(logDirectory / "stderr") {
        // Everything the child needs is built before the fork.
        const std::string binary = vorlanCliBinary();
        std::vector<std::string> argumentTexts{binary};
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : argumentTexts) argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<std::string> environmentTexts;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::string(*entry).starts_with("XDG_CONFIG_HOME=")) continue;
            environmentTexts.emplace_back(*entry);
        }
        environmentTexts.push_back("XDG_CONFIG_HOME=" + configDirectory.string());
        std::vector<char*> envp;
        for (std::string& text : environmentTexts) envp.push_back(text.data());
        envp.push_back(nullptr);
        const std::string work = workDirectory.string();
        const std::string outPath =
            standardOutput == StandardOutput::DeviceFull ? "/dev/full" : outPath_.string();
        const bool closeOutput = standardOutput == StandardOutput::Closed;
        if (standardOutput != StandardOutput::LogFile) std::filesystem::remove(outPath_);
        const std::string errPath = errPath_.string();

        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0 || ::chdir(work.c_str()) != 0) ::_exit(120);
            const struct rlimit limit = {descriptorLimit, descriptorLimit};
            if (descriptorLimit != 0 && ::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(122);
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            if (closeOutput) ::close(STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(121);
        }
    }
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;
    ~CliProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    void sendSignal(int signal) const { ::kill(pid_, signal); }

    // Whether the process has its own handler for `signal` yet (SigCgt of
    // /proc/PID/status): before that, the signal's default action applies.
    bool catchesSignal(int signal) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            return (caught >> (signal - 1)) & 1u;
        }
        return false;
    }

    CliResult wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        return collect(status);
    }

    // The result once the process ended, if it ends within `limit`.
    std::optional<CliResult> waitFor(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) return collect(status);
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    CliResult collect(int status) {
        pid_ = -1;
        CliResult result;
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        result.out = readText(outPath_);
        result.err = readText(errPath_);
        return result;
    }

    static std::string readText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    pid_t pid_ = -1;
    std::filesystem::path outPath_;
    std::filesystem::path errPath_;
};

} // namespace vorlan::testing
