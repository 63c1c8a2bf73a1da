// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>

namespace vorlan {

// Where a window whose outer rectangle is `window` comes to rest near the
// edges of `reference` (the screen's available area): each edge closer than
// kSnapDistance pixels is pulled flush, top, left, bottom, right in that
// order, a later snap winning on its axis. Returns the new top-left.
inline constexpr int kSnapDistance = 10;
QPoint snapToEdges(const QRect& window, const QRect& reference);

} // namespace vorlan
