// SPDX-License-Identifier: MIT
#include "ui/file_dialog_size.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QScreen>

namespace vorlan {
namespace {

// In average characters and lines of the dialog's font: a long name, a size,
// a type and a date side by side, beside the places panel.
constexpr int kColumnsWidthChars = 130;
constexpr int kEntryLines = 28;

} // namespace

void sizeToShowColumns(QFileDialog& dialog) {
    const QFontMetrics metrics(dialog.font());
    QSize size(metrics.averageCharWidth() * kColumnsWidthChars, metrics.lineSpacing() * kEntryLines);
    const QWidget* anchor = dialog.parentWidget() ? dialog.parentWidget() : &dialog;
    if (const QScreen* screen = anchor->screen()) {
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    }
    dialog.resize(size);
    dialog.setViewMode(QFileDialog::Detail);
}

} // namespace vorlan
