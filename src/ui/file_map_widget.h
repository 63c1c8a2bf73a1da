// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "ops/file_menu.h"
#include "set/set_records.h"

namespace vorlan {

// What one maplet shows.
struct Maplet {
    FileStatus status = FileStatus::Unknown;
    bool indexFile = false;  // a PAR file without recovery data
    std::size_t file = 0;    // the file's index in the set's own order
};

// A PAR file that carries no recovery data.
bool isIndexFile(const RecoveryFileRecord& file);

// The maplets of a set's files, in name order.
std::vector<Maplet> mapletsOf(const std::vector<MemberRecord>& files);
std::vector<Maplet> mapletsOf(const std::vector<RecoveryFileRecord>& files);

// One of the two file maps: a row of raised coloured blocks ("maplets"), one
// per data file or per PAR file of the set, coloured by status in the scheme
// the settings ask for at each paint. The index file's maplet carries a dark
// border of its own hue once its status is known. When maplets get too
// narrow for their raised edges (many files, or a narrow window), the map
// is drawn in flat pixel columns instead, each in the colour of the worst
// status among the files it covers, damaged files a few columns wide and
// edged so they show at a glance (flatColumnFiles). The widget holds no
// state of the files but the one marked: it asks its source whenever it
// paints or is asked.
//
// It takes keyboard focus: Left and Right (Home, End) move the mark over
// the files in map order, the Menu key and Shift+F10 ask for the marked
// file's menu.
class FileMapWidget : public QWidget {
    Q_OBJECT

public:
    FileMapWidget(FileMap map, QWidget* parent = nullptr);

    // Where the maplets come from, asked at every paint; none: an empty map.
    using MapletSource = std::function<std::vector<Maplet>()>;
    void setSource(MapletSource source);

    FileMap map() const { return map_; }
    std::size_t fileCount() const;
    // The file under `point` (this widget's coordinates), if any.
    std::optional<std::size_t> fileAt(const QPoint& point) const;
    // Where file `file` is painted: its maplet, or on a flat map the pixel
    // columns that show it. Empty when the map lacks it.
    QRect mapletRect(std::size_t file) const;

    // The file drawn with a frame (the list's current file); none: no mark.
    void setMarkedFile(std::optional<std::size_t> file);
    std::optional<std::size_t> markedFile() const { return marked_; }

signals:
    // The mouse moved over the maplet of file `index`.
    void fileHovered(std::size_t index);
    // The right button was released over the maplet of file `index`.
    void fileMenuRequested(std::size_t index, const QPoint& globalPosition);
    // The person chose file `index` on the map: a left click or a key that
    // moved the mark.
    void fileSelected(std::size_t index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::vector<Maplet> maplets() const;
    // Left edges of the maplets in map order, then the last right edge, in
    // this widget's coordinates.
    std::vector<int> edges(std::size_t count) const;
    // `columns`: from flatColumnFiles.
    void paintFlat(QPainter& painter, const std::vector<Maplet>& shown,
                   const std::vector<int>& columns);
    void paintMark(QPainter& painter);

    FileMap map_;
    MapletSource source_;
    std::optional<std::size_t> marked_;
};

} // namespace vorlan
