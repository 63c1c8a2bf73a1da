// SPDX-License-Identifier: MIT
#include "ui/about_box.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>

#include "ui/dialog_units.h"

namespace vorlan {

// Lays out the About window once, at a fixed size worked out in dialog units from its font, then
// has the base dialog show the pages.
AboutBox::AboutBox(QWidget* parent) : PageDialog(parent, "aboutBrowser") {
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("About Vorlan"));

    const DialogUnits units(font());
    const QRect client = units.rect(0, 0, 439, 270);
    setFixedSize(client.size());
    const QRect button = units.rect(439 - 7 - 50, 270 - 7 - 14, 50, 14);
    closeButton()->setGeometry(button);
    // The button's top lies at 270 - 7 - 14 = 249 units, so the browser ends 7 units above it, at
    // about 242.
    browser()->setGeometry(0, 0, client.width(), button.top() - units.y(7));

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &AboutBox::helpRequested);

    showPages({page_resources::logo, page_resources::aboutPage}, page_resources::aboutPage);
}

} // namespace vorlan
