// SPDX-License-Identifier: MIT
#include "ui/beside_placement.h"

#include <algorithm>

#include "ui/screen_fit.h"

namespace vorlan {

// Picks a side, narrows the window only when neither side holds its full width, and leaves the
// final clamping to fitIntoArea.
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
        // For a width of 500 with 300 free, a least width of 200 gives 300, while one of 400 gives
        // 400.
        width = std::max(std::min(leastWidth, width), right ? roomRight : roomLeft);
    }
    const int x = right ? ownerRight : owner.x() - width;
    return fitIntoArea(QRect(x, owner.y(), width, size.height()), screen);
}

} // namespace vorlan
