// SPDX-License-Identifier: MIT
// The PAR 2.0 solve planner and the solve on crafted counts, exponents,
// slice sizes and budgets. Input: input count (16 bits), missing count (16
// bits), slice size (32 bits), budget in KiB (32 bits), then 16-bit words:
// the missing indices (modulo the input count), then the offered exponents.
// A plan that goes ahead fits its budget; a solve stays within a small work
// bound (so every input ends in milliseconds), stops when its progress says
// so, and a solution it gives is the inverse of the system it chose.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "fuzz_check.h"
#include "gf/gf16_field.h"
#include "gf/gf16_matrix.h"
#include "par2/pass_stretch.h"
#include "par2/solve_plan.h"

using namespace vorlan;
using vorlan::fuzz::require;

namespace {

// What one input may make the solve do: some tens of milliseconds.
constexpr std::uint64_t kFuzzWork = 50'000'000;
constexpr std::size_t kFuzzMissing = 256;

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t take(std::size_t bytes) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) value |= std::uint64_t{at_ < size_ ? data_[at_++] : 0u} << (8 * i);
        return value;
    }
    bool done() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void checkPlan(std::uint64_t missing, std::uint64_t sliceSize, std::uint64_t budget) {
    const Par2SolvePlan plan = planPar2Solve(missing, sliceSize, budget);
    if (missing > kMaxSolvedTogether) require(!plan.refusal.empty(), "a solve beyond the limit was planned");
    if (!plan.refusal.empty() || missing == 0) return;
    require(plan.memory <= std::max(budget, kSmallWorkingSet), "a plan beyond its budget");
    require(plan.stretch <= sliceSize && (plan.stretch >= 1 || sliceSize == 0), "a stretch out of the slice");
    require(plan.memory >= plan.matrixBytes + plan.stretch * 2 * missing, "a plan smaller than its buffers");
}

// Every slot's equation times the solution's columns gives the identity.
void checkInverse(const std::vector<std::uint16_t>& constants, const std::vector<std::uint32_t>& missing,
                  const std::vector<std::uint32_t>& exponents, const Par2Solution& solution) {
    const std::size_t m = missing.size();
    require(solution.missingCount == m && solution.chosen.size() == m, "a solution of another size");
    std::set<std::size_t> chosen(solution.chosen.begin(), solution.chosen.end());
    require(chosen.size() == m && (m == 0 || *chosen.rbegin() < exponents.size()), "slots not distinct offers");
    for (std::size_t k = 0; k < m; ++k) {
        for (std::size_t target = 0; target < m; ++target) {
            std::uint16_t sum = 0;
            for (std::size_t s = 0; s < m; ++s) {
                const std::uint16_t weight = gf16Power(constants[missing[k]], exponents[solution.chosen[s]]);
                sum ^= gf16Multiply(solution.coefficient(s, target), weight);
            }
            require(sum == (k == target ? 1 : 0), "the solution is not the system's inverse");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const auto inputCount = static_cast<std::size_t>(in.take(2));
    const auto missingCount = static_cast<std::size_t>(in.take(2));
    const std::uint64_t sliceSize = in.take(4);
    const std::uint64_t budget = in.take(4) << 10;
    checkPlan(missingCount, sliceSize, budget);
    if (inputCount == 0 || missingCount > kFuzzMissing) return 0;

    std::vector<std::uint32_t> missing;
    bool repeated = false;
    std::set<std::uint32_t> seen;
    for (std::size_t k = 0; k < missingCount; ++k) {
        const auto index = static_cast<std::uint32_t>(in.take(2) % inputCount);
        repeated = repeated || !seen.insert(index).second;
        missing.push_back(index);
    }
    std::vector<std::uint32_t> exponents;
    while (!in.done()) exponents.push_back(static_cast<std::uint32_t>(in.take(2)));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool stopped = false;
    Par2Solution solution;
    const Par2SolveResult result = solvePar2System(
        inputCount, missing, exponents, solution,
        [&](double share) {
            require(share >= 0.0 && share <= 1.0, "a share out of range");
            stopped = std::chrono::steady_clock::now() > deadline;
            return !stopped;
        },
        std::min(par2SolveWorkLimit(missingCount), kFuzzWork));
    const bool invalid = inputCount > kPar2MaxInputSlices || repeated || exponents.size() < missingCount;
    require((result == Par2SolveResult::Invalid) == invalid, "arguments judged wrongly");
    require((result == Par2SolveResult::Cancelled) == stopped, "a stop not heeded, or one not asked for");
    if (result == Par2SolveResult::Solved) checkInverse(par2InputConstants(inputCount), missing, exponents, solution);
    return 0;
}
