#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "par/md5_hasher.h"

namespace vorlan {

// Hands the per-byte work of an engine to one helper thread, so that the
// calling thread reads (and perhaps fingerprints) the next blocks while the
// helper multiplies the previous ones into the output buffers.
//
// The caller fills a slot with a run of contiguous source bytes, names the
// outputs (already offset to the run's position) with their coefficients,
// optionally a hasher to feed, and submits it. Slots are processed strictly
// in submission order, so a hasher fed through the pipeline sees its file in
// order. Output buffers and hashers named in a slot belong to the helper
// until drain() returns. The helper never calls back into the caller and
// never fails. Destruction abandons what is still queued and waits for the
// helper to stop.
class BlockPipeline {
public:
    static constexpr std::size_t kSlotBytes = std::size_t{1} << 18;  // 4 reader blocks

    struct Slot {
        std::uint8_t* data = nullptr;  // kSlotBytes
        std::size_t length = 0;
        std::vector<std::uint8_t*> outputs;
        std::vector<std::uint8_t> coefficients;
        std::uint64_t position = 0;        // of data[0] within its source
        Md5Hasher* hasher = nullptr;       // fed data[0 .. length)
        Md5Hasher* prefixHasher = nullptr; // fed the bytes below prefixLimit
        std::uint64_t prefixLimit = 0;     // a position within the source

        std::size_t room() const { return kSlotBytes - length; }
    };

    explicit BlockPipeline(std::size_t slotCount = 16);
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;

    // A cleared slot to fill, waiting while every slot is in use.
    Slot& acquire();
    // Queues the slot last acquired.
    void submit();
    // Waits until every submitted slot is done.
    void drain();
    // Slots submitted and not yet done.
    std::size_t backlog();
    // Processor time the helper thread has used so far, in nanoseconds: what
    // an engine compares with its own thread's (threadCpuNanoseconds) to
    // share work between the two evenly, whatever else runs on the machine.
    std::uint64_t helperCpuNanoseconds() const { return helperCpu_.load(); }

private:
    void run();

    std::vector<Slot> slots_;
    std::unique_ptr<std::uint8_t[], void (*)(std::uint8_t*)> storage_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::size_t submitted_ = 0;
    std::size_t completed_ = 0;
    std::atomic<std::uint64_t> helperCpu_{0};
    bool acquired_ = false;
    bool stopping_ = false;
    std::thread helper_;
};

// Processor time used by the calling thread, in nanoseconds.
std::uint64_t threadCpuNanoseconds();

// Gathers the consecutive blocks of one source into pipeline slots. A new
// slot is opened when the current one cannot take the next block; `open`
// (called with the slot and the position of its first byte) names the slot's
// outputs and hashers. finish() submits the last, partly filled slot.
class SourceFeed {
public:
    explicit SourceFeed(BlockPipeline& pipeline) : pipeline_(pipeline) {}
    SourceFeed(const SourceFeed&) = delete;
    SourceFeed& operator=(const SourceFeed&) = delete;

    template <typename Open>
    void add(const std::uint8_t* data, std::size_t count, std::uint64_t position, Open&& open) {
        while (count != 0) {
            if (slot_ != nullptr && slot_->room() == 0) finish();
            if (slot_ == nullptr) {
                slot_ = &pipeline_.acquire();
                slot_->position = position;
                open(*slot_, position);
            }
            const std::size_t take = count < slot_->room() ? count : slot_->room();
            std::memcpy(slot_->data + slot_->length, data, take);
            slot_->length += take;
            data += take;
            count -= take;
            position += take;
        }
    }
    void finish() {
        if (slot_ == nullptr) return;
        slot_ = nullptr;
        pipeline_.submit();
    }

private:
    BlockPipeline& pipeline_;
    BlockPipeline::Slot* slot_ = nullptr;
};

} // namespace vorlan
