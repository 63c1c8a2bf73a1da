// SPDX-License-Identifier: MIT
#include "ui/monitor_bar.h"

#include <QPainter>

#include <algorithm>

#include "ui/bevel_painting.h"

namespace vorlan {
namespace {

// Paints a two-part bar inside a double bevel. setFractions stores the values as given and
// requests a repaint; paintEvent then limits them to range, turns them into pixel widths and fills
// the received part before the usable one.
const QColor kReceivedColor(110, 120, 201);
const QColor kUsableColor(72, 79, 132);

// Within 0..1; anything not above 0 (NaN included) draws nothing.
float share(float fraction) {
    if (!(fraction > 0.0f)) return 0.0f;
    return std::min(fraction, 1.0f);
}

int barWidth(float fraction, int width) {
    // Rounds down, so a share just short of 1 leaves the last pixel unfilled: 0.99 of 50 pixels
    // gives 49.
    return static_cast<int>(fraction * static_cast<float>(width));
}

} // namespace

MonitorBar::MonitorBar(QWidget* parent) : QWidget(parent) {}

void MonitorBar::setFractions(float usable, float received) {
    usable_ = usable;
    received_ = received;
    update();
}

void MonitorBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colors = palette();
    painter.fillRect(rect(), colors.color(QPalette::Window));
    QRect inner = rect().adjusted(0, 0, -1, -1);
    drawBevelFrame(painter, inner, colors.color(QPalette::Light), colors.color(QPalette::Shadow));
    inner.adjust(1, 1, -1, -1);
    drawBevelFrame(painter, inner, colors.color(QPalette::Dark), colors.color(QPalette::Midlight));
    inner.adjust(1, 1, -1, -1);
    // The adjustments above take five pixels off each dimension, so a widget under six pixels wide
    // or high has no room for the bars.
    if (!inner.isValid()) return;
    painter.fillRect(inner, colors.color(QPalette::Button));

    const float usable = share(usable_);
    const float received = share(received_);
    const int width = inner.width();
    // If usable is 0.5 and received 0.3, both widths come from 0.5 and the dark part covers the
    // light one entirely.
    const int receivedWidth = barWidth(std::max(usable, received), width);
    const int usableWidth = barWidth(usable, width);
    if (receivedWidth > 0) {
        painter.fillRect(QRect(inner.left(), inner.top(), receivedWidth, inner.height()),
                         kReceivedColor);
    }
    if (usableWidth > 0) {
        painter.fillRect(QRect(inner.left(), inner.top(), usableWidth, inner.height()),
                         kUsableColor);
    }
}

} // namespace vorlan
