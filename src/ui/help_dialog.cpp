#include "ui/help_dialog.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

#include "ui/dialog_units.h"
#include "ui/message_boxes.h"

namespace vorlan {
namespace {

constexpr int kMarginPixels = 11;
constexpr int kButtonGapPixels = 8;

} // namespace

HelpDialog::HelpDialog(QWidget* parent)
    : QDialog(parent), browser_(new QTextBrowser(this)), closeButton_(new QPushButton(this)) {
    setObjectName(QStringLiteral("helpDialog"));
    setWindowTitle(QStringLiteral("Help"));
    setSizeGripEnabled(true);
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    browser_->setOpenExternalLinks(true);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setText(QStringLiteral("Close"));
    closeButton_->setDefault(true);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);

    const DialogUnits units(font());
    closeButton_->resize(units.x(50), units.y(14));
    resize(units.rect(0, 0, 510, 336).size());
    setMinimumSize(closeButton_->width() + 4 * kMarginPixels,
                   closeButton_->height() + 4 * kMarginPixels + kButtonGapPixels);

    try {
        pages_.write({page_resources::logo, page_resources::helpPicture, page_resources::helpPage});
        browser_->setSource(QUrl::fromLocalFile(
            QString::fromStdString(pages_.pathOf(page_resources::helpPage.fileName).string())));
    } catch (const std::runtime_error& error) {
        failure_ = error.what();
    }
    layoutControls();
}

void HelpDialog::layoutControls() {
    const QRect inset = rect().adjusted(kMarginPixels, kMarginPixels, -kMarginPixels, -kMarginPixels);
    const QSize button = closeButton_->size();
    browser_->setGeometry(inset.left(), inset.top(), inset.width(),
                          inset.height() - button.height() - kButtonGapPixels);
    closeButton_->move(inset.right() + 1 - button.width(), inset.bottom() + 1 - button.height());
}

void HelpDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutControls();
}

void HelpDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (failure_.empty() || failureShown_) return;
    failureShown_ = true;
    QTimer::singleShot(0, this, [this] { showMessageBox(this, failure_, MessageIcon::Warning); });
}

void HelpDialog::done(int result) {
    pages_.remove();
    QDialog::done(result);
}

void showModalHelp(QWidget* parent) {
    HelpDialog help(parent);
    help.exec();
}

} // namespace vorlan
