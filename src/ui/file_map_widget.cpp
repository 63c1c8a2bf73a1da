// SPDX-License-Identifier: MIT
#include "ui/file_map_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/bevel_painting.h"
#include "ui/map_geometry.h"
#include "ui/status_colors.h"
#include "ui/status_severity.h"

namespace vorlan {
namespace {

constexpr int kIndexBorderWidth = 4;
constexpr int kMarkWidth = 2;

// Maplets follow the names, as a person lists a folder; an index file
// leads its set's PAR files whatever its name ("set.par" before "set.p01").
// Files of one name keep the set's order.
std::vector<Maplet> inNameOrder(std::vector<Maplet> maplets,
                                const std::vector<const std::string*>& names) {
    std::stable_sort(maplets.begin(), maplets.end(), [&names](const Maplet& a, const Maplet& b) {
        if (a.indexFile != b.indexFile) return a.indexFile;
        return *names[a.file] < *names[b.file];
    });
    return maplets;
}

template <typename Record, typename MakeMaplet>
std::vector<Maplet> mapletsInNameOrder(const std::vector<Record>& files, MakeMaplet make) {
    std::vector<Maplet> maplets;
    std::vector<const std::string*> names;
    maplets.reserve(files.size());
    names.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        maplets.push_back(make(files[i], i));
        names.push_back(&files[i].name);
    }
    return inNameOrder(std::move(maplets), names);
}

// The pixel column of the maplet that starts at `edge` on a crowded map.
int columnOf(int edge, int width) { return std::clamp(edge, 0, width - 1); }

} // namespace

bool isIndexFile(const RecoveryFileRecord& file) {
    return file.volumeNumber == 0 && file.recoveryBlocks.value_or(0) == 0;
}

std::vector<Maplet> mapletsOf(const std::vector<MemberRecord>& files) {
    return mapletsInNameOrder(files, [](const MemberRecord& file, std::size_t i) {
        return Maplet{file.status, false, i};
    });
}

std::vector<Maplet> mapletsOf(const std::vector<RecoveryFileRecord>& files) {
    return mapletsInNameOrder(files, [](const RecoveryFileRecord& file, std::size_t i) {
        return Maplet{file.status, isIndexFile(file), i};
    });
}

FileMapWidget::FileMapWidget(FileMap map, QWidget* parent) : QWidget(parent), map_(map) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void FileMapWidget::setSource(MapletSource source) {
    source_ = std::move(source);
    update();
}

void FileMapWidget::setMarkedFile(std::optional<std::size_t> file) {
    if (marked_ == file) return;
    marked_ = file;
    update();
}

std::vector<Maplet> FileMapWidget::maplets() const {
    return source_ ? source_() : std::vector<Maplet>{};
}

std::size_t FileMapWidget::fileCount() const { return maplets().size(); }

// The steps accumulate from the map's left edge in window coordinates, so
// the maplets fall on the same pixels wherever the map sits.
std::vector<int> FileMapWidget::edges(std::size_t count) const {
    const int origin = mapTo(window(), QPoint(0, 0)).x();
    std::vector<int> result = mapletEdges(origin, origin + width(), count);
    for (int& edge : result) edge -= origin;
    return result;
}

std::optional<std::size_t> FileMapWidget::fileAt(const QPoint& point) const {
    const std::vector<Maplet> shown = maplets();
    const auto position = hitTestMap(rect(), shown.size(), point);
    if (!position) return std::nullopt;
    if (shown.size() <= static_cast<std::size_t>(width())) return shown[*position].file;
    // A crowded column answers with the file whose colour it shows.
    const std::vector<int> starts = edges(shown.size());
    const int column = point.x();
    std::optional<std::size_t> worst;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (columnOf(starts[i], width()) != column) continue;
        if (!worst || statusSeverity(shown[i].status) > statusSeverity(shown[*worst].status)) {
            worst = i;
        }
    }
    return shown[worst.value_or(*position)].file;
}

