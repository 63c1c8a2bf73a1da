#include "ui/beside_placement.h"

#include <algorithm>

namespace vorlan {
namespace {

// `start` moved into [low, high - length], or to `low` when it cannot fit.
int keepWithin(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

} // namespace

QPoint besidePlacement(const QRect& owner, const QSize& size, const QRect& screen) {
    const int screenRight = screen.x() + screen.width();
    const int ownerRight = owner.x() + owner.width();
    const int roomRight = screenRight - ownerRight;
    const int roomLeft = owner.x() - screen.x();
    int x;
    if (size.width() <= roomRight) {
        x = ownerRight;
    } else if (size.width() <= roomLeft) {
        x = owner.x() - size.width();
    } else {
        x = roomRight >= roomLeft ? ownerRight : owner.x() - size.width();
    }
    x = keepWithin(x, size.width(), screen.x(), screenRight);
    const int y = keepWithin(owner.y(), size.height(), screen.y(), screen.y() + screen.height());
    return {x, y};
}

} // namespace vorlan
