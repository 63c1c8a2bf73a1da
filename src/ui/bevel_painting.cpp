// SPDX-License-Identifier: MIT
#include "ui/bevel_painting.h"

#include <QPainter>

namespace vorlan {

// Draws a one-pixel frame as four filled strips, and nests two such frames to make a raised edge.
void drawBevelFrame(QPainter& painter, const QRect& rect, const QColor& topLeft,
                    const QColor& bottomRight) {
    const int w = rect.width();
    const int h = rect.height();
    if (w <= 0 || h <= 0) return;
    const int x = rect.x();
    const int y = rect.y();
    // The strip stops one pixel short of the far corner, so a rectangle one pixel wide has no top
    // strip at all.
    if (w > 1) painter.fillRect(QRect(x, y, w - 1, 1), topLeft);
    if (h > 1) painter.fillRect(QRect(x, y, 1, h - 1), topLeft);
    painter.fillRect(QRect(x + w - 1, y, 1, h), bottomRight);
    painter.fillRect(QRect(x, y + h - 1, w, 1), bottomRight);
}

QRect drawRaisedEdges(QPainter& painter, const QRect& rect, const QPalette& palette) {
    QRect inner = rect;
    drawBevelFrame(painter, inner, palette.color(QPalette::Light), palette.color(QPalette::Shadow));
    inner.adjust(1, 1, -1, -1);
    drawBevelFrame(painter, inner, palette.color(QPalette::Midlight), palette.color(QPalette::Dark));
    // Two frames take two pixels from each side: a 20 by 10 rectangle leaves 16 by 6.
    inner.adjust(1, 1, -1, -1);
    return inner;
}

} // namespace vorlan