QRect FileMapWidget::mapletRect(std::size_t file) const {
    const std::vector<Maplet> shown = maplets();
    const auto found = std::find_if(shown.begin(), shown.end(),
                                    [file](const Maplet& maplet) { return maplet.file == file; });
    if (found == shown.end() || width() <= 0) return {};
    const auto position = static_cast<std::size_t>(found - shown.begin());
    const std::vector<int> starts = edges(shown.size());
    if (shown.size() > static_cast<std::size_t>(width())) {
        return QRect(columnOf(starts[position], width()), 0, 1, height());
    }
    return QRect(starts[position], 0, starts[position + 1] - starts[position], height());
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
    const std::vector<int> starts = edges(count);
    if (count > static_cast<std::size_t>(width())) {
        paintCrowded(painter, shown, starts);
        paintMark(painter);
        return;
    }
    const ColorScheme scheme = currentColorScheme();
    for (std::size_t i = 0; i < count; ++i) {
        const QRect maplet(starts[i], 0, starts[i + 1] - starts[i], height());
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
    paintMark(painter);
}

// More files than columns: bevels would leave no colour, so each column is
// flat, inside one raised frame around the whole map.
void FileMapWidget::paintCrowded(QPainter& painter, const std::vector<Maplet>& shown,
                                 const std::vector<int>& starts) {
    std::vector<int> worst(static_cast<std::size_t>(width()), -1);
    std::vector<FileStatus> statuses(worst.size(), FileStatus::Unknown);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto column = static_cast<std::size_t>(columnOf(starts[i], width()));
        const int severity = statusSeverity(shown[i].status);
        if (severity > worst[column]) {
            worst[column] = severity;
            statuses[column] = shown[i].status;
        }
    }
    const QRect inner = drawRaisedEdges(painter, rect(), palette());
    const ColorScheme scheme = currentColorScheme();
    // Runs of one colour are filled at once.
    std::size_t column = 0;
    while (column < worst.size()) {
        std::size_t end = column + 1;
        while (end < worst.size() && worst[end] == worst[column] &&
               statuses[end] == statuses[column]) {
            ++end;
        }
        if (worst[column] >= 0) {
            painter.fillRect(QRect(static_cast<int>(column), inner.top(),
                                   static_cast<int>(end - column), inner.height()),
                             statusColor(statuses[column], scheme));
        }
        column = end;
    }
}

void FileMapWidget::paintMark(QPainter& painter) {
    if (!marked_) return;
    QRect mark = mapletRect(*marked_);
    if (!mark.isValid()) return;
    // A one-column mark widens so that it can be seen.
    if (mark.width() < 3 * kMarkWidth) mark.adjust(-kMarkWidth, 0, kMarkWidth, 0);
    const QColor color = palette().color(hasFocus() ? QPalette::Highlight : QPalette::WindowText);
    painter.setPen(QPen(color, kMarkWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(mark.adjusted(1, 1, -1, -1));
}

void FileMapWidget::mouseMoveEvent(QMouseEvent* event) {
    if (const auto index = fileAt(event->position().toPoint())) emit fileHovered(*index);
    QWidget::mouseMoveEvent(event);
}

void FileMapWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (const auto index = fileAt(event->position().toPoint())) {
            setMarkedFile(*index);
            emit fileSelected(*index);
        }
    }
    QWidget::mousePressEvent(event);
}

void FileMapWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (const auto index = fileAt(event->position().toPoint())) {
            emit fileMenuRequested(*index, event->globalPosition().toPoint());
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void FileMapWidget::keyPressEvent(QKeyEvent* event) {
    const std::vector<Maplet> shown = maplets();
    if (shown.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        if (!marked_) setMarkedFile(shown.front().file);
        const QRect place = mapletRect(*marked_);
        emit fileMenuRequested(*marked_, mapToGlobal(place.center()));
        return;
    }
    std::size_t position = 0;
    if (marked_) {
        const auto found = std::find_if(shown.begin(), shown.end(), [this](const Maplet& maplet) {
            return maplet.file == *marked_;
        });
        if (found != shown.end()) position = static_cast<std::size_t>(found - shown.begin());
    }
    const std::size_t last = shown.size() - 1;
    switch (event->key()) {
    case Qt::Key_Left: position = position == 0 ? 0 : position - 1; break;
    case Qt::Key_Right: position = std::min(position + 1, last); break;
    case Qt::Key_Home: position = 0; break;
    case Qt::Key_End: position = last; break;
    default: QWidget::keyPressEvent(event); return;
    }
    setMarkedFile(shown[position].file);
    emit fileHovered(shown[position].file);
    emit fileSelected(shown[position].file);
}

void FileMapWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void FileMapWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

} // namespace vorlan
