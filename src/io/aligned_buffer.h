// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace vorlan {

// A page-aligned heap block, as direct I/O needs; empty when allocation
// failed.
class AlignedBuffer {
public:
    static constexpr std::size_t kAlignment = 4096;

    AlignedBuffer() = default;
    explicit AlignedBuffer(std::size_t size)
    {
        void* memory = nullptr;
        // The outcome comes back as the return value, not through errno. On failure both members
        // keep their defaults, so data() is null and size() is 0.
        if (::posix_memalign(&memory, kAlignment, size) == 0) {
            bytes_.reset(static_cast<std::uint8_t*>(memory));
            size_ = size;
        }
    }

    std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return bytes_ != nullptr; }

private:
    // Memory from posix_memalign must go back through free; the default deleter of unique_ptr
    // would use delete.
    struct FreeMemory {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<std::uint8_t, FreeMemory> bytes_;
    std::size_t size_ = 0;
};

} // namespace vorlan
