// SPDX-License-Identifier: MIT
#include "ui/file_map_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include <utility>
#include <vector>

#include "ui/bevel_painting.h"
#include "ui/map_geometry.h"
#include "ui/status_colors.h"

namespace vorlan {
namespace {

constexpr int kIndexBorderWidth = 4;

} // namespace

std::vector<Maplet> mapletsOf(const std::vector<MemberRecord>& files) {
    std::vector<Maplet> maplets;
    maplets.reserve(files.size());
    for (const MemberRecord& file : files) maplets.push_back({file.status, false});
    return maplets;
}

std::vector<Maplet> mapletsOf(const std::vector<RecoveryFileRecord>& files) {
    std::vector<Maplet> maplets;
    maplets.reserve(files.size());
    for (const RecoveryFileRecord& file : files) {
        maplets.push_back({file.status, file.volumeNumber == 0 && file.recoveryBlocks.value_or(0) == 0});
    }
    return maplets;
}

FileMapWidget::FileMapWidget(FileMap map, QWidget* parent) : QWidget(parent), map_(map) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FileMapWidget::setSource(MapletSource source) {
    source_ = std::move(source);
    update();
}

std::vector<Maplet> FileMapWidget::maplets() const {
    return source_ ? source_() : std::vector<Maplet>{};
}

std::size_t FileMapWidget::fileCount() const { return maplets().size(); }

std::optional<std::size_t> FileMapWidget::fileAt(const QPoint& point) const {
    return hitTestMap(rect(), fileCount(), point);
}

void FileMapWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Float steps may leave the last column short of the right edge.
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const std::vector<Maplet> shown = maplets();
    const std::size_t count = shown.size();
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
        const FileStatus status = shown[i].status;
        const bool indexFile = shown[i].indexFile;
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
