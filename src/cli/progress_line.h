// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vorlan::cli {

// The one-line progress display of a terminal: a bar, the percentage, the
// step and, once it can be estimated, the rate and the time left. A run of
// the bar starts again when the percentage falls or the step changes (each
// pass of an operation counts from 0 to 100 on its own).
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // `workBytes`: bytes one run of the bar stands for, used for the rate;
    // 0 shows percentages per second instead.
    void setWorkBytes(std::uint64_t workBytes) { workBytes_ = workBytes; }
    // Shown before the step on every line ("set 3 of 12"); empty: nothing.
    void setLabel(std::string label) { label_ = std::move(label); }

    // `text` as the progress reporter shows it ("42% - Validating ..."),
    // `position` the bar's 0..100. With `columns` (0: no limit) the line is
    // kept shorter than that, so that it never wraps: the rate goes first,
    // then the bar narrows, then the step is shortened in its middle.
    std::string render(const std::string& text, int position, Clock::time_point now,
                       int columns = 0);

private:
    std::uint64_t workBytes_ = 0;
    std::string label_;
    std::string step_;
    int startPosition_ = 0;
    int lastPosition_ = 0;
    std::optional<Clock::time_point> startTime_;
};

// The columns `text` takes on a terminal: one per character (UTF-8 code
// point).
std::size_t displayColumns(const std::string& text);
// `text` cut to at most `columns` by leaving out its middle ("abc...xyz").
std::string shortenMiddle(const std::string& text, std::size_t columns);

// "0:42", "12:05", "1:02:03".
std::string formatDuration(std::chrono::seconds duration);

} // namespace vorlan::cli
