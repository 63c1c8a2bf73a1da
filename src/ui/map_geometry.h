// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>

#include <cstddef>
#include <optional>
#include <vector>

#include "set/file_status.h"

namespace vorlan {

// A maplet narrower than this keeps too little colour inside its raised
// edges (two pixels on each side) to be seen at a glance.
inline constexpr int kLeastBevelledMapletWidth = 7;
// How far a damaged file's colour reaches into the columns of files in
// better state beside it on a flat map.
inline constexpr int kDamageReach = 3;

// The left edges of `count` maplets across the pixel columns [left, right),
// followed by the right edge of the last one (count + 1 values). The step is
// held in single precision and accumulated, so maplets differ in width by a
// pixel and, with more files than pixels, some are empty. No files: empty.
std::vector<int> mapletEdges(int left, int right, std::size_t count);

// The maplet under `point` when it lies inside `map` and there are files:
// the offset divided by the exact maplet width, the last pixel belonging to
// the last file. May disagree with the painted edges by one pixel.
std::optional<std::size_t> hitTestMap(const QRect& map, std::size_t count, const QPoint& point);

// Whether maplets on `edges` (from mapletEdges) are drawn as flat columns
// rather than raised blocks: when any of them is narrower than
// kLeastBevelledMapletWidth.
bool drawsFlatColumns(const std::vector<int>& edges);

// The file each of the `width` pixel columns of a flat map shows, as its
// position in map order (-1: none), for maplets on `edges` (in the map's
// own coordinates) whose files have `statuses`. A column shows the worst
// status among the files whose maplets cover it (every maplet covers at
// least the column it starts in), so no damaged file is hidden by its
// neighbours; a damaged file then takes over kDamageReach columns on each
// side from files in better state, so that even a file of less than a
// pixel shows as a stripe.
std::vector<int> flatColumnFiles(const std::vector<int>& edges, int width,
                                 const std::vector<FileStatus>& statuses);

} // namespace vorlan
