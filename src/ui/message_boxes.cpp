#include "ui/message_boxes.h"

#include <QMessageBox>
#include <QString>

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

int runBox(QWidget* parent, const std::string& text, MessageIcon icon,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(boxIcon(icon), QStringLiteral("Vorlan"), QString::fromStdString(text),
                    buttons, parent);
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
