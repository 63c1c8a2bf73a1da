// SPDX-License-Identifier: MIT
#include "ui/edge_snapping.h"

#include <cstdlib>

namespace vorlan {
namespace {

// Moves a window's top-left corner so that edges near those of a reference rectangle meet them;
// the size stays. The distance must be below kSnapDistance: 9 pixels snap, 10 do not.
bool near(int a, int b) { return std::abs(a - b) < kSnapDistance; }

} // namespace

QPoint snapToEdges(const QRect& window, const QRect& reference) {
    // Right and bottom are exclusive edges here (left + width).
    const int width = window.width();
    const int height = window.height();
    const int referenceRight = reference.x() + reference.width();
    const int referenceBottom = reference.y() + reference.height();
    int left = window.x();
    int top = window.y();
    if (near(top, reference.y())) top = reference.y();
    if (near(left, reference.x())) left = reference.x();
    // Uses the top as already snapped: height 95 at 3 in a reference from 0 to 100 goes to 0, then
    // to 5.
    if (near(top + height, referenceBottom)) top = referenceBottom - height;
    if (near(left + width, referenceRight)) left = referenceRight - width;
    return QPoint(left, top);
}

} // namespace vorlan
