// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "app/progress.h"
#include "hash/md5_hasher.h"

namespace vorlan {

// Hashes the bytes of `path` from `skip` up to the absolute offset `limit`
// (StreamReader::kWholeFile: to the end), reporting "Validating  --  NAME"
// with a percentage placed by fileIndex of fileCount. True with `digest`
// filled; false on a read failure, a file that ended early or a cancel
// (`digest` unchanged). `failure`, when given, receives why the file could
// not be read (left empty for a cancel).
bool hashFile(const std::string& path, Md5Digest& digest, std::uint32_t fileCount,
              std::uint32_t fileIndex, ProgressCallback progress, void* progressContext,
              std::uint32_t skip, std::uint32_t limit, std::string* failure = nullptr);

} // namespace vorlan
