#pragma once

#include <cstdint>
#include <string>

namespace vorlan {

// True when something exists at `path` (no access rights asked).
bool fileExists(const std::string& path);
// The size of a regular file; 0 when it is missing, unreadable or not a
// regular file. Sizes of 4 GiB and more give their low 32 bits: callers that
// must not be fooled by that use fileLength64.
std::uint32_t getFileLength(const std::string& path);
// The full size of a regular file; 0 as getFileLength.
std::uint64_t fileLength64(const std::string& path);
bool isDirectory(const std::string& path);

// "%d bytes", "%.2fKB", "%.2fMB" or "%.2fGB" (2^30 and above in GB).
std::string formatSize(std::uint64_t byteCount);

// Total physical memory of the machine in bytes.
std::uint64_t totalPhysicalMemory();

// `directory` + "/" + `name`.
std::string joinPath(const std::string& directory, const std::string& name);

} // namespace vorlan
