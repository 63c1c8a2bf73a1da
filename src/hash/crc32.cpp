// SPDX-License-Identifier: MIT
#include "hash/crc32.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "hash/crc32_variants.h"

namespace vorlan {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// kTables[0] is the byte-at-a-time table; kTables[k][b] advances the CRC of
// byte b over k further zero bytes, so eight bytes fold in with eight
// independent look-ups.
constexpr std::array<std::array<std::uint32_t, 256>, 8> makeTables() {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t crc = b;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ ((crc & 1u) != 0 ? kPolynomial : 0u);
        }
        tables[0][b] = crc;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::uint32_t b = 0; b < 256; ++b) {
            const std::uint32_t previous = tables[k - 1][b];
            tables[k][b] = (previous >> 8) ^ tables[0][previous & 0xFFu];
        }
    }
    return tables;
}

constexpr auto kTables = makeTables();

std::uint32_t loadLittleEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::uint32_t portableCrc32Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    std::uint32_t state = ~crc;
    while (size >= 8) {
        const std::uint32_t low = loadLittleEndian32(data) ^ state;
        const std::uint32_t high = loadLittleEndian32(data + 4);
        state = kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^
                kTables[5][(low >> 16) & 0xFFu] ^ kTables[4][low >> 24] ^
                kTables[3][high & 0xFFu] ^ kTables[2][(high >> 8) & 0xFFu] ^
                kTables[1][(high >> 16) & 0xFFu] ^ kTables[0][high >> 24];
        data += 8;
        size -= 8;
    }
    while (size-- > 0) {
        state = (state >> 8) ^ kTables[0][(state ^ *data++) & 0xFFu];
    }
    return ~state;
}

namespace {

const Crc32Kernel kPortable{"portable", portableCrc32Update};

// Every length from 0 to 300 (all tails and several folding blocks) at an
// odd address, continuing a non-zero CRC.
bool passesSelfCheck(const Crc32Kernel& kernel) {
    std::uint8_t bytes[301];
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    for (std::size_t length = 0; length <= 300; ++length) {
        if (kernel.update(0x12345678u, bytes + 1, length) !=
            portableCrc32Update(0x12345678u, bytes + 1, length)) {
            return false;
        }
    }
    return true;
}

const Crc32Kernel& chooseKernel(const char* requestedName) {
    const std::vector<const Crc32Kernel*> kernels = availableCrc32Kernels();
    for (auto kernel = kernels.rbegin(); kernel != kernels.rend(); ++kernel) {
        const bool wanted = requestedName == nullptr || *requestedName == '\0' ||
                            std::strcmp((*kernel)->name, requestedName) == 0;
        if (wanted && passesSelfCheck(**kernel)) {
            return **kernel;
        }
    }
    return kPortable;
}

} // namespace

std::vector<const Crc32Kernel*> availableCrc32Kernels() {
    std::vector<const Crc32Kernel*> kernels{&kPortable};
#if defined(__x86_64__)
    __builtin_cpu_init();
    const bool pclmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    if (pclmul && pclmulCrc32Kernel() != nullptr) {
        kernels.push_back(pclmulCrc32Kernel());
    }
    if (pclmul && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        pclmulCrc32Kernel() != nullptr && vpclmulCrc32Kernel() != nullptr) {
        kernels.push_back(vpclmulCrc32Kernel());
    }
#endif
    return kernels;
}

const Crc32Kernel& activeCrc32Kernel() {
    static const Crc32Kernel& chosen = chooseKernel(std::getenv("VORLAN_CRC32_KERNEL"));
    return chosen;
}

std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    static const auto update = activeCrc32Kernel().update;
    return update(crc, static_cast<const std::uint8_t*>(data), size);
}

} // namespace vorlan
