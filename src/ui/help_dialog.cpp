// SPDX-License-Identifier: MIT
#include "ui/help_dialog.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <algorithm>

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
    // A link followed may load the page again, at its own sizes.
    connect(browser(), &QTextBrowser::sourceChanged, this, [this] { fitPicturesToWidth(); });
}

void HelpDialog::layoutControls() {
    const QRect inset = rect().adjusted(kMarginPixels, kMarginPixels, -kMarginPixels, -kMarginPixels);
    const QSize button = closeButton()->size();
    browser()->setGeometry(inset.left(), inset.top(), inset.width(),
                           inset.height() - button.height() - kButtonGapPixels);
    closeButton()->move(inset.right() + 1 - button.width(), inset.bottom() + 1 - button.height());
    fitPicturesToWidth();
}

void HelpDialog::fitPicturesToWidth() {
    QTextDocument* page = browser()->document();
    // The page's own margins and the list indents are left to the text.
    // From the browser's own width: its viewport is laid out only later
    // while the window is not yet shown. Room for the scroll bar is kept.
    const int viewport = browser()->width() - 2 * browser()->frameWidth() -
                         browser()->verticalScrollBar()->sizeHint().width();
    const qreal room = viewport - 2 * page->documentMargin() - 8;
    if (room <= 0) return;
    for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (!part.charFormat().isImageFormat()) continue;
            QTextImageFormat image = part.charFormat().toImageFormat();
            // The size the page asks for, kept beside the one shown.
            constexpr int kAskedSize = QTextFormat::UserProperty;
            if (!image.hasProperty(kAskedSize)) {
                image.setProperty(kAskedSize, QSizeF(image.width(), image.height()));
            }
            const QSizeF asked = image.property(kAskedSize).toSizeF();
            if (asked.width() <= 0 || asked.height() <= 0) continue;
            const qreal width = std::min<qreal>(asked.width(), room);
            if (qFuzzyCompare(image.width(), width)) continue;
            image.setWidth(width);
            image.setHeight(asked.height() * width / asked.width());
            QTextCursor cursor(page);
            cursor.setPosition(part.position());
            cursor.setPosition(part.position() + part.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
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
