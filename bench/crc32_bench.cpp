// SPDX-License-Identifier: MIT
// Throughput of the CRC-32 kernels on buffers that stay in L1/L2 (16 KiB,
// 256 KiB, the sizes of PAR 2.0 slices) and on one that does not (64 MiB),
// beside a plain read of the same buffer (the sum of its 64-bit words,
// 32 bytes at a time where the CPU has AVX2): the memory-speed bound. At the
// end each kernel's speed is printed as a ratio to the portable kernel and
// to that read, all from the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "hash/crc32.h"

namespace {

using Words4 = std::uint64_t __attribute__((vector_size(32), aligned(1)));

// Takes the same arguments as a kernel's update function, so checksum can call it through the same
// pointer; the leading CRC value goes unused. The target attribute allows AVX2 in this function
// alone, so it may run only after a CPU check.
__attribute__((target("avx2"))) std::uint32_t readAvx2(std::uint32_t, const std::uint8_t* data,
                                                       std::size_t size) {
    Words4 sum{};
    std::size_t i = 0;
    // Up to 31 trailing bytes stay unread. The registered sizes are multiples of 32, so there the
    // whole buffer is covered.
    for (; i + 32 <= size; i += 32) {
        sum += *reinterpret_cast<const Words4*>(data + i);
    }
    // Folding the four lanes makes the result depend on each load, so the loop cannot be dropped
    // while the caller uses the value.
    return static_cast<std::uint32_t>(sum[0] + sum[1] + sum[2] + sum[3]);
}

std::uint32_t readBaseline(std::uint32_t, const std::uint8_t* data, std::size_t size) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        std::uint64_t word;
        // memcpy reads the word without requiring 8-byte alignment of data + i.
        std::memcpy(&word, data + i, 8);
        sum += word;
    }
    return static_cast<std::uint32_t>(sum);
}

// The null update function is a marker that checksum replaces with a plain read. Being a
// Crc32Kernel lets the read share registration and reporting with the real kernels, and Finalize
// looks it up by this name.
const vorlan::Crc32Kernel kRead{"read", nullptr};

void checksum(benchmark::State& state, const vorlan::Crc32Kernel* kernel) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> buffer(size);
    // The fixed seed gives every kernel the same bytes, and the filling stays outside the timed
    // loop.
    std::mt19937 random(3);
    for (auto& byte : buffer) {
        byte = static_cast<std::uint8_t>(random());
    }
    // Chosen once before timing, so the CPU check costs nothing per iteration.
    const auto update = kernel->update != nullptr ? kernel->update
                        : __builtin_cpu_supports("avx2") ? readAvx2
                                                         : readBaseline;
    for (auto _ : state) {
        benchmark::DoNotOptimize(update(0, buffer.data(), size));
    }
    // The library divides this total by the elapsed time to make the bytes_per_second counter that
    // ReportRuns looks for. 1000 iterations over 16 KiB count as 16,384,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    // The label is the key under which the reporter files this kernel's speeds.
    state.SetLabel(kernel->name);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto found = run.counters.find("bytes_per_second");
            // Single runs and the median aggregate are kept; other aggregates, such as mean and
            // stddev, would distort the figures.
            const bool measured = run.run_type == Run::RT_Iteration ||
                                  (run.run_type == Run::RT_Aggregate &&
                                   run.aggregate_name == "median");
            if (run.error_occurred || found == run.counters.end() || !measured) {
                continue;
            }
            const std::string name = run.run_name.str();
            // "crc32/portable/16384" gives 16384. The size must stay the last part of the name,
            // because stol throws when no number is there.
            const long size = std::stol(name.substr(name.rfind('/') + 1));
            std::vector<double>& speeds = speeds_[size][run.report_label];
            if (run.run_type == Run::RT_Aggregate) {
                // A reported median replaces the repetitions collected so far, so median() later
                // returns exactly this value.
                speeds.assign(1, found->second.value);
            } else {
                speeds.push_back(found->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-10s %-9s %10s %12s %9s\n", "bytes", "kernel", "MB/s", "x portable",
                    "of read");
        for (auto& [size, byKernel] : speeds_) {
            // Gives 0 for a kernel with no result, for example one excluded by a benchmark filter;
            // the matching ratio column is then left out instead of dividing by zero.
            const auto speedOf = [&](const char* kernel) {
                const auto found = byKernel.find(kernel);
                return found == byKernel.end() ? 0.0 : median(found->second);
            };
            const double portable = speedOf("portable");
            const double read = speedOf("read");
            for (auto& [kernel, speeds] : byKernel) {
                const double speed = median(speeds);
                std::printf("%-10ld %-9s %10.0f", size, kernel.c_str(), speed / 1e6);
                // With portable at 500 MB/s and read at 20000 MB/s, a kernel at 10000 MB/s prints
                // 20.0x and 50%.
                if (portable > 0) {
                    std::printf(" %11.1fx", speed / portable);
                }
                if (read > 0) {
                    std::printf(" %8.0f%%", 100.0 * speed / read);
                }
                std::printf("\n");
            }
        }
        std::printf("active kernel: %s\n", vorlan::activeCrc32Kernel().name);
    }

private:
    // Sorts the caller's vector in place. Of three values it returns the middle one, of four the
    // upper of the middle two (index 2).
    static double median(std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    // Buffer size, then kernel label, then measured speeds in bytes per second. The ordered map
    // prints sizes in ascending order.
    std::map<long, std::map<std::string, std::vector<double>>> speeds_;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<const vorlan::Crc32Kernel*> kernels = vorlan::availableCrc32Kernels();
    // The benchmarks keep this pointer until they run, which works because kRead has static
    // storage.
    kernels.push_back(&kRead);
    for (const vorlan::Crc32Kernel* kernel : kernels) {
        benchmark::RegisterBenchmark((std::string("crc32/") + kernel->name).c_str(), checksum,
                                     kernel)
            ->Arg(16 << 10)
            ->Arg(256 << 10)
            ->Arg(64 << 20);
    }
    // Initialize removes the flags it recognises from argv, so it must come before the check for
    // leftover arguments.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
