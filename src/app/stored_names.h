// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlan {

// Data file names are UTF-16LE inside PAR files and UTF-8 in memory.

// Decodes a stored name: at most 260 code units; an odd trailing byte is a
// last unit with a zero high byte; a zero unit ends the name; unpaired
// surrogates become U+FFFD.
std::string decodeParName(const std::uint8_t* bytes, std::size_t byteCount);

// Decodes every whole UTF-16LE code unit of `bytes`, without a length limit:
// a zero unit becomes a zero byte, so that the caller sees it; unpaired
// surrogates become U+FFFD.
std::string decodeUtf16Name(const std::uint8_t* bytes, std::size_t byteCount);

// The UTF-16LE bytes of a UTF-8 name, without terminator. Bytes that are not
// valid UTF-8 become U+FFFD, one per byte.
std::vector<std::uint8_t> encodeParName(const std::string& name);

// The first bytes of `name`, at most `limit`, without splitting a UTF-8
// sequence.
std::string utf8Prefix(const std::string& name, std::size_t limit);

// True when `name` is valid UTF-8 and so can be stored as it is.
bool isStorableName(const std::string& name);

// A name read from a PAR file comes from a stranger: it may only be used as
// one path component inside the set's directory. False for an empty name,
// "." and "..", and any name holding '/' or '\\'.
bool isSafeDataFileName(const std::string& name);

} // namespace vorlan
