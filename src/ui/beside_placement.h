#pragma once

#include <QRect>

namespace vorlan {

// Where a window of outer size `size` goes so that it sits beside `owner`
// (an outer rectangle) on the screen area `screen` rather than over it: to
// the right when it fits there, else to the left, else on the side with more
// room, pushed into the screen; top level with the owner's top, moved up or
// down only as far as the screen needs. A window larger than the screen
// keeps to its top-left corner. Returns the outer top-left.
QPoint besidePlacement(const QRect& owner, const QSize& size, const QRect& screen);

} // namespace vorlan
