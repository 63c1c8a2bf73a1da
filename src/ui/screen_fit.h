// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>

namespace vorlan {

// `frame` (a window's outer rectangle) moved the least distance that puts
// it inside `area` (a screen's available area). A frame wider or taller
// than the area keeps its left or top edge on the area's.
QRect fitIntoArea(const QRect& frame, const QRect& area);

// Where the main window finds the room for its progress band: it grows by
// `band` pixels at its bottom, which must stay inside `area`. Whatever the
// area lacks below the window comes first from the file list, as far as its
// `listSpare` pixels above the list's least height go, then from raising
// the window, as far as the area's top allows.
struct BandRoom {
    int fromList = 0;   // pixels the list gives up
    int raisedBy = 0;   // pixels the window moves up
};
BandRoom roomForBand(const QRect& frame, int band, int listSpare, const QRect& area);

} // namespace vorlan
