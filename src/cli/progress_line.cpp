// SPDX-License-Identifier: MIT
#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string_view>

#include "app/file_system.h"

namespace vorlan::cli {
namespace {

// Widths are counted in characters between the brackets. `render` shrinks the bar from the first
// to the second before it shortens the step, and drops the step when fewer than `kShortestStep`
// columns would be left for it. Within the first second no estimate is shown, as so short a time
// gives a wild rate.
constexpr int kBarWidth = 24;
constexpr int kNarrowestBar = 10;
constexpr std::size_t kShortestStep = 8;
constexpr double kMinimumSecondsForEstimate = 1.0;

// The reporter puts "NN% - " before the step once the percentage is not 0;
// the bar shows the percentage itself.
std::string stepOf(const std::string& text) {
    // "42% - Scanning" has two digits, then the four characters "% - ", so the step starts at 6. A
    // text that merely begins with digits is returned whole.
    std::size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i > 0 && text.compare(i, 4, "% - ") == 0) return text.substr(i + 4);
    return text;
}

} // namespace

std::string formatDuration(std::chrono::seconds duration) {
    // A negative duration counts as zero. 65 seconds give "1:05", 3725 give "1:02:05".
    const long long total = std::max<long long>(0, duration.count());
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, (total / 60) % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    }
    return text;
}

std::size_t displayColumns(const std::string& text) {
    std::size_t columns = 0;
    for (const char c : text) {
        // In UTF-8 the bytes after a character's first have the form 10xxxxxx and are skipped, so
        // a two-byte "é" counts as one column.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
    }
    return columns;
}

namespace {

// The byte offset where character `count` of `text` starts.
std::size_t offsetOfCharacter(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen == count) return i;
        ++seen;
    }
    // A count at or past the end gives the size, which `substr` accepts as a start and as a
    // length.
    return text.size();
}

// While many files are read side by side, how many there are says more
// than the name of the first.
std::string terminalStep(const std::string& step) {
    constexpr std::string_view kReading = "Validating  --  ";
    constexpr std::string_view kMoreEnd = " more)";
    // Searched from the end, because a file name may itself contain " (and ".
    const std::size_t more = step.rfind(" (and ");
    if (!step.starts_with(kReading) || !step.ends_with(kMoreEnd) || more == std::string::npos) {
        return step;
    }
    // Cuts out what stands between the two marks, 6 being the length of " (and ". A step ending in
    // "a.bin (and 3 more)" gives "3" and, with the file named, "Checking 4 files".
    const std::string count = step.substr(more + 6, step.size() - kMoreEnd.size() - more - 6);
    unsigned long others = 0;
    try {
        // `stoul` throws when there is no number or it is too large; the step is then shown
        // unchanged.
        others = std::stoul(count);
    } catch (const std::exception&) {
        return step;
    }
    return "Checking " + std::to_string(others + 1) + " files";
}

} // namespace

std::string shortenMiddle(const std::string& text, std::size_t columns) {
    const std::size_t length = displayColumns(text);
    if (length <= columns) return text;
    if (columns <= 3) return text.substr(0, offsetOfCharacter(text, columns));
    // The head gets the odd column: 10 columns less 3 dots leave 7, so 4 in front and 3 at the
    // end, "abcd...nop". Both cuts fall where a character starts, so none is split.
    const std::size_t head = (columns - 3 + 1) / 2;
    const std::size_t tail = columns - 3 - head;
    return text.substr(0, offsetOfCharacter(text, head)) + "..." +
           text.substr(offsetOfCharacter(text, length - tail));
}

std::string ProgressLine::render(const std::string& text, int position, Clock::time_point now,
                                 int columns) {
    position = std::clamp(position, 0, 100);
    const std::string step = terminalStep(stepOf(text));
    // The rate is measured from here, so a new step or a position that went back starts it afresh.
    // `step` must already be free of the percentage, or each change of it would look like a new
    // step. A steady "Checking 4 files" likewise keeps its rate while the names behind it change.
    if (!startTime_ || step != step_ || position < lastPosition_) {
        step_ = step;
        startPosition_ = position;
        startTime_ = now;
    }
    lastPosition_ = position;

    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", position);
    const std::string label = label_.empty() ? std::string() : "  " + label_ + ":";

    std::string estimate;
    const double seconds = std::chrono::duration<double>(now - *startTime_).count();
    const int advanced = position - startPosition_;
    // An advance above zero also keeps the division below sound. From 10 to 30 percent in 5
    // seconds is 4 percent a second, so the 70 left take 17 seconds, and 1,000,000,000 bytes of
    // work make 40,000,000 a second.
    if (seconds >= kMinimumSecondsForEstimate && advanced > 0) {
        const double perSecond = advanced / seconds;  // percent per second
        if (workBytes_ > 0) {
            const auto bytes = static_cast<std::uint64_t>(static_cast<double>(workBytes_) *
                                                          perSecond / 100.0);
            estimate += "  " + formatSize(bytes) + "/s";
        } else {
            char rate[32];
            std::snprintf(rate, sizeof rate, "  %.1f%%/s", perSecond);
            estimate += rate;
        }
        const auto left = std::chrono::seconds(static_cast<long long>((100 - position) / perSecond));
        estimate += "  " + formatDuration(left) + " left";
    }

    const auto compose = [&](int barWidth, const std::string& shownStep, bool withEstimate) {
        // Rounded down, so the bar is full only at 100: at 99 percent 23 of 24 places are filled.
        const int filled = position * barWidth / 100;
        std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(barWidth - filled), '-') + "] " +
                           percent + label;
        if (!shownStep.empty()) line += "  " + shownStep;
        if (withEstimate) line += estimate;
        return line;
    };
    std::string line = compose(kBarWidth, step, true);
    // Without a known width the whole line is returned.
    if (columns <= 0) return line;
    // The last column stays free: writing there makes some terminals wrap.
    const auto room = static_cast<std::size_t>(columns - 1);
    if (displayColumns(line) <= room) return line;
    // What matters least goes first: the estimate, then bar width one character at a time, then
    // the middle of the step, and last the step itself.
    line = compose(kBarWidth, step, false);
    if (displayColumns(line) <= room) return line;
    for (int barWidth = kBarWidth - 1; barWidth >= kNarrowestBar; --barWidth) {
        line = compose(barWidth, step, false);
        if (displayColumns(line) <= room) return line;
    }
    // The 2 stands for the spaces `compose` puts before a step. Without a label the narrowest bar
    // and percentage take 17 columns, so `fixed` is 19 and a shortened step needs a room of 27.
    const std::size_t fixed = displayColumns(compose(kNarrowestBar, "", false)) + 2;
    if (!step.empty() && fixed + kShortestStep <= room) {
        return compose(kNarrowestBar, shortenMiddle(step, room - fixed), false);
    }
    return shortenMiddle(compose(kNarrowestBar, "", false), room);
}

} // namespace vorlan::cli
