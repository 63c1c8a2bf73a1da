// SPDX-License-Identifier: MIT
#include "gf/gf16_matrix.h"

#include <algorithm>
#include <bit>

#include "gf/gf16_field.h"
#include "gf/gf16_kernel.h"
#include "io/task_thread.h"

namespace vorlan {

namespace {

bool validArguments(std::size_t inputCount, const std::vector<std::uint32_t>& missingInputs,
                    const std::vector<std::uint32_t>& recoveryExponents) {
    if (inputCount > kPar2MaxInputSlices || missingInputs.size() > recoveryExponents.size()) {
        return false;
    }
    std::vector<bool> seen(inputCount, false);
    for (std::uint32_t index : missingInputs) {
        if (index >= inputCount || seen[index]) {
            return false;
        }
        seen[index] = true;
    }
    return true;
}

// Row operations narrower than this many words stay on the calling thread:
// handing them over costs more than they take.
constexpr std::size_t kSplitWords = 1024;
// Multiply-adds between two progress reports at the most, where the
// elimination can choose: some tens of milliseconds.
constexpr std::size_t kStepWords = std::size_t{1} << 28;

} // namespace

std::uint16_t par2EncodingCoefficient(std::uint16_t inputConstant, std::uint32_t exponent) {
    return gf16Power(inputConstant, exponent);
}

std::uint64_t par2SolveBytes(std::uint64_t missing) { return missing * missing * 4; }

std::uint64_t par2SolveWork(std::uint64_t missing) { return missing * missing * (missing + 1); }

// Gauss-Jordan elimination over slots: slot s is one row of 2m words, the
// equation's m coefficients of the missing slices, then the record of which
// offered equations it was formed from (a unit vector at s to begin with).
// Columns are eliminated in order; a column no remaining row can pivot is
// put off. Rows never chosen as pivots are then zero on the left (each was
// reduced by every pivot, and held zero in every put-off column when it was
// looked at), so they are the dependent equations: each slot takes the next
// offered equation, reduced in one tile operation by all the pivots (which,
// being reduced, need only the new row's own coefficients at their columns),
// and the put-off columns are tried again on those. A dropped row was never
// a pivot, so no other row's record names its slot: the slot is reused as
// it is. At the end the pivot of column k holds row k of the inverse in its
// record; the records are copied, transposed, into the left halves (all
// identity by then), which become the solution's columns.
class Par2Eliminator {
public:
    Par2Eliminator(std::size_t inputCount, const std::vector<std::uint32_t>& missing,
                   const std::vector<std::uint32_t>& exponents, const Par2SolveProgress& progress,
                   std::uint64_t workLimit)
        : m_(missing.size()),
          width_(2 * missing.size()),
          exponents_(exponents),
          progress_(progress),
          workLimit_(workLimit),
          estimate_(std::max<std::uint64_t>(par2SolveWork(missing.size()), 1)),
          words_(m_ * width_, 0),
          slotOffered_(m_),
          pivotOf_(m_, kNone),
          isPivot_(m_, false),
          scratch_(width_) {
        const std::vector<std::uint16_t> constants = par2InputConstants(inputCount);
        for (std::uint32_t index : missing) constants_.push_back(constants[index]);
    }

