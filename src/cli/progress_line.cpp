// SPDX-License-Identifier: MIT
#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>

#include "app/file_system.h"

namespace vorlan::cli {
namespace {

constexpr int kBarWidth = 24;
constexpr double kMinimumSecondsForEstimate = 1.0;

// The reporter puts "NN% - " before the step once the percentage is not 0;
// the bar shows the percentage itself.
std::string stepOf(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i > 0 && text.compare(i, 4, "% - ") == 0) return text.substr(i + 4);
    return text;
}

} // namespace

std::string formatDuration(std::chrono::seconds duration) {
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

std::string ProgressLine::render(const std::string& text, int position, Clock::time_point now) {
    position = std::clamp(position, 0, 100);
    const std::string step = stepOf(text);
    if (!startTime_ || step != step_ || position < lastPosition_) {
        step_ = step;
        startPosition_ = position;
        startTime_ = now;
    }
    lastPosition_ = position;

    const int filled = position * kBarWidth / 100;
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] ";
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", position);
    line += percent;
    if (!label_.empty()) line += "  " + label_ + ":";
    if (!step.empty()) line += "  " + step;

    const double seconds = std::chrono::duration<double>(now - *startTime_).count();
    const int advanced = position - startPosition_;
    if (seconds >= kMinimumSecondsForEstimate && advanced > 0) {
        const double perSecond = advanced / seconds;  // percent per second
        if (workBytes_ > 0) {
            const auto bytes = static_cast<std::uint64_t>(static_cast<double>(workBytes_) *
                                                          perSecond / 100.0);
            line += "  " + formatSize(bytes) + "/s";
        } else {
            char rate[32];
            std::snprintf(rate, sizeof rate, "  %.1f%%/s", perSecond);
            line += rate;
        }
        const auto left = std::chrono::seconds(static_cast<long long>((100 - position) / perSecond));
        line += "  " + formatDuration(left) + " left";
    }
    return line;
}

} // namespace vorlan::cli
