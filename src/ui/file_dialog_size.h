// SPDX-License-Identifier: MIT
#pragma once

class QFileDialog;

namespace vorlan {

// Gives a file dialog room for its detail columns (name, size, type, date)
// and a screenful of entries in its font, within the screen it opens on.
// Qt's own start size cuts the columns off.
void sizeToShowColumns(QFileDialog& dialog);

} // namespace vorlan
