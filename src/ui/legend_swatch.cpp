// SPDX-License-Identifier: MIT
#include "ui/legend_swatch.h"

#include <QPainter>

#include "ui/bevel_painting.h"
#include "ui/status_colors.h"

namespace vorlan {

LegendSwatch::LegendSwatch(FileStatus status, QWidget* parent)
    : QWidget(parent), status_(status) {
    // Qt no longer erases the background first, so paintEvent has to cover the whole square
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LegendSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawBevelFrame(painter, rect(), Qt::black, Qt::black);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    // A square 2 pixels wide or high has nothing left inside its frame.
    if (inner.isValid()) painter.fillRect(inner, statusColor(status_, currentColorScheme()));
}

} // namespace vorlan
