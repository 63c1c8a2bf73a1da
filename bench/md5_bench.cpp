// SPDX-License-Identifier: MIT
// MD5 speed: our hasher against OpenSSL on the same buffer, and hashFile
// against the bare hasher on a file, with the file in the page cache and out
// of it, read with O_DIRECT or through the cache, with and without the
// read-ahead helper thread.
//
// The file is created under $VORLAN_BENCH_DIR (default: the system's
// temporary directory), which should be a disk-backed file system.
// "Cold" runs evict the file's pages with posix_fadvise(DONTNEED) before each
// iteration (outside the timing).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/stream_reader.h"
#include "hash/hash_file.h"
#include "hash/md5_hasher.h"
#include "hash/md5_lanes.h"

#ifdef VORLAN_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace vorlan {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{64} << 20;
constexpr std::size_t kFileBytes = std::size_t{256} << 20;

const std::vector<std::uint8_t>& sampleBuffer()
{
    static const std::vector<std::uint8_t> buffer = [] {
        std::vector<std::uint8_t> bytes(kBufferBytes);
        std::uint32_t state = 12345;
        for (auto& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(state >> 24);
        }
        return bytes;
    }();
    return buffer;
}

// The test file, written once and removed at exit; settings are pointed at a
// private directory so the user's disableOverlappingIO does not apply.
class BenchFile {
public:
    BenchFile()
    {
        const char* base = ::getenv("VORLAN_BENCH_DIR");
        std::string pattern =
            ((base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
             "vorlan-md5-bench-XXXXXX")
                .string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        directory_ = pattern;
        ::setenv("XDG_CONFIG_HOME", (directory_ / "config").c_str(), 1);
        path_ = (directory_ / "data.bin").string();
        std::ofstream out(path_, std::ios::binary);
        const auto& buffer = sampleBuffer();
        for (std::size_t written = 0; written < kFileBytes; written += buffer.size()) {
            out.write(reinterpret_cast<const char*>(buffer.data()),
                      static_cast<std::streamsize>(buffer.size()));
        }
        out.close();
        ::sync();
    }
    ~BenchFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    const std::string& path() const { return path_; }

    void evictFromCache() const
    {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    void loadIntoCache() const
    {
        std::vector<char> chunk(1 << 20);
        std::ifstream in(path_, std::ios::binary);
        while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
        }
    }

private:
    std::filesystem::path directory_;
    std::string path_;
};

const BenchFile& benchFile()
{
    static const BenchFile file;
    return file;
}

void BM_Md5Hasher(benchmark::State& state)
{
    const auto& buffer = sampleBuffer();
    for (auto _ : state) {
        Md5Hasher hasher;
        hasher.updateBytes(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(hasher.digest());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_Md5Hasher)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The hasher fed the way hashFile feeds it: 64 KiB at a time.
void BM_Md5HasherBlocks(benchmark::State& state)
{
    const auto& buffer = sampleBuffer();
    for (auto _ : state) {
        Md5Hasher hasher;
        for (std::size_t offset = 0; offset < buffer.size(); offset += StreamReader::kBlockSize) {
            hasher.updateBytes(buffer.data() + offset, StreamReader::kBlockSize);
        }
        benchmark::DoNotOptimize(hasher.digest());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_Md5HasherBlocks)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Sixteen messages at once in SIMD lanes, 64 KiB of each per call, the way
// the file hashers feed them: bytes are counted over all lanes. The argument
// picks the kernel (0 scalar, then the wider ones this CPU runs).
void BM_Md5Lanes(benchmark::State& state)
{
    const auto kernels = availableMd5LaneKernels();
    const auto index = static_cast<std::size_t>(state.range(0));
    if (index >= kernels.size()) {
        state.SkipWithError("kernel not available on this CPU");
        return;
    }
    state.SetLabel(kernels[index]->name);
    const auto& buffer = sampleBuffer();
    const std::size_t laneBytes = buffer.size() / kMd5Lanes;
    for (auto _ : state) {
        Md5LaneStates lanes{};
        for (std::size_t offset = 0; offset + StreamReader::kBlockSize <= laneBytes;
             offset += StreamReader::kBlockSize) {
            const std::uint8_t* blocks[kMd5Lanes];
            for (std::size_t l = 0; l < kMd5Lanes; ++l) blocks[l] = buffer.data() + l * laneBytes + offset;
            kernels[index]->compress(lanes, blocks, StreamReader::kBlockSize / 64);
        }
        benchmark::DoNotOptimize(lanes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_Md5Lanes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

#ifdef VORLAN_HAVE_OPENSSL
void BM_OpenSslMd5(benchmark::State& state)
{
    const auto& buffer = sampleBuffer();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(context, EVP_md5(), nullptr);
        EVP_DigestUpdate(context, buffer.data(), buffer.size());
        EVP_DigestFinal_ex(context, digest, &length);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(context);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_OpenSslMd5)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
#endif

// hashFile as the checks call it (mode from the settings: read-ahead).
void BM_HashFileCached(benchmark::State& state)
{
    const BenchFile& file = benchFile();
    file.loadIntoCache();
    Md5Digest digest{};
    for (auto _ : state) {
        if (!hashFile(file.path(), digest, 1, 0, nullptr, nullptr, 0, StreamReader::kWholeFile)) {
            state.SkipWithError("hashFile failed");
        }
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_HashFileCached)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

enum Cache { Cold, Warm };
enum Work { ReadOnly, ReadAndHash };

// hashFile's loop with the reader configured by the arguments:
// (cache state, readAhead, bypassCache, work).
void BM_Reader(benchmark::State& state)
{
    const BenchFile& file = benchFile();
    const bool cold = state.range(0) == Cold;
    const bool readAhead = state.range(1) != 0;
    const bool bypass = state.range(2) != 0;
    const bool hash = state.range(3) == ReadAndHash;
    state.SetLabel(std::string(cold ? "cold" : "warm") + (readAhead ? " read-ahead" : " sync") +
                   (bypass ? " O_DIRECT" : " cached") + (hash ? " +md5" : " read only"));
    if (!cold) {
        file.loadIntoCache();
    }
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            file.evictFromCache();
            state.ResumeTiming();
        }
        StreamReader reader(readAhead, nullptr);
        reader.setCacheBypass(bypass);
        Md5Hasher hasher;
        if (!reader.open(file.path(), 0, StreamReader::kWholeFile) || !reader.startRead()) {
            state.SkipWithError("open failed");
            break;
        }
        for (;;) {
            std::uint32_t count = 0;
            const std::uint8_t* block = reader.nextBuffer(count);
            if (block == nullptr || count == 0 || !reader.startRead()) {
                break;
            }
            if (hash) {
                hasher.updateBytes(block, count);
            } else {
                benchmark::DoNotOptimize(block[0]);
            }
        }
        benchmark::DoNotOptimize(hasher.digest());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_Reader)
    ->ArgsProduct({{Warm, Cold}, {1, 0}, {0, 1}, {ReadAndHash, ReadOnly}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Small files read with O_DIRECT (the only reads the helper thread serves),
// to place the size below which it is not started
// (StreamReader::kMinReadAheadBytes): (file size, readAhead).
void BM_SmallFile(benchmark::State& state)
{
    const BenchFile& file = benchFile();
    file.loadIntoCache();
    const auto size = static_cast<std::uint32_t>(state.range(0));
    const bool readAhead = state.range(1) != 0;
    state.SetLabel(std::to_string(size / 1024) + " KiB O_DIRECT" +
                   (readAhead ? " read-ahead" : " sync"));
    for (auto _ : state) {
        StreamReader reader(readAhead, nullptr);
        reader.setCacheBypass(true);
        Md5Hasher hasher;
        if (!reader.open(file.path(), 0, size) || !reader.startRead()) {
            state.SkipWithError("open failed");
            break;
        }
        for (;;) {
            std::uint32_t count = 0;
            const std::uint8_t* block = reader.nextBuffer(count);
            if (block == nullptr || count == 0 || !reader.startRead()) {
                break;
            }
            hasher.updateBytes(block, count);
        }
        benchmark::DoNotOptimize(hasher.digest());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_SmallFile)
    ->ArgsProduct({{2 << 16, 5 << 16, 8 << 16, 10 << 16, 16 << 16}, {1, 0}})
    ->UseRealTime();

} // namespace
} // namespace vorlan

BENCHMARK_MAIN();
