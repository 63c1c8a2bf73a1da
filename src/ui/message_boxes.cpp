// SPDX-License-Identifier: MIT
#include "ui/message_boxes.h"

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QString>

#include <algorithm>

namespace vorlan {
namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Our texts carry their own line breaks. QMessageBox wraps every text wider
// than a fixed share of the screen again, which leaves single words on a
// line; this box keeps the given lines and wraps only a line wider than the
// screen leaves room for.
class LineKeepingMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box by its own rules
        keepLines();
    }
    // QMessageBox lays its text out again on some later events (a screen's
    // scale, a style), wrapping it anew; the kept layout is put back.
    bool event(QEvent* event) override {
        const bool handled = QMessageBox::event(event);
        if (keptSize_.isValid() && label_ != nullptr &&
            (label_->wordWrap() != keptWrap_ || size() != keptSize_)) {
            keepLines();
        }
        return handled;
    }

private:
    void keepLines() {
        label_ = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QLabel* label = label_;
        if (label == nullptr || layout() == nullptr) return;
        // What the screen leaves for the text beside the icon and margins,
        // measured once while the box is still as QMessageBox laid it out.
        if (besideText_ < 0) {
            const int frame = std::max(0, frameGeometry().width() - width());
            besideText_ = std::max(0, width() - label->width()) + frame;
        }
        label->setWordWrap(false);
        label->setMinimumWidth(0);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
        const int natural = label->sizeHint().width();
        const QScreen* shownOn = screen();
        const int room = shownOn == nullptr
                             ? natural
                             : shownOn->availableGeometry().width() - besideText_;
        keptWrap_ = natural > room;
        label->setWordWrap(keptWrap_);
        label->setFixedWidth(std::max(1, std::min(natural, room)));
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        keptSize_ = layout()->totalSizeHint();
        setFixedSize(keptSize_);
    }

    QLabel* label_ = nullptr;
    int besideText_ = -1;
    bool keptWrap_ = false;
    QSize keptSize_;
};

int runBox(QWidget* parent, const std::string& text, MessageIcon icon,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    LineKeepingMessageBox box(boxIcon(icon), QStringLiteral("Vorlan"),
                              QString::fromStdString(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

} // namespace

void showMessageBox(QWidget* parent, const std::string& text, MessageIcon icon) {
    runBox(parent, text, icon, QMessageBox::Ok, QMessageBox::Ok);
}

bool askYesNoBox(QWidget* parent, const std::string& text, MessageIcon icon) {
    return runBox(parent, text, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

} // namespace vorlan
