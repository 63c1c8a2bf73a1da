// SPDX-License-Identifier: MIT
#pragma once

// Helpers that turn a fuzz input into the shapes the readers take.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlan::fuzz {

// The input cut at every zero byte: the argument vector a process could
// receive (an argument can hold no zero byte).
inline std::vector<std::string> splitAtZeros(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    return parts;
}

} // namespace vorlan::fuzz