    Par2SolveResult run(Par2Solution& solution) {
        if (par2SolveWork(m_) > workLimit_) return Par2SolveResult::Singular;
        for (std::size_t s = 0; s < m_; ++s) load(s, next_++);
        std::vector<std::size_t> putOff;
        for (std::size_t column = 0; column < m_; ++column) {
            if (!report()) return Par2SolveResult::Cancelled;
            const std::size_t pivot = findPivot(column);
            if (pivot == kNone) {
                putOff.push_back(column);
                continue;
            }
            eliminate(pivot, column, column);
        }
        while (!putOff.empty()) {
            // Every row that is not a pivot is dependent: replace them all.
            std::vector<std::size_t> fresh;
            for (std::size_t s = 0; s < m_ && next_ < exponents_.size(); ++s) {
                if (isPivot_[s]) continue;
                load(s, next_++);
                fresh.push_back(s);
            }
            if (fresh.empty()) return Par2SolveResult::Singular;
            if (!reduce(fresh)) return cancelledOrSingular();
            std::vector<std::size_t> still;
            for (std::size_t column : putOff) {
                if (!report()) return Par2SolveResult::Cancelled;
                const std::size_t pivot = findPivot(column);
                if (pivot == kNone) {
                    still.push_back(column);
                    continue;
                }
                if (!charge(m_ * width_)) return cancelledOrSingular();
                eliminate(pivot, column, 0);
            }
            putOff = std::move(still);
        }
        for (std::size_t k = 0; k < m_; ++k) {
            const std::uint16_t* record = row(pivotOf_[k]) + m_;
            for (std::size_t s = 0; s < m_; ++s) row(s)[k] = record[s];
        }
        solution.missingCount = m_;
        solution.chosen = slotOffered_;
        solution.stride_ = width_;
        solution.words_ = std::move(words_);
        return Par2SolveResult::Solved;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::uint16_t* row(std::size_t slot) { return words_.data() + slot * width_; }

    void load(std::size_t slot, std::size_t offered) {
        std::uint16_t* words = row(slot);
        const std::uint32_t exponent = exponents_[offered];
        for (std::size_t k = 0; k < m_; ++k) words[k] = gf16Power(constants_[k], exponent);
        std::fill(words + m_, words + width_, std::uint16_t{0});
        words[m_ + slot] = 1;
        slotOffered_[slot] = offered;
    }

    std::size_t findPivot(std::size_t column) {
        for (std::size_t s = 0; s < m_; ++s) {
            if (!isPivot_[s] && row(s)[column] != 0) return s;
        }
        return kNone;
    }

    // Runs part(first, last) over the words [from, to), split in two halves
    // between this thread and the helper when it is wide enough.
    template <typename Part>
    void split(std::size_t from, std::size_t to, const Part& part) {
        if (to - from < kSplitWords) {
            part(from, to, 0);
            return;
        }
        const std::size_t middle = from + ((to - from) / 2 + 31) / 32 * 32;
        const std::uint64_t ticket = helper_.submit([&part, from, middle] { part(from, middle, 1); });
        part(middle, to, 0);
        helper_.waitFor(ticket);
    }

    // Scales the pivot row to 1 at `column` and clears `column` from every
    // other row, touching only words from `from` on (those before are zero
    // in the pivot row).
    void eliminate(std::size_t pivot, std::size_t column, std::size_t from) {
        const std::uint16_t scale = gf16Inverse(row(pivot)[column]);
        targets_.clear();
        factors_.clear();
        for (std::size_t s = 0; s < m_; ++s) {
            const std::uint16_t factor = row(s)[column];
            if (s != pivot && factor != 0) {
                targets_.push_back(row(s));
                factors_.push_back(factor);
            }
        }
        // A pivot's record names only pivots' slots: no word past the last
        // of them changes.
        recordEnd_ = std::max(recordEnd_, m_ + pivot + 1);
        std::uint16_t* source = row(pivot);
        split(from, recordEnd_, [&](std::size_t first, std::size_t last, int lane) {
            multiply(source + first, last - first, scale, scratch_.data() + first);
            std::vector<std::uint8_t*>& outputs = lanes_[lane];
            outputs.clear();
            for (std::uint16_t* target : targets_) outputs.push_back(bytes(target + first));
            addMultiples(outputs, factors_.data(), source + first, last - first);
        });
        isPivot_[pivot] = true;
        pivotOf_[column] = pivot;
        work_ += (targets_.size() + 1) * (recordEnd_ - from);
    }

    // Takes every pivot's multiple out of the fresh rows: with all pivots
    // reduced, the multiples are the fresh rows' own words at the pivot
    // columns, so they are read first and applied in tiles of pivots.
    bool reduce(const std::vector<std::size_t>& fresh) {
        constexpr std::size_t kTile = 32;
        std::vector<std::size_t> columns;
        for (std::size_t k = 0; k < m_; ++k) {
            if (pivotOf_[k] != kNone) columns.push_back(k);
        }
        std::vector<std::uint16_t> coefficients(columns.size() * fresh.size());
        for (std::size_t j = 0; j < columns.size(); ++j) {
            for (std::size_t c = 0; c < fresh.size(); ++c) {
                coefficients[j * fresh.size() + c] = row(fresh[c])[columns[j]];
            }
        }
        // Pivots per step: a step of many fresh rows stays short enough for
        // a stop to be heard within a second.
        const std::size_t step = std::clamp<std::size_t>(kStepWords / (fresh.size() * recordEnd_ + 1), 1, kTile);
        for (std::size_t first = 0; first < columns.size(); first += step) {
            const std::size_t count = std::min(step, columns.size() - first);
            if (!charge(count * fresh.size() * recordEnd_) || !report()) return false;
            split(0, recordEnd_, [&](std::size_t from, std::size_t to, int lane) {
                std::vector<std::uint8_t*>& outputs = lanes_[lane];
                outputs.clear();
                for (std::size_t s : fresh) outputs.push_back(bytes(row(s) + from));
                const std::uint8_t* inputs[kTile];
                for (std::size_t j = 0; j < count; ++j) inputs[j] = bytes(row(pivotOf_[columns[first + j]]) + from);
                tile(outputs, inputs, count, coefficients.data() + first * fresh.size(), to - from);
            });
        }
        return true;
    }

    // Work the caller allowed for: false once `words` more would pass it.
    bool charge(std::uint64_t words) {
        if (work_ + words > workLimit_) {
            overLimit_ = true;
            return false;
        }
        return true;
    }
    Par2SolveResult cancelledOrSingular() const {
        return overLimit_ ? Par2SolveResult::Singular : Par2SolveResult::Cancelled;
    }

    bool report() {
        return !progress_ || progress_(std::min(1.0, static_cast<double>(work_) / static_cast<double>(estimate_)));
    }

    static std::uint8_t* bytes(std::uint16_t* words) { return reinterpret_cast<std::uint8_t*>(words); }
    static const std::uint8_t* bytes(const std::uint16_t* words) {
        return reinterpret_cast<const std::uint8_t*>(words);
    }

    // words[w] *= factor, through a zeroed scratch the kernel adds into.
    static void multiply(std::uint16_t* words, std::size_t count, std::uint16_t factor, std::uint16_t* scratch) {
        if constexpr (std::endian::native == std::endian::little) {
            std::fill(scratch, scratch + count, std::uint16_t{0});
            activeGf16Kernel().mulAdd(bytes(scratch), bytes(words), count * 2, factor);
            std::copy(scratch, scratch + count, words);
        } else {
            for (std::size_t w = 0; w < count; ++w) words[w] = gf16Multiply(words[w], factor);
        }
    }

    // The kernels take little-endian words; elsewhere a word loop does the same.
    static void addMultiples(const std::vector<std::uint8_t*>& outputs, const std::uint16_t* factors,
                             const std::uint16_t* source, std::size_t count) {
        if constexpr (std::endian::native == std::endian::little) {
            activeGf16Kernel().mulAddMulti(outputs.data(), factors, outputs.size(), bytes(source), count * 2);
        } else {
            for (std::size_t t = 0; t < outputs.size(); ++t) {
                auto* out = reinterpret_cast<std::uint16_t*>(outputs[t]);
                for (std::size_t w = 0; w < count; ++w) out[w] ^= gf16Multiply(source[w], factors[t]);
            }
        }
    }
    static void tile(const std::vector<std::uint8_t*>& outputs, const std::uint8_t* const* inputs,
                     std::size_t inputCount, const std::uint16_t* coefficients, std::size_t count) {
        if constexpr (std::endian::native == std::endian::little) {
            activeGf16Kernel().mulAddTile(outputs.data(), outputs.size(), inputs, inputCount, coefficients,
                                          count * 2);
        } else {
            for (std::size_t j = 0; j < inputCount; ++j) {
                addMultiples(outputs, coefficients + j * outputs.size(),
                             reinterpret_cast<const std::uint16_t*>(inputs[j]), count);
            }
        }
    }

    const std::size_t m_;
    const std::size_t width_;
    const std::vector<std::uint32_t>& exponents_;
    const Par2SolveProgress& progress_;
    const std::uint64_t workLimit_;
    const std::uint64_t estimate_;
    std::vector<std::uint16_t> constants_;  // of the missing slices
    std::vector<std::uint16_t> words_;
    std::vector<std::size_t> slotOffered_;
    std::vector<std::size_t> pivotOf_;  // by column
    std::vector<bool> isPivot_;         // by slot
    std::vector<std::uint16_t> scratch_;
    std::vector<std::uint16_t*> targets_;
    std::vector<std::uint16_t> factors_;
    std::vector<std::uint8_t*> lanes_[2];
    std::size_t next_ = 0;  // the next offered exponent
    std::size_t recordEnd_ = 0;  // past the last pivot's slot in the records
    std::uint64_t work_ = 0;
    bool overLimit_ = false;
    TaskThread helper_;  // last: stops before the rows its task uses go
};

Par2SolveResult solvePar2System(std::size_t inputCount, const std::vector<std::uint32_t>& missingInputs,
                                const std::vector<std::uint32_t>& recoveryExponents, Par2Solution& solution,
                                const Par2SolveProgress& progress, std::uint64_t workLimit) {
    if (!validArguments(inputCount, missingInputs, recoveryExponents)) {
        return Par2SolveResult::Invalid;
    }
    Par2Eliminator eliminator(inputCount, missingInputs, recoveryExponents, progress, workLimit);
    return eliminator.run(solution);
}

} // namespace vorlan
