// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>

namespace vorlan {

// Where a window of outer size `size` goes so that it sits beside `owner`
// (an outer rectangle) on the screen area `screen` rather than over it: to
// the right when it fits there, else to the left; when neither side has
// room for the whole width, on the side with more room, narrowed to that
// room down to `leastWidth`, and pushed into the screen beyond that. Top
// level with the owner's top, moved up only as far as the screen needs. A
// window larger than the screen keeps to its top-left corner. Returns the
// outer rectangle.
QRect besidePlacement(const QRect& owner, const QSize& size, const QRect& screen,
                      int leastWidth);

} // namespace vorlan
