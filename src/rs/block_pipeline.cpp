/*
 * Passes fixed-size slots round a ring between one filling thread and one helper. acquire() lends
 * the next free slot, submit() counts it in, and run() takes slots in the same order, does their
 * multiplying and hashing, and counts them done. The two counts, guarded by one mutex, carry the
 * whole state: their difference is the backlog, and each modulo the ring size names a slot.
 */
#include "rs/block_pipeline.h"

#include <time.h>

#include <cstdlib>
#include <new>

#include "rs/gf_kernel.h"

namespace vorlan {

namespace {

void freeAligned(std::uint8_t* memory) { std::free(memory); }

} // namespace

std::uint64_t threadCpuNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

BlockPipeline::BlockPipeline(std::size_t slotCount)
    : slots_(slotCount),
      storage_(static_cast<std::uint8_t*>(std::aligned_alloc(4096, slotCount * kSlotBytes)),
               freeAligned) {
    if (!storage_) throw std::bad_alloc();
    for (std::size_t i = 0; i < slotCount; ++i) slots_[i].data = storage_.get() + i * kSlotBytes;
    // Started last, once every slot has its memory, as run() uses the members at once.
    helper_ = std::thread([this] { run(); });
}

BlockPipeline::~BlockPipeline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_one();
    helper_.join();
}

BlockPipeline::Slot& BlockPipeline::acquire() {
    std::unique_lock lock(mutex_);
    // With 16 slots, 16 submitted and none completed makes the caller wait; when one completes,
    // submission 16 takes slot 16 % 16 = 0.
    done_.wait(lock, [this] { return submitted_ - completed_ < slots_.size(); });
    Slot& slot = slots_[submitted_ % slots_.size()];
    slot.length = 0;
    slot.outputs.clear();
    slot.coefficients.clear();
    slot.hasher = nullptr;
    slot.position = 0;
    slot.prefixHasher = nullptr;
    slot.prefixLimit = 0;
    acquired_ = true;
    return slot;
}

void BlockPipeline::submit() {
    {
        std::lock_guard lock(mutex_);
        if (!acquired_) return;
        acquired_ = false;
        ++submitted_;
    }
    work_.notify_one();
}

void BlockPipeline::drain() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return completed_ == submitted_; });
}

std::size_t BlockPipeline::backlog() {
    std::lock_guard lock(mutex_);
    return submitted_ - completed_;
}

void BlockPipeline::run() {
    const GfKernel& kernel = activeGfKernel();
    for (;;) {
        Slot* slot = nullptr;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return stopping_ || completed_ != submitted_; });
            if (stopping_) return;  // the caller has given up on what is queued
            // The slot is worked on without the lock: completed_ rises only afterwards, so
            // acquire() cannot lend it out meanwhile.
            slot = &slots_[completed_ % slots_.size()];
        }
        if (!slot->outputs.empty() && slot->length != 0) {
            kernel.mulAddMulti(slot->outputs.data(), slot->coefficients.data(),
                               slot->outputs.size(), slot->data, slot->length);
        }
        if (slot->hasher != nullptr) slot->hasher->updateBytes(slot->data, slot->length);
        if (slot->prefixHasher != nullptr && slot->position < slot->prefixLimit) {
            const std::uint64_t wanted = slot->prefixLimit - slot->position;
            slot->prefixHasher->updateBytes(
                slot->data, static_cast<std::size_t>(wanted < slot->length ? wanted : slot->length));
        }
        // Stored before the slot counts as done, so after drain() the figure includes that slot's
        // work.
        helperCpu_.store(threadCpuNanoseconds());
        {
            std::lock_guard lock(mutex_);
            ++completed_;
        }
        done_.notify_all();
    }
}

} // namespace vorlan
