// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <cstddef>
#include <optional>

#include "ops/file_menu.h"
#include "par/parity_set.h"

namespace vorlan {

// One of the two file maps: a row of raised coloured blocks ("maplets"), one
// per data file or per PAR file of the set, coloured by status in the scheme
// the settings ask for at each paint. The index file's maplet carries a dark
// border of its own hue once its status is known. The widget holds no state
// of the files: it reads the set's arrays whenever it paints or is asked.
class FileMapWidget : public QWidget {
    Q_OBJECT

public:
    FileMapWidget(FileMap map, QWidget* parent = nullptr);

    // The set to show, owned by the caller and outliving this widget; null
    // shows an empty map.
    void setParitySet(const ParitySet* set);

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
    FileMap map_;
    const ParitySet* set_ = nullptr;
};

} // namespace vorlan
