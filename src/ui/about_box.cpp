#include "ui/about_box.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

#include "ui/dialog_units.h"
#include "ui/message_boxes.h"

namespace vorlan {

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent), browser_(new QTextBrowser(this)), closeButton_(new QPushButton(this)) {
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("About Vorlan"));
    browser_->setObjectName(QStringLiteral("aboutBrowser"));
    browser_->setOpenExternalLinks(true);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setText(QStringLiteral("Close"));
    closeButton_->setDefault(true);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);

    const DialogUnits units(font());
    const QRect client = units.rect(0, 0, 439, 270);
    setFixedSize(client.size());
    const QRect button = units.rect(439 - 7 - 50, 270 - 7 - 14, 50, 14);
    closeButton_->setGeometry(button);
    browser_->setGeometry(0, 0, client.width(), button.top() - units.y(7));

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &AboutBox::helpRequested);

    try {
        pages_.write({page_resources::logo, page_resources::aboutPage});
        browser_->setSource(QUrl::fromLocalFile(
            QString::fromStdString(pages_.pathOf(page_resources::aboutPage.fileName).string())));
    } catch (const std::runtime_error& error) {
        failure_ = error.what();
    }
}

void AboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (failure_.empty() || failureShown_) return;
    failureShown_ = true;
    // Told once the window is on screen, which stays open with what it has.
    QTimer::singleShot(0, this, [this] { showMessageBox(this, failure_, MessageIcon::Warning); });
}

void AboutBox::done(int result) {
    pages_.remove();
    QDialog::done(result);
}

} // namespace vorlan
