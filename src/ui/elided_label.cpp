// SPDX-License-Identifier: MIT
#include "ui/elided_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace vorlan {

// Paints the text cut to the label's current width and settles the tooltip at the moment it is
// asked for. Both use the same computed string, so they agree after a resize.
ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

// The tooltip is the whole text only while it does not show whole.
bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        if (shownText() == text()) {
            // Returning here keeps QLabel from showing a tooltip set while the label was narrower.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        setToolTip(text());
    }
    return QLabel::event(event);
}

} // namespace vorlan
