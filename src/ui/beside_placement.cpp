// SPDX-License-Identifier: MIT
#include "ui/beside_placement.h"

#include <algorithm>

namespace vorlan {
namespace {

// `start` moved into [low, high - length], or to `low` when it cannot fit.
int keepWithin(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

} // namespace

QRect besidePlacement(const QRect& owner, const QSize& size, const QRect& screen,
                      int leastWidth) {
    const int screenRight = screen.x() + screen.width();
    const int ownerRight = owner.x() + owner.width();
    const int roomRight = screenRight - ownerRight;
    const int roomLeft = owner.x() - screen.x();
    int width = size.width();
    bool right = true;
    if (width <= roomRight) {
        right = true;
    } else if (width <= roomLeft) {
        right = false;
    } else {
        right = roomRight >= roomLeft;
        width = std::max(std::min(leastWidth, width), right ? roomRight : roomLeft);
    }
    int x = right ? ownerRight : owner.x() - width;
    x = keepWithin(x, width, screen.x(), screenRight);
    const int y = keepWithin(owner.y(), size.height(), screen.y(), screen.y() + screen.height());
    return {x, y, width, size.height()};
}

} // namespace vorlan
