// SPDX-License-Identifier: MIT
// Throughput of the GF(2^16) block kernels on the shape of PAR 2.0 recovery
// creation: 20 source slices, each multiplied into `outputs` recovery slices
// (one mulAddMulti call per source), for slices of 64 KiB to 1 MiB.
// bytes_per_second counts source bytes. Beside the kernels, "xor" runs the
// same loop with every product replaced by the source itself (a plain
// exclusive or, vectorised by the compiler): the same memory traffic without
// the arithmetic, the bound any kernel can reach on that shape. At the end,
// every kernel's speed is printed as a ratio to the portable kernel and to
// that bound, all from the same run. "<kernel>-tile" runs the same work
// through mulAddTile, 8 sources a call as PAR 2.0 create and repair batch
// them, so each output goes through memory once per 8 sources.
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

#include "gf/gf16_field.h"
#include "gf/gf16_kernel.h"

namespace {

constexpr std::size_t kSources = 20;

// 32 bytes at a time with AVX2 where the CPU has it (the bench is built for
// the baseline instruction set, which the compiler does not widen at -O2).
using Bytes32 = std::uint8_t __attribute__((vector_size(32), aligned(1)));

__attribute__((target("avx2"))) void xorStripAvx2(std::uint8_t* out, const std::uint8_t* in,
                                                  std::size_t length) {
    std::size_t i = 0;
    for (; i + 32 <= length; i += 32) {
        *reinterpret_cast<Bytes32*>(out + i) ^= *reinterpret_cast<const Bytes32*>(in + i);
    }
    for (; i < length; ++i) {
        out[i] ^= in[i];
    }
}

void xorStripBaseline(std::uint8_t* out, const std::uint8_t* in, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        out[i] ^= in[i];
    }
}

void xorMulAddMulti(std::uint8_t* const* outputs, const std::uint16_t*, std::size_t outputCount,
                    const std::uint8_t* in, std::size_t length) {
    static const auto strip = __builtin_cpu_supports("avx2") ? xorStripAvx2 : xorStripBaseline;
    constexpr std::size_t kStrip = 8192;
    for (std::size_t offset = 0; offset < length; offset += kStrip) {
        const std::size_t size = std::min(kStrip, length - offset);
        for (std::size_t k = 0; k < outputCount; ++k) {
            strip(outputs[k] + offset, in + offset, size);
        }
    }
}

const vorlan::Gf16Kernel kXor{"xor", nullptr, xorMulAddMulti, nullptr};

void multiplyIntoOutputs(benchmark::State& state, const vorlan::Gf16Kernel* kernel) {
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    const std::size_t outputCount = static_cast<std::size_t>(state.range(1));
    std::mt19937 random(7);
    std::vector<std::vector<std::uint8_t>> sources(kSources, std::vector<std::uint8_t>(block));
    for (auto& source : sources) {
        for (auto& byte : source) {
            byte = static_cast<std::uint8_t>(random());
        }
    }
    std::vector<std::vector<std::uint8_t>> outputs(outputCount,
                                                   std::vector<std::uint8_t>(block, 0));
    std::vector<std::uint8_t*> outputPointers;
    for (auto& output : outputs) {
        outputPointers.push_back(output.data());
    }
    // The coefficients of recovery creation: source s, exponent e -> c_s^e.
    const std::vector<std::uint16_t> constants = vorlan::par2InputConstants(kSources);
    std::vector<std::vector<std::uint16_t>> coefficients(kSources);
    for (std::size_t s = 0; s < kSources; ++s) {
        for (std::size_t e = 0; e < outputCount; ++e) {
            coefficients[s].push_back(
                vorlan::gf16Power(constants[s], static_cast<std::uint32_t>(e)));
        }
    }

    for (auto _ : state) {
        for (std::size_t s = 0; s < kSources; ++s) {
            kernel->mulAddMulti(outputPointers.data(), coefficients[s].data(), outputCount,
                                sources[s].data(), block);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSources * block));
    state.SetLabel(kernel->name);
}

constexpr std::size_t kTileSources = 8;

