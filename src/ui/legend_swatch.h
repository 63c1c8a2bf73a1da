// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "set/file_status.h"

namespace vorlan {

// A square of the legend: a black frame filled with the colour of one status
// in the scheme the settings ask for at each paint.
class LegendSwatch : public QWidget {
    Q_OBJECT

public:
    LegendSwatch(FileStatus status, QWidget* parent = nullptr);

    FileStatus status() const { return status_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FileStatus status_;
};

} // namespace vorlan
