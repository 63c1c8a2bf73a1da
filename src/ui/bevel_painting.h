// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>

class QPainter;

namespace vorlan {

// A one-pixel frame on `rect`: `topLeft` along the top and left edges,
// `bottomRight` along the bottom and right edges (which own the corners they
// share with the others). Empty rectangles draw nothing.
void drawBevelFrame(QPainter& painter, const QRect& rect, const QColor& topLeft,
                    const QColor& bottomRight);

// A raised block two pixels deep on `rect` (light outside, then midlight, with
// shadow and dark on the far sides); returns the rectangle left inside.
QRect drawRaisedEdges(QPainter& painter, const QRect& rect, const QPalette& palette);

} // namespace vorlan
