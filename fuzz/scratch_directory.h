// SPDX-License-Identifier: MIT
#pragma once

// A private directory for the files a fuzz target hands to readers that take
// a path. On /dev/shm when it is there, so the file system costs little.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"

namespace vorlan::fuzz {

class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string base = "/dev/shm";
        if (::access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path();
        std::string pattern = base + "/vorlan-fuzz-XXXXXX";
        require(::mkdtemp(pattern.data()) != nullptr, "cannot create a scratch directory");
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }

    // Replaces `name` with exactly these bytes.
    void write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        require(static_cast<bool>(out), "cannot write a scratch file");
    }

private:
    std::string path_;
};

} // namespace vorlan::fuzz
