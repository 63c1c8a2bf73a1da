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
};

std::vector<Maplet> mapletsOf(const std::vector<MemberRecord>& files);
std::vector<Maplet> mapletsOf(const std::vector<RecoveryFileRecord>& files);

// One of the two file maps: a row of raised coloured blocks ("maplets"), one
// per data file or per PAR file of the set, coloured by status in the scheme
// the settings ask for at each paint. The index file's maplet carries a dark
// border of its own hue once its status is known. The widget holds no state
// of the files: it asks its source whenever it paints or is asked.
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

signals:
    // The mouse moved over the maplet of file `index`.
    void fileHovered(std::size_t index);
    // The right button was released over the maplet of file `index`.
    void fileMenuRequested(std::size_t index, const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<Maplet> maplets() const;

    FileMap map_;
    MapletSource source_;
};

} // namespace vorlan
