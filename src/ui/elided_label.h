// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

namespace vorlan {

// A one-line label that, when its text is wider than the label, shows it
// cut with an ellipsis and offers the whole text as its tooltip. text()
// stays the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as painted now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace vorlan
