// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlan {

// GF(2^w) by log and antilog tables, w = 4, 8 or 16 (32 and 64 are refused:
// their tables cannot be built). Element 2 generates the field.
class GaloisField {
public:
    explicit GaloisField(std::uint32_t bitDepth = 8);

    // Builds (or rebuilds) the tables. False with `error` = "Invalid bit
    // depth, must be 8, 16 or 32" for a refused depth; the old tables stay.
    bool setUp(std::string& error);
    bool ready() const { return !logTable_.empty(); }
    std::uint32_t bitDepth() const { return bitDepth_; }

    // The operations below need the tables (setUp first) and take elements in
    // 0 .. 2^w - 1.
    std::uint32_t add(std::uint32_t a, std::uint32_t b) const;
    std::uint32_t subtract(std::uint32_t a, std::uint32_t b) const;
    std::uint32_t multiply(std::uint32_t a, std::uint32_t b) const;
    // Division by zero gives 0.
    std::uint32_t divide(std::uint32_t a, std::uint32_t b) const;
    // Base 0 gives 0, also for exponent 0.
    std::uint32_t power(std::uint32_t base, std::uint32_t exponent) const;
    // table[x] = x * factor for every byte x (w = 8 only; factor 0, another
    // depth or tables not yet built give all zeros).
    void buildMultiplyTable(std::uint8_t table[256], std::uint32_t factor) const;

    const std::vector<std::uint32_t>& logTable() const { return logTable_; }
    const std::vector<std::uint32_t>& antilogTable() const { return antilogTable_; }

private:
    std::uint32_t bitDepth_;
    std::vector<std::uint32_t> logTable_;
    std::vector<std::uint32_t> antilogTable_;
};

} // namespace vorlan
