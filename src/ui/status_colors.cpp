// SPDX-License-Identifier: MIT
#include "ui/status_colors.h"

#include "app/options.h"

namespace vorlan {

// Chooses the colours of file statuses and derives border colours from them; the caller passes the
// scheme to statusColor(), which reads no settings itself.
ColorScheme currentColorScheme() {
    return readFlag(options::highContrastColors) ? ColorScheme::HighContrast
                                                 : ColorScheme::Normal;
}

QColor statusColor(FileStatus status, ColorScheme scheme) {
    const bool high = scheme == ColorScheme::HighContrast;
    switch (status) {
    case FileStatus::Unknown: return QColor(224, 223, 227);
    case FileStatus::Valid: return high ? QColor(195, 233, 175) : QColor(0, 128, 0);
    case FileStatus::Corrupt: return QColor(128, 0, 0);
    case FileStatus::Missing: return high ? QColor(227, 227, 51) : QColor(228, 228, 0);
    case FileStatus::Misnamed: return high ? QColor(143, 184, 202) : QColor(45, 203, 184);
    // Leaves the switch to share the final return with values outside the enum.
    case FileStatus::Error: break;
    }
    return high ? QColor(189, 0, 0) : QColor(255, 0, 0);
}

QColor halfIntensity(const QColor& color) {
    return QColor(color.red() / 2, color.green() / 2, color.blue() / 2);
}

// qGray() weighs green most and blue least: (0, 128, 0) gives 64, so its edge is white.
QColor contrastingEdge(const QColor& color) {
    // Light or dark as the eye weighs the three primaries.
    return qGray(color.rgb()) >= 128 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace vorlan
