// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlan {

struct FileContents {
    bool exists = false;
    // Empty when the file is missing, is not a regular file or is larger
    // than the limit given to readFileContents: such a file counts as
    // holding nothing usable.
    std::string text;
};

// The whole file; none only when it exists but cannot be read (a write
// based on that would throw its contents away).
std::optional<FileContents> readFileContents(const std::filesystem::path& file,
                                             std::size_t maxBytes);

// Replaces `file` with `contents` so that a reader or a crash sees either the
// old or the new file whole: a temporary file in the same directory, written,
// fsync'd, renamed over `file`, then the directory fsync'd. Mode 0600.
bool replaceFileAtomically(const std::filesystem::path& file, std::string_view contents);

// Removes the temporary files that replaceFileAtomically left beside `file`
// when its process was killed ("FILE.XXXXXX"). Safe only under the lock that
// every replacement of `file` is made under: then none of them is in use.
void removeStaleReplacements(const std::filesystem::path& file);

// Creates `directory` and its missing parents with mode 0700.
bool createPrivateDirectories(const std::filesystem::path& directory);

} // namespace vorlan
