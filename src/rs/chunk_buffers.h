#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlan {

// `count` buffers of `size` bytes each in one anonymous mapping, zero when
// allocated, freed with the object. Large mappings ask for transparent huge
// pages: touching fresh memory page by page costs more than the coding work.
class ChunkBuffers {
public:
    ChunkBuffers() = default;
    ~ChunkBuffers();
    ChunkBuffers(const ChunkBuffers&) = delete;
    ChunkBuffers& operator=(const ChunkBuffers&) = delete;

    // False when the memory cannot be had. Replaces any earlier buffers.
    bool allocate(std::size_t count, std::size_t size);
    std::uint8_t* operator[](std::size_t index) const { return base_ + index * size_; }
    std::size_t count() const { return count_; }
    std::size_t size() const { return size_; }
    // Zeroes every buffer; skipped while the memory is still fresh from the
    // system (already zero, and not yet touched).
    void clear();

private:
    void release();

    std::uint8_t* base_ = nullptr;
    std::size_t mappedBytes_ = 0;
    std::size_t count_ = 0;
    std::size_t size_ = 0;
    bool fresh_ = false;
};

} // namespace vorlan
