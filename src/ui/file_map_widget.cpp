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

std::vector<FileStatus> statusesOf(const std::vector<Maplet>& maplets) {
    std::vector<FileStatus> statuses;
    statuses.reserve(maplets.size());
    for (const Maplet& maplet : maplets) statuses.push_back(maplet.status);
    return statuses;
}

// A frame `thickness` pixels wide just inside `rect`, drawn as fills so that
// it covers exactly those pixels.
void fillFrame(QPainter& painter, const QRect& rect, int thickness, const QColor& color) {
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), thickness), color);
    painter.fillRect(QRect(rect.left(), rect.bottom() - thickness + 1, rect.width(), thickness),
                     color);
    painter.fillRect(QRect(rect.left(), rect.top(), thickness, rect.height()), color);
    painter.fillRect(QRect(rect.right() - thickness + 1, rect.top(), thickness, rect.height()),
                     color);
}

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
    const std::vector<int> starts = edges(shown.size());
    if (!drawsFlatColumns(starts)) return shown[*position].file;
    // A flat column answers with the file whose colour it shows, or, among
    // files of that one status, with the one the plain hit test finds.
    const std::vector<int> columns = flatColumnFiles(starts, width(), statusesOf(shown));
    const int file = columns[static_cast<std::size_t>(point.x())];
    if (file < 0 || shown[static_cast<std::size_t>(file)].status == shown[*position].status) {
        return shown[*position].file;
    }
    return shown[static_cast<std::size_t>(file)].file;
}

QRect FileMapWidget::mapletRect(std::size_t file) const {
    const std::vector<Maplet> shown = maplets();
    const auto found = std::find_if(shown.begin(), shown.end(),
                                    [file](const Maplet& maplet) { return maplet.file == file; });
    if (found == shown.end() || width() <= 0) return {};
    const auto position = static_cast<std::size_t>(found - shown.begin());
    const std::vector<int> starts = edges(shown.size());
    if (!drawsFlatColumns(starts)) {
        return QRect(starts[position], 0, starts[position + 1] - starts[position], height());
    }
    // The columns that show the file; a file hidden by worse neighbours
    // answers with the column its maplet starts in.
    const std::vector<int> columns = flatColumnFiles(starts, width(), statusesOf(shown));
    const auto first = std::find(columns.begin(), columns.end(), static_cast<int>(position));
    if (first == columns.end()) {
        return QRect(std::clamp(starts[position], 0, width() - 1), 0, 1, height());
    }
    const auto last = std::find(columns.rbegin(), columns.rend(), static_cast<int>(position));
    const int left = static_cast<int>(first - columns.begin());
    const int right = width() - 1 - static_cast<int>(last - columns.rbegin());
    return QRect(left, 0, right - left + 1, height());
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
    if (drawsFlatColumns(starts)) {
        paintFlat(painter, shown, flatColumnFiles(starts, width(), statusesOf(shown)));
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

// Maplets too narrow for their raised edges: the columns are flat, inside
// one raised frame around the whole map. A damaged stripe is edged where it
// meets files in better state, in a colour that stands out from its own, so
// that it shows at a glance whatever its hue beside theirs.
void FileMapWidget::paintFlat(QPainter& painter, const std::vector<Maplet>& shown,
                              const std::vector<int>& columns) {
    const QRect inner = drawRaisedEdges(painter, rect(), palette());
    const ColorScheme scheme = currentColorScheme();
    const auto statusAt = [&](std::size_t column) -> std::optional<FileStatus> {
        const int file = columns[column];
        if (file < 0) return std::nullopt;
        return shown[static_cast<std::size_t>(file)].status;
    };
    const auto damagedAt = [&](std::size_t column) {
        const std::optional<FileStatus> status = statusAt(column);
        return status && isDamaged(*status);
    };
    // Runs of one colour are filled at once.
    std::size_t column = 0;
    while (column < columns.size()) {
        const std::optional<FileStatus> status = statusAt(column);
        std::size_t end = column + 1;
        while (end < columns.size() && statusAt(end) == status) ++end;
        if (status) {
            painter.fillRect(QRect(static_cast<int>(column), inner.top(),
                                   static_cast<int>(end - column), inner.height()),
                             statusColor(*status, scheme));
        }
        column = end;
    }
    for (std::size_t at = 0; at < columns.size(); ++at) {
        if (!damagedAt(at)) continue;
        const bool meetsLeft = at > 0 && !damagedAt(at - 1);
        const bool meetsRight = at + 1 < columns.size() && !damagedAt(at + 1);
        if (!meetsLeft && !meetsRight) continue;
        painter.fillRect(QRect(static_cast<int>(at), inner.top(), 1, inner.height()),
                         contrastingEdge(statusColor(*statusAt(at), scheme)));
    }
}

// The mark frames the file's pixels without covering its colour: on a
// raised maplet it lies on the edges, on a flat map around the stripe.
void FileMapWidget::paintMark(QPainter& painter) {
    if (!marked_) return;
    QRect mark = mapletRect(*marked_);
    if (!mark.isValid()) return;
    const std::vector<int> starts = edges(fileCount());
    if (drawsFlatColumns(starts)) mark.adjust(-kMarkWidth, 0, kMarkWidth, 0);
    const QColor color = palette().color(hasFocus() ? QPalette::Highlight : QPalette::WindowText);
    fillFrame(painter, mark, kMarkWidth, color);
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
