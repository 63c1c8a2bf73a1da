// SPDX-License-Identifier: MIT
#include "ui/file_map_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include <vector>

#include "ui/bevel_painting.h"
#include "ui/map_geometry.h"
#include "ui/status_colors.h"

namespace vorlan {
namespace {

constexpr int kIndexBorderWidth = 4;

} // namespace

FileMapWidget::FileMapWidget(FileMap map, QWidget* parent) : QWidget(parent), map_(map) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FileMapWidget::setParitySet(const ParitySet* set) {
    set_ = set;
    update();
}

std::size_t FileMapWidget::fileCount() const {
    if (set_ == nullptr) return 0;
    return map_ == FileMap::Data ? set_->dataFiles.size() : set_->parityFiles.size();
}

std::optional<std::size_t> FileMapWidget::fileAt(const QPoint& point) const {
    return hitTestMap(rect(), fileCount(), point);
}

void FileMapWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Float steps may leave the last column short of the right edge.
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const std::size_t count = fileCount();
    if (count == 0) {
        drawRaisedEdges(painter, rect(), palette());
        return;
    }
    // The steps accumulate from the map's left edge in window coordinates, so
    // the maplets fall on the same pixels wherever the map sits.
    const int origin = mapTo(window(), QPoint(0, 0)).x();
    const std::vector<int> edges = mapletEdges(origin, origin + width(), count);
    const ColorScheme scheme = currentColorScheme();
    for (std::size_t i = 0; i < count; ++i) {
        const QRect maplet(edges[i] - origin, 0, edges[i + 1] - edges[i], height());
        QRect inner = drawRaisedEdges(painter, maplet, palette());
        if (!inner.isValid()) continue;
        FileStatus status;
        bool indexFile = false;
        if (map_ == FileMap::Data) {
            status = set_->dataFiles[i].status;
        } else {
            status = set_->parityFiles[i].status;
            indexFile = set_->parityFiles[i].volumeNumber == 0;
        }
        const QColor color = statusColor(status, scheme);
        if (indexFile && status != FileStatus::Unknown) {
            painter.fillRect(inner, halfIntensity(color));
            inner.adjust(kIndexBorderWidth, kIndexBorderWidth, -kIndexBorderWidth,
                         -kIndexBorderWidth);
            if (!inner.isValid()) continue;
        }
        painter.fillRect(inner, color);
    }
}

void FileMapWidget::mouseMoveEvent(QMouseEvent* event) {
    if (const auto index = fileAt(event->position().toPoint())) emit fileHovered(*index);
    QWidget::mouseMoveEvent(event);
}

void FileMapWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (const auto index = fileAt(event->position().toPoint())) {
            emit fileMenuRequested(*index, event->globalPosition().toPoint());
        }
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace vorlan
