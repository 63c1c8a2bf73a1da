// SPDX-License-Identifier: MIT
#pragma once

// Builds PAR files byte by byte, independently of the code under test, and
// damages files on disk. Header-only; uses Md5Hasher for the fingerprints.
//
// writeParSet writes data files and a matching index file and volumes with
// correct fingerprints, set hash and control hashes. The data areas of the
// volumes hold filler bytes, not parity: good for loading, scanning and
// validation, not for recovery.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hash/md5_hasher.h"

namespace vorlan::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Deterministic filler: `count` bytes from a small linear congruential
// generator seeded with `seed`.
inline Bytes patternBytes(std::size_t count, std::uint32_t seed) {
    Bytes bytes(count);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

inline void putLe64(Bytes& bytes, std::size_t offset, std::uint64_t value) {
    if (bytes.size() < offset + 8) bytes.resize(offset + 8);
    for (int i = 0; i < 8; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void putLe32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    if (bytes.size() < offset + 4) bytes.resize(offset + 4);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// ASCII (or any UTF-16 text given as char16_t) to UTF-16LE bytes.
inline Bytes utf16le(const std::u16string& text) {
    Bytes bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

inline std::u16string asciiToUtf16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// One file entry as stored. `nameBytes` is written as given; `entrySize`
// defaults to 56 + nameBytes.size().
struct ParEntry {
    Bytes nameBytes;
    std::uint64_t fileSize = 0;
    Md5Digest md5{};
    Md5Digest md5First16k{};
    std::uint64_t status = 1;
    std::optional<std::uint64_t> entrySize;

    Bytes bytes() const {
        Bytes entry(56);
        putLe64(entry, 0x00, entrySize.value_or(56 + nameBytes.size()));
        putLe64(entry, 0x08, status);
        putLe64(entry, 0x10, fileSize);
        std::copy(md5.begin(), md5.end(), entry.begin() + 0x18);
        std::copy(md5First16k.begin(), md5First16k.end(), entry.begin() + 0x28);
        entry.insert(entry.end(), nameBytes.begin(), nameBytes.end());
        return entry;
    }
};

// The entry of a data file with content `content`.
inline ParEntry entryFor(const std::string& name, const Bytes& content, bool recoverable = true) {
    ParEntry entry;
    entry.nameBytes = utf16le(asciiToUtf16(name));
    entry.fileSize = content.size();
    entry.md5 = md5Of(content.data(), content.size());
    entry.md5First16k = md5Of(content.data(), std::min<std::size_t>(content.size(), 16384));
    entry.status = recoverable ? 1 : 0;
    return entry;
}

// A whole PAR file: header, file list and data area. The offsets and sizes
// follow from the entries unless overridden after calling bytes() through the
// patch helpers below.
struct ParFileImage {
    std::uint32_t version = 0x00010000;
    std::uint32_t generator = 0xFF020900;
    Md5Digest setHash{};
    std::uint64_t volumeNumber = 0;
    std::vector<ParEntry> entries;
    Bytes dataArea;
    // When set, replaces the entry count derived from `entries`.
    std::optional<std::uint64_t> fileCount;

    // The file's bytes with a correct control hash.
    Bytes bytes() const {
        Bytes list;
        for (const ParEntry& entry : entries) {
            const Bytes one = entry.bytes();
            list.insert(list.end(), one.begin(), one.end());
        }
        Bytes file(96);
        const char identifier[8] = {'P', 'A', 'R', 0, 0, 0, 0, 0};
        std::copy(identifier, identifier + 8, file.begin());
        putLe32(file, 0x08, version);
        putLe32(file, 0x0C, generator);
        std::copy(setHash.begin(), setHash.end(), file.begin() + 0x20);
        putLe64(file, 0x30, volumeNumber);
        putLe64(file, 0x38, fileCount.value_or(entries.size()));
        putLe64(file, 0x40, 0x60);
        putLe64(file, 0x48, list.size());
        putLe64(file, 0x50, 0x60 + list.size());
        putLe64(file, 0x58, dataArea.size());
        file.insert(file.end(), list.begin(), list.end());
        file.insert(file.end(), dataArea.begin(), dataArea.end());
        const Md5Digest control = md5Of(file.data() + 0x20, file.size() - 0x20);
        std::copy(control.begin(), control.end(), file.begin() + 0x10);
        return file;
    }
};

// Recomputes the control hash of PAR file bytes in place (after a patch).
inline void refreshControlHash(Bytes& file) {
    const Md5Digest control = md5Of(file.data() + 0x20, file.size() - 0x20);
    std::copy(control.begin(), control.end(), file.begin() + 0x10);
}

inline Md5Digest controlHashOf(const Bytes& file) {
    Md5Digest digest{};
    std::copy_n(file.begin() + 0x10, 16, digest.begin());
    return digest;
}

// Damage on disk ---------------------------------------------------------------

inline void flipByte(const std::filesystem::path& path, std::size_t offset) {
    Bytes bytes = readFileBytes(path);
    bytes.at(offset) ^= 0xFF;
    writeFileBytes(path, bytes);
}

// Sets the modification time of every regular file in `directory` a minute
// back, as if the files had been there a while: statuses read from files
// written moments ago are not remembered.
inline void ageFiles(const std::filesystem::path& directory) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (!entry.is_regular_file()) continue;
        std::filesystem::last_write_time(
            entry.path(), std::filesystem::last_write_time(entry.path()) - std::chrono::minutes(1));
    }
}

inline void truncateFile(const std::filesystem::path& path, std::uintmax_t size) {
    std::filesystem::resize_file(path, size);
}

inline void patchBytes(const std::filesystem::path& path, std::size_t offset, const Bytes& with) {
    Bytes bytes = readFileBytes(path);
    if (bytes.size() < offset + with.size()) bytes.resize(offset + with.size());
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    writeFileBytes(path, bytes);
}

// Patches a 64-bit field of a PAR file; with `refreshHash` the control hash
// is recomputed, so the file stays valid apart from the field's meaning.
inline void patchLe64(const std::filesystem::path& path, std::size_t offset, std::uint64_t value,
                      bool refreshHash = true) {
    Bytes bytes = readFileBytes(path);
    putLe64(bytes, offset, value);
    if (refreshHash) refreshControlHash(bytes);
    writeFileBytes(path, bytes);
}

// A whole set on disk ------------------------------------------------------------

struct FixtureFile {
    std::string name;
    Bytes content;
    bool recoverable = true;
};

struct ParSetOnDisk {
    Md5Digest setHash{};
    std::vector<ParEntry> entries;          // in list order
    std::vector<std::filesystem::path> parFiles;  // index file first, then volumes 1..n
};

// The set hash: MD5 of the recoverable files' MD5s in list order.
inline Md5Digest setHashOf(const std::vector<FixtureFile>& files) {
    Bytes concatenated;
    for (const FixtureFile& file : files) {
        if (!file.recoverable) continue;
        const Md5Digest digest = md5Of(file.content.data(), file.content.size());
        concatenated.insert(concatenated.end(), digest.begin(), digest.end());
    }
    return md5Of(concatenated.data(), concatenated.size());
}

inline std::string volumeName(const std::string& baseName, std::uint32_t volume) {
    if (volume == 0) return baseName + ".par";
    char extension[8];
    std::snprintf(extension, sizeof extension, "%c%02u", static_cast<char>('p' + volume / 100),
                  volume % 100);
    return baseName + "." + extension;
}

// The PAR file image of volume `volume` for `files` (filler data area).
inline ParFileImage parImageFor(const std::vector<FixtureFile>& files, std::uint64_t volume) {
    ParFileImage image;
    image.setHash = setHashOf(files);
    image.volumeNumber = volume;
    std::size_t largest = 0;
    for (const FixtureFile& file : files) {
        image.entries.push_back(entryFor(file.name, file.content, file.recoverable));
        if (file.recoverable) largest = std::max(largest, file.content.size());
    }
    if (volume != 0) image.dataArea = patternBytes(largest, static_cast<std::uint32_t>(volume));
    return image;
}

// Writes the data files (when `writeDataFiles`), BASE.par and BASE.p01 ..
// BASE.pNN into `directory`.
inline ParSetOnDisk writeParSet(const std::filesystem::path& directory, const std::string& baseName,
                                const std::vector<FixtureFile>& files, std::uint32_t volumeCount,
                                bool writeDataFiles = true) {
    ParSetOnDisk set;
    set.setHash = setHashOf(files);
    if (writeDataFiles) {
        for (const FixtureFile& file : files) writeFileBytes(directory / file.name, file.content);
    }
    for (std::uint32_t volume = 0; volume <= volumeCount; ++volume) {
        const ParFileImage image = parImageFor(files, volume);
        if (volume == 0) set.entries = image.entries;
        const std::filesystem::path path = directory / volumeName(baseName, volume);
        writeFileBytes(path, image.bytes());
        set.parFiles.push_back(path);
    }
    return set;
}

// Three small files of different sizes, all recoverable.
inline std::vector<FixtureFile> sampleFiles() {
    return {{"alpha.bin", patternBytes(1000, 1)},
            {"beta.bin", patternBytes(3000, 2)},
            {"gamma.bin", patternBytes(17000, 3)}};
}

} // namespace vorlan::testing
