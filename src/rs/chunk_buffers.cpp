/*
 * Keeps all the buffers in one anonymous mapping, buffer i starting i * size_ bytes in. allocate()
 * drops the old mapping first, so a failed call leaves no buffers.
 */
#include "rs/chunk_buffers.h"

#include <sys/mman.h>

#include <cstring>
#include <limits>

namespace vorlan {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

ChunkBuffers::~ChunkBuffers() { release(); }

bool ChunkBuffers::allocate(std::size_t count, std::size_t size) {
    release();
    if (count == 0 || size == 0) return true;
    // Dividing instead of multiplying finds a product that would wrap and map too little.
    if (size > std::numeric_limits<std::size_t>::max() / count) return false;
    const std::size_t bytes = count * size;
    void* mapping = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                           -1, 0);
    if (mapping == MAP_FAILED) return false;
#ifdef MADV_HUGEPAGE
    if (bytes >= kHugePage) ::madvise(mapping, bytes, MADV_HUGEPAGE);
#endif
    base_ = static_cast<std::uint8_t*>(mapping);
    mappedBytes_ = bytes;
    count_ = count;
    size_ = size;
    fresh_ = true;
    return true;
}

void ChunkBuffers::clear() {
    // The first call after allocate() only drops the flag; later ones pay for the memset.
    if (fresh_) {
        fresh_ = false;
        return;
    }
    if (base_ != nullptr) std::memset(base_, 0, mappedBytes_);
}

void ChunkBuffers::release() {
    if (base_ != nullptr) ::munmap(base_, mappedBytes_);
    base_ = nullptr;
    mappedBytes_ = 0;
    count_ = 0;
    size_ = 0;
    fresh_ = false;
}

} // namespace vorlan
