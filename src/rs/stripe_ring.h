#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/aligned_buffer.h"
#include "rs/task_thread.h"

namespace vorlan {

// Both engines stream their files in stripes: the same 64 KiB of every
// source, and what is computed from them. A few stripes are in flight at
// once, so reading, computing and writing overlap on two threads while the
// memory stays a few stripes whatever the size of the files.
inline constexpr std::size_t kStripeBytes = 0x10000;

struct Stripe {
    AlignedBuffer sources;
    AlignedBuffer outputs;
    std::uint64_t offset = 0;  // of the stripe within every file
    std::uint64_t ticket = 0;  // the helper's task for it

    std::uint8_t* source(std::size_t i) const { return sources.data() + i * kStripeBytes; }
    std::uint8_t* output(std::size_t i) const { return outputs.data() + i * kStripeBytes; }
};

class StripeRing {
public:
    static constexpr std::size_t kInFlight = 3;

    // Stripes of `sourceCount` source and `outputCount` output blocks;
    // allocated() tells whether the memory could be had.
    StripeRing(std::size_t sourceCount, std::size_t outputCount) : stripes_(kInFlight) {
        for (Stripe& stripe : stripes_) {
            stripe.sources = AlignedBuffer(std::max<std::size_t>(sourceCount, 1) * kStripeBytes);
            stripe.outputs = AlignedBuffer(std::max<std::size_t>(outputCount, 1) * kStripeBytes);
        }
    }

    bool allocated() const {
        for (const Stripe& stripe : stripes_) {
            if (!stripe.sources || !stripe.outputs) return false;
        }
        return true;
    }

    // Runs the stripes at offsets 0, kStripeBytes, ... below `end`: fill on
    // this thread, compute on the helper, then drain back on this thread,
    // in stripe order. What any of them throws ends the run, the helper
    // stopped first.
    template <typename Fill, typename Compute, typename Drain>
    void run(std::uint64_t end, Fill&& fill, Compute&& compute, Drain&& drain) {
        TaskThread helper;
        std::size_t next = 0;
        for (std::uint64_t offset = 0; offset < end; offset += kStripeBytes, ++next) {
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
};

} // namespace vorlan
