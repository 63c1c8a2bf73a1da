// SPDX-License-Identifier: MIT
#include "ui/help_dialog.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QTextBrowser>

#include "ui/dialog_units.h"

namespace vorlan {
namespace {

constexpr int kMarginPixels = 11;
constexpr int kButtonGapPixels = 8;

} // namespace

HelpDialog::HelpDialog(QWidget* parent) : PageDialog(parent, "helpBrowser") {
    setObjectName(QStringLiteral("helpDialog"));
    setWindowTitle(QStringLiteral("Help"));
    setSizeGripEnabled(true);

    const DialogUnits units(font());
    closeButton()->resize(units.x(50), units.y(14));
    resize(units.rect(0, 0, 510, 336).size());
    setMinimumSize(closeButton()->width() + 4 * kMarginPixels,
                   closeButton()->height() + 4 * kMarginPixels + kButtonGapPixels);

    showPages({page_resources::logo, page_resources::helpPicture, page_resources::helpPage},
              page_resources::helpPage);
    layoutControls();
}

void HelpDialog::layoutControls() {
    const QRect inset = rect().adjusted(kMarginPixels, kMarginPixels, -kMarginPixels, -kMarginPixels);
    const QSize button = closeButton()->size();
    browser()->setGeometry(inset.left(), inset.top(), inset.width(),
                           inset.height() - button.height() - kButtonGapPixels);
    closeButton()->move(inset.right() + 1 - button.width(), inset.bottom() + 1 - button.height());
}

void HelpDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutControls();
}

void showModalHelp(QWidget* parent) {
    HelpDialog help(parent);
    help.exec();
}

} // namespace vorlan
