// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/aligned_buffer.h"
#include "io/block_file.h"
#include "io/stripe_width.h"
#include "io/task_thread.h"

namespace vorlan {

// Both engines stream their files in stripes: the same range of every
// source (64 KiB, less on a small memoryPercent), and what is computed from
// them. A few stripes are in flight at once, so reading, computing and
// writing overlap on two threads while the memory stays a few stripes
// whatever the size of the files.
struct Stripe {
    AlignedBuffer sources;
    AlignedBuffer outputs;
    std::size_t width = 0;     // bytes of every block
    std::uint64_t offset = 0;  // of the stripe within every file
    std::uint64_t ticket = 0;  // the helper's task for it
    int writeError = 0;        // errno of a write the helper made for it
    std::size_t failedOutput = 0;  // and the output it was writing

    std::uint8_t* source(std::size_t i) const { return sources.data() + i * width; }
    std::uint8_t* output(std::size_t i) const { return outputs.data() + i * width; }
    // Bytes of a file of `size` bytes in this stripe.
    std::size_t lengthOf(std::uint64_t size) const {
        return offset >= size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(width, size - offset));
    }
};

// One file an engine reads stripe by stripe: `length` bytes from `start`,
// nothing past them.
struct StripeSource {
    BlockFile file;
    std::string path;  // as opened, for messages
    std::uint64_t start = 0;
    std::uint64_t length = 0;

    bool open(const std::string& filePath) {
        path = filePath;
        return file.open(path, false);
    }

    // Reads this file's block of `stripe` into `block`, `count` bytes (0
    // past its end), and asks the kernel for the next one. False when a
    // read fails (errno is its error) or the file ends before `length`
    // (errno 0).
    bool read(const Stripe& stripe, std::uint8_t* block, std::size_t& count) {
        count = stripe.lengthOf(length);
        if (count == 0) return true;
        const std::uint64_t position = start + stripe.offset;
        if (!file.readExactly(block, count, position)) return false;
        if (stripe.offset + count < length) file.prefetch(position + stripe.width, stripe.width);
        return true;
    }
};

class StripeRing {
public:
    static constexpr std::size_t kInFlight = 3;

    // Stripes of `sourceCount` source and `outputCount` output blocks, as
    // wide as the memoryPercent setting allows; allocated() tells whether
    // the memory could be had.
    StripeRing(std::size_t sourceCount, std::size_t outputCount) : stripes_(kInFlight) {
        const std::size_t sources = std::max<std::size_t>(sourceCount, 1);
        const std::size_t outputs = std::max<std::size_t>(outputCount, 1);
        width_ = stripeWidthFromSettings(sources + outputs, kInFlight);
        for (Stripe& stripe : stripes_) {
            stripe.width = width_;
            stripe.sources = AlignedBuffer(sources * width_);
            stripe.outputs = AlignedBuffer(outputs * width_);
        }
    }

    // Bytes of every block: a power of two from 4 KiB to 64 KiB.
    std::size_t width() const { return width_; }

    bool allocated() const {
        for (const Stripe& stripe : stripes_) {
            if (!stripe.sources || !stripe.outputs) return false;
        }
        return true;
    }

    // Runs the stripes at offsets 0, width(), ... below `end`: fill on
    // this thread, compute on the helper, then drain back on this thread,
    // in stripe order. What any of them throws ends the run, the helper
    // stopped first.
    template <typename Fill, typename Compute, typename Drain>
    void run(std::uint64_t end, Fill&& fill, Compute&& compute, Drain&& drain) {
        TaskThread helper;
        std::size_t next = 0;
        for (std::uint64_t offset = 0; offset < end; offset += width_, ++next) {
            Stripe& stripe = stripes_[next % kInFlight];
            if (next >= kInFlight) {
                helper.waitFor(stripe.ticket);
                drain(stripe);
            }
            stripe.offset = offset;
            fill(stripe);
            stripe.ticket = helper.submit([&compute, &stripe] { compute(stripe); });
        }
        helper.drain();
        for (std::size_t k = next > kInFlight ? next - kInFlight : 0; k < next; ++k) {
            drain(stripes_[k % kInFlight]);
        }
    }

private:
    std::vector<Stripe> stripes_;
    std::size_t width_ = 0;
};

} // namespace vorlan
