// SPDX-License-Identifier: MIT
// Throughput of the GF(2^8) block kernels on the shape of parity creation:
// 20 source blocks, each multiplied into 10 output blocks (one mulAddMulti
// call per source), for blocks of 64 KiB to 1 MiB. bytes_per_second counts
// source bytes. At the end, the best kernel's speed is printed as a ratio to
// the portable table kernel measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "gf/galois_field.h"
#include "gf/gf_kernel.h"

namespace {

constexpr std::size_t kSources = 20;
constexpr std::size_t kOutputs = 10;

void multiplyIntoOutputs(benchmark::State& state, const vorlan::GfKernel* kernel) {
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    std::mt19937 random(7);
    std::vector<std::vector<std::uint8_t>> sources(kSources, std::vector<std::uint8_t>(block));
    for (auto& source : sources) {
        for (auto& byte : source) {
            byte = static_cast<std::uint8_t>(random());
        }
    }
    std::vector<std::vector<std::uint8_t>> outputs(kOutputs, std::vector<std::uint8_t>(block, 0));
    std::vector<std::uint8_t*> outputPointers;
    for (auto& output : outputs) {
        outputPointers.push_back(output.data());
    }
    // The coefficients parity creation uses: source s, volume v -> (s + 1)^v.
    vorlan::GaloisField field(8);
    std::string error;
    field.setUp(error);
    std::vector<std::vector<std::uint8_t>> coefficients(kSources);
    for (std::size_t s = 0; s < kSources; ++s) {
        for (std::size_t v = 0; v < kOutputs; ++v) {
            coefficients[s].push_back(static_cast<std::uint8_t>(
                field.power(static_cast<std::uint32_t>(s + 1), static_cast<std::uint32_t>(v))));
        }
    }

    for (auto _ : state) {
        for (std::size_t s = 0; s < kSources; ++s) {
            kernel->mulAddMulti(outputPointers.data(), coefficients[s].data(), kOutputs,
                                sources[s].data(), block);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSources * block));
    state.SetLabel(kernel->name);
}

// Prints the usual console table, then, for every block size, the ratio of
// the fastest kernel to the portable one (medians over repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto found = run.counters.find("bytes_per_second");
            const bool measured = run.run_type == Run::RT_Iteration ||
                                  (run.run_type == Run::RT_Aggregate &&
                                   run.aggregate_name == "median");
            if (run.error_occurred || found == run.counters.end() || !measured) {
                continue;
            }
            // Names look like "kernel/<name>/<block>" (plus "_median").
            const std::string name = run.run_name.str();
            const long block = std::stol(name.substr(name.rfind('/') + 1));
            std::vector<double>& speeds = speeds_[block][run.report_label];
            if (run.run_type == Run::RT_Aggregate) {
                speeds.assign(1, found->second.value);
            } else {
                speeds.push_back(found->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-10s %14s %14s %-10s %8s\n", "block", "portable MB/s", "best MB/s",
                    "best", "ratio");
        for (auto& [block, byKernel] : speeds_) {
            double portable = 0;
            std::pair<std::string, double> best{"", 0.0};
            for (auto& [kernel, speeds] : byKernel) {
                const double speed = median(speeds);
                if (kernel == "portable") {
                    portable = speed;
                }
                if (speed > best.second) {
                    best = {kernel, speed};
                }
            }
            if (portable <= 0) {
                continue;
            }
            std::printf("%-10ld %14.0f %14.0f %-10s %7.1fx\n", block, portable / 1e6,
                        best.second / 1e6, best.first.c_str(), best.second / portable);
        }
        std::printf("active kernel: %s\n", vorlan::activeGfKernel().name);
    }

private:
    static double median(std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    std::map<long, std::map<std::string, std::vector<double>>> speeds_;
};

} // namespace

int main(int argc, char** argv) {
    for (const vorlan::GfKernel* kernel : vorlan::availableGfKernels()) {
        benchmark::RegisterBenchmark((std::string("kernel/") + kernel->name).c_str(),
                                     multiplyIntoOutputs, kernel)
            ->Arg(64 << 10)
            ->Arg(256 << 10)
            ->Arg(1 << 20)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
