// SPDX-License-Identifier: MIT
#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace vorlan {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width is taken over the 52 Latin letters and rounded, as
    // dialog templates have always measured it.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int letterWidth = metrics.horizontalAdvance(letters);
    baseWidth_ = std::max(1, (letterWidth / 26 + 1) / 2);
    baseHeight_ = std::max(1, metrics.height());
}

int DialogUnits::x(int units) const { return units * baseWidth_ / 4; }

int DialogUnits::y(int units) const { return units * baseHeight_ / 8; }

QRect DialogUnits::rect(int left, int top, int width, int height) const {
    const int l = x(left);
    const int t = y(top);
    return QRect(l, t, x(left + width) - l, y(top + height) - t);
}

int DialogUnits::scalePixels(int designPixels) const {
    return std::max(designPixels, designPixels * baseWidth_ / kDesignBaseWidth);
}

} // namespace vorlan
