// SPDX-License-Identifier: MIT
#include "hash/crc32.h"

#include <array>

#include "app/cpu_features.h"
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

} // namespace

// Every length from 0 to 300 (all tails and several folding blocks) at an
// odd address, continuing a non-zero CRC. The kernels only read, so there is
// nothing to guard.
bool passesCrc32KernelSelfCheck(const Crc32Kernel& kernel) {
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

const KernelMenu<Crc32Kernel>& crc32KernelMenu() {
    static const KernelMenu<Crc32Kernel> menu = [] {
        const CpuFeatures& cpu = cpuFeatures();
        // The wide kernel hands short inputs to the narrow one.
        const bool narrowBuilt = pclmulCrc32Kernel() != nullptr;
        return KernelMenu<Crc32Kernel>("VORLAN_CRC32_KERNEL", kPortable, passesCrc32KernelSelfCheck,
                                       {{pclmulCrc32Kernel(), cpu.pclmul},
                                        {vpclmulCrc32Kernel(), cpu.vpclmul && narrowBuilt}});
    }();
    return menu;
}

std::vector<const Crc32Kernel*> availableCrc32Kernels() { return crc32KernelMenu().available(); }

const Crc32Kernel& activeCrc32Kernel() {
    static const Crc32Kernel& chosen = crc32KernelMenu().chooseFromEnvironment();
    return chosen;
}

std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    static const auto update = activeCrc32Kernel().update;
    return update(crc, static_cast<const std::uint8_t*>(data), size);
}

} // namespace vorlan
