// SPDX-License-Identifier: MIT
#include "ui/screen_fit.h"

#include <algorithm>

namespace vorlan {

// Plain rectangle arithmetic for keeping a window on the screen; left and top are corrected last,
// so they win when the frame is too large.
QRect fitIntoArea(const QRect& frame, const QRect& area) {
    QRect fitted = frame;
    if (fitted.right() > area.right()) fitted.moveRight(area.right());
    if (fitted.bottom() > area.bottom()) fitted.moveBottom(area.bottom());
    if (fitted.left() < area.left()) fitted.moveLeft(area.left());
    if (fitted.top() < area.top()) fitted.moveTop(area.top());
    return fitted;
}

// Lacking 40 pixels, with 30 spare in the list and 25 above the window, it takes 30 and raises by
// 10.
BandRoom roomForBand(const QRect& frame, int band, int listSpare, const QRect& area) {
    BandRoom room;
    int lacking = frame.bottom() + band - area.bottom();
    if (lacking <= 0) return room;
    room.fromList = std::clamp(lacking, 0, std::max(0, listSpare));
    lacking -= room.fromList;
    room.raisedBy = std::clamp(lacking, 0, std::max(0, frame.top() - area.top()));
    return room;
}

} // namespace vorlan