void multiplyInTiles(benchmark::State& state, const vorlan::Gf16Kernel* kernel) {
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    const std::size_t outputCount = static_cast<std::size_t>(state.range(1));
    std::mt19937 random(7);
    std::vector<std::vector<std::uint8_t>> sources(kSources, std::vector<std::uint8_t>(block));
    for (auto& source : sources) {
        for (auto& byte : source) {
            byte = static_cast<std::uint8_t>(random());
        }
    }
    std::vector<std::vector<std::uint8_t>> outputs(outputCount, std::vector<std::uint8_t>(block, 0));
    std::vector<std::uint8_t*> outputPointers;
    for (auto& output : outputs) {
        outputPointers.push_back(output.data());
    }
    // Per batch: [source][output] coefficients c_s^e, as above.
    const std::vector<std::uint16_t> constants = vorlan::par2InputConstants(kSources);
    std::vector<std::vector<std::uint16_t>> coefficients;
    std::vector<std::vector<const std::uint8_t*>> batches;
    for (std::size_t first = 0; first < kSources; first += kTileSources) {
        coefficients.emplace_back();
        batches.emplace_back();
        for (std::size_t s = first; s < std::min(first + kTileSources, kSources); ++s) {
            batches.back().push_back(sources[s].data());
            for (std::size_t e = 0; e < outputCount; ++e) {
                coefficients.back().push_back(vorlan::gf16Power(constants[s], static_cast<std::uint32_t>(e)));
            }
        }
    }
    for (auto _ : state) {
        for (std::size_t b = 0; b < batches.size(); ++b) {
            kernel->mulAddTile(outputPointers.data(), outputCount, batches[b].data(), batches[b].size(),
                               coefficients[b].data(), block);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSources * block));
    state.SetLabel(std::string(kernel->name) + "-tile");
}

// Prints the usual console table, then, for every shape, each kernel's speed
// against the portable kernel and against the exclusive-or bound (medians
// over repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto found = run.counters.find("bytes_per_second");
            const bool measured = run.run_type == Run::RT_Iteration ||
                                  (run.run_type == Run::RT_Aggregate &&
                                   run.aggregate_name == "median");
            if (run.error_occurred || found == run.counters.end() || !measured) {
                continue;
            }
            // Names look like "kernel/<name>/<block>/<outputs>" (plus "_median").
            std::string name = run.run_name.str();
            name = name.substr(name.find('/', name.find('/') + 1) + 1);
            std::vector<double>& speeds = speeds_[name][run.report_label];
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
        std::printf("\n%-16s %-9s %10s %12s %10s\n", "block/outputs", "kernel", "MB/s",
                    "x portable", "of xor");
        for (auto& [shape, byKernel] : speeds_) {
            const auto speedOf = [&](const char* kernel) {
                const auto found = byKernel.find(kernel);
                return found == byKernel.end() ? 0.0 : median(found->second);
            };
            const double portable = speedOf("portable");
            const double bound = speedOf("xor");
            for (auto& [kernel, speeds] : byKernel) {
                const double speed = median(speeds);
                std::printf("%-16s %-9s %10.0f", shape.c_str(), kernel.c_str(), speed / 1e6);
                if (portable > 0) {
                    std::printf(" %11.1fx", speed / portable);
                }
                if (bound > 0) {
                    std::printf(" %9.0f%%", 100.0 * speed / bound);
                }
                std::printf("\n");
            }
        }
        std::printf("active kernel: %s\n", vorlan::activeGf16Kernel().name);
    }

private:
    static double median(std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    std::map<std::string, std::map<std::string, std::vector<double>>> speeds_;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<const vorlan::Gf16Kernel*> kernels = vorlan::availableGf16Kernels();
    kernels.push_back(&kXor);
    for (const vorlan::Gf16Kernel* kernel : kernels) {
        benchmark::RegisterBenchmark((std::string("kernel/") + kernel->name).c_str(),
                                     multiplyIntoOutputs, kernel)
            ->Args({64 << 10, 10})
            ->Args({256 << 10, 10})
            ->Args({1 << 20, 10})
            ->Args({256 << 10, 100})
            ->Unit(benchmark::kMillisecond);
        if (kernel->mulAddTile != nullptr) {
            benchmark::RegisterBenchmark((std::string("tile/") + kernel->name).c_str(), multiplyInTiles, kernel)
                ->Args({256 << 10, 10})
                ->Args({1 << 20, 10})
                ->Args({256 << 10, 100})
                ->Unit(benchmark::kMillisecond);
        }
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
