// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>

#include <cstddef>
#include <optional>
#include <vector>

namespace vorlan {

// The left edges of `count` maplets across the pixel columns [left, right),
// followed by the right edge of the last one (count + 1 values). The step is
// held in single precision and accumulated, so maplets differ in width by a
// pixel and, with more files than pixels, some are empty. No files: empty.
std::vector<int> mapletEdges(int left, int right, std::size_t count);

// The maplet under `point` when it lies inside `map` and there are files:
// the offset divided by the exact maplet width, the last pixel belonging to
// the last file. May disagree with the painted edges by one pixel.
std::optional<std::size_t> hitTestMap(const QRect& map, std::size_t count, const QPoint& point);

} // namespace vorlan
