// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

namespace vorlan {

// The application's icon: a short row of raised maplets in the colours of
// the file maps, drawn at the sizes window systems ask for.
QIcon applicationIcon();

} // namespace vorlan
