// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

#include "set/file_status.h"

namespace vorlan {

// The two colour schemes of the maps and the legend.
enum class ColorScheme { Normal, HighContrast };

// The scheme the settings ask for now (highContrastColors); read afresh at
// every call, so a change made in the preferences shows at the next paint.
ColorScheme currentColorScheme();

// The colour of `status` in `scheme`; any value outside the known statuses
// is drawn as Error.
QColor statusColor(FileStatus status, ColorScheme scheme);

// Each of red, green and blue halved (truncated): the border of the index
// file's maplet.
QColor halfIntensity(const QColor& color);

// A colour that stands out against `color` whatever its hue: black beside a
// light colour, white beside a dark one.
QColor contrastingEdge(const QColor& color);

} // namespace vorlan
