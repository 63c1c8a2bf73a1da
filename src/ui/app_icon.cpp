// SPDX-License-Identifier: MIT
#include "ui/app_icon.h"

#include <QPainter>
#include <QPixmap>

#include <array>

#include "ui/status_colors.h"

namespace vorlan {

// Paints a two-by-two grid of small bevelled blocks afresh for each of four sizes.
QIcon applicationIcon() {
    const std::array<FileStatus, 4> statuses{FileStatus::Valid, FileStatus::Valid,
                                             FileStatus::Corrupt, FileStatus::Missing};
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        const int cell = size / 2;
        for (std::size_t i = 0; i < statuses.size(); ++i) {
            // Index i gives column i % 2 and row i / 2: at size 32, block 3 starts at (16, 16).
            const QRect block(static_cast<int>(i % 2) * cell, static_cast<int>(i / 2) * cell,
                              cell, cell);
            // Each fill covers part of the one before: white is left on the top and left edges,
            // grey on the bottom and right.
            painter.fillRect(block, QColor(255, 255, 255));
            painter.fillRect(block.adjusted(1, 1, 0, 0), QColor(64, 64, 64));
            painter.fillRect(block.adjusted(1, 1, -1, -1),
                             statusColor(statuses[i], ColorScheme::Normal));
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace vorlan
