// SPDX-License-Identifier: MIT
#pragma once

// The on-disk layout of a PAR (version 1) file, in one place. All integers
// are little-endian. A file is a fixed 96-byte header, the file list (one
// entry per data file, back to back) and the data area.

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/product.h"

namespace vorlan::par_format {

// Header ---------------------------------------------------------------------

inline constexpr std::size_t kHeaderSize = 96;
inline constexpr std::array<std::uint8_t, 8> kIdentifier = {'P', 'A', 'R', 0, 0, 0, 0, 0};
// Written as 1.0; ignored when reading.
inline constexpr std::uint32_t kVersion = 0x00010000;
// High byte generator id, then version major, minor, patch: one byte each,
// taken from the product's version.
static_assert(kVersionMajor < 256 && kVersionMinor < 256 && kVersionPatch < 256,
              "each version component must fit the generator word's byte");
inline constexpr std::uint32_t kOurGeneratorWord =
    0xFF000000u | (kVersionMajor << 16) | (kVersionMinor << 8) | kVersionPatch;

inline constexpr std::size_t kIdentifierOffset = 0x00;
inline constexpr std::size_t kVersionOffset = 0x08;       // 32-bit
inline constexpr std::size_t kGeneratorOffset = 0x0C;     // 32-bit
inline constexpr std::size_t kControlHashOffset = 0x10;   // 16 bytes
inline constexpr std::size_t kSetHashOffset = 0x20;       // 16 bytes
inline constexpr std::size_t kVolumeNumberOffset = 0x30;  // 64-bit
inline constexpr std::size_t kFileCountOffset = 0x38;     // 64-bit
inline constexpr std::size_t kFileListOffsetOffset = 0x40;  // 64-bit
inline constexpr std::size_t kFileListSizeOffset = 0x48;  // 64-bit
inline constexpr std::size_t kDataOffsetOffset = 0x50;    // 64-bit
inline constexpr std::size_t kDataSizeOffset = 0x58;      // 64-bit

// The control hash covers every byte from here to the end of the file.
inline constexpr std::uint32_t kControlHashStart = 0x20;
// Where writers put the file list.
inline constexpr std::uint32_t kFileListStart = 0x60;

// Generator ids (high byte of the generator word).
inline constexpr std::uint8_t kGeneratorUndefined = 0x00;
inline constexpr std::uint8_t kGeneratorMirror = 0x01;
inline constexpr std::uint8_t kGeneratorPar = 0x02;
inline constexpr std::uint8_t kGeneratorSmartPar = 0x03;
inline constexpr std::uint8_t kGeneratorNewspost = 0xFE;
inline constexpr std::uint8_t kGeneratorVorlan = 0xFF;

// File entry -----------------------------------------------------------------

inline constexpr std::size_t kEntryFixedSize = 56;
inline constexpr std::size_t kEntrySizeOffset = 0x00;      // 64-bit: 56 + name bytes
inline constexpr std::size_t kEntryStatusOffset = 0x08;    // 64-bit
inline constexpr std::size_t kEntryFileSizeOffset = 0x10;  // 64-bit
inline constexpr std::size_t kEntryMd5Offset = 0x18;       // 16 bytes
inline constexpr std::size_t kEntryMd5First16kOffset = 0x28;  // 16 bytes
inline constexpr std::size_t kEntryNameOffset = 0x38;      // UTF-16LE, no terminator

// Bit 0 of the entry status: the file is protected by the parity data.
inline constexpr std::uint64_t kEntryRecoverableBit = 1;
// Longest name, in bytes of its UTF-16LE form.
inline constexpr std::size_t kMaxNameBytes = 520;

// The second fingerprint of a data file covers this many leading bytes.
inline constexpr std::uint32_t kFirstBlockFingerprintBytes = 16384;

// Little-endian access ---------------------------------------------------------

inline std::uint32_t loadLe32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline std::uint64_t loadLe64(const std::uint8_t* bytes) {
    return static_cast<std::uint64_t>(loadLe32(bytes)) |
           static_cast<std::uint64_t>(loadLe32(bytes + 4)) << 32;
}

inline void storeLe32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline void storeLe64(std::uint8_t* bytes, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace vorlan::par_format
