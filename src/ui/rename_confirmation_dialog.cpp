// SPDX-License-Identifier: MIT
#include "ui/rename_confirmation_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

#include "app/display_text.h"
#include "ui/dialog_units.h"

namespace vorlan {

// Lists the proposed renames in two columns and turns the buttons into accept or reject. The
// constructor places the controls, fills the rows and sets the size last; later size changes reach
// layoutControls() through resizeEvent(). That method computes each place afresh from the template
// rectangles rather than from the last position, so repeated resizing cannot make the controls
// drift. F1 only emits helpRequested(), which leaves the help to whoever is connected.
RenameConfirmationDialog::RenameConfirmationDialog(const std::vector<std::string>& currentNames,
                                                   const std::vector<std::string>& newNames,
                                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Rename confirmation"));
    const DialogUnits units(font());

    text_ = new QLabel(
        QStringLiteral("There were files found with the wrong names. These files can be renamed "
                       "to help complete your set of data files:"),
        this);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setGeometry(units.rect(7, 7, 234, 18));

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("renameList"));
    list_->setGeometry(units.rect(7, 26, 234, 135));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Current filename"), QStringLiteral("Rename to")});
    list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A stretched last section would fill the rest of the list and override the width set for the
    // second column below.
    list_->header()->setStretchLastSection(false);
    list_->clear();
    // The client width of the list, measured before any row could bring a
    // scroll bar.
    const int columnWidth = list_->contentsRect().width() / 2 - 10;
    // Contents 420 pixels wide give two columns of 200, leaving 20 pixels free.
    list_->setColumnWidth(0, columnWidth);
    list_->setColumnWidth(1, columnWidth);
    // One index runs through both lists, so their lengths must match before the loop starts.
    if (!currentNames.empty() && currentNames.size() == newNames.size()) {
        for (std::size_t i = 0; i < currentNames.size(); ++i) {
            // Names from the set's directory and its PAR files: shown escaped.
            const QString current = QString::fromStdString(displayName(currentNames[i]));
            const QString renamed = QString::fromStdString(displayName(newNames[i]));
            // Giving the list as parent appends the row and hands its ownership to the list.
            auto* item = new QTreeWidgetItem(list_, {current, renamed});
            item->setToolTip(0, current);
            item->setToolTip(1, renamed);
        }
    }

    rename_ = new QPushButton(QStringLiteral("Rename"), this);
    rename_->setObjectName(QStringLiteral("renameButton"));
    rename_->setGeometry(units.rect(138, 165, 50, 14));
    rename_->setDefault(true);
    connect(rename_, &QPushButton::clicked, this, &QDialog::accept);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setGeometry(units.rect(191, 165, 50, 14));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &RenameConfirmationDialog::helpRequested);

    setSizeGripEnabled(true);
    // The minimum is the template size, the same 248 by 186 units that layoutControls() subtracts,
    // so the growth it works out is not negative at the dialog's own font. Sizing comes after the
    // controls are made because resizeEvent() uses them.
    setMinimumSize(units.x(248), units.y(186));
    resize(minimumSize());
}

void RenameConfirmationDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutControls();
}

// With the dialog 100 pixels wider than the template, the list gains 100 and each column 50.
void RenameConfirmationDialog::layoutControls() {
    const DialogUnits units(font());
    const int grow = width() - units.x(248);
    const int growDown = height() - units.y(186);
    const QRect text = units.rect(7, 7, 234, 18);
    text_->setGeometry(text.x(), text.y(), text.width() + grow, text.height());
    const QRect list = units.rect(7, 26, 234, 135);
    list_->setGeometry(list.x(), list.y(), list.width() + grow, list.height() + growDown);
    const int columnWidth = list_->contentsRect().width() / 2 - 10;
    list_->setColumnWidth(0, columnWidth);
    list_->setColumnWidth(1, columnWidth);
    // Both buttons shift by the same offset and keep their size, so the gap between them stays.
    rename_->move(units.rect(138, 165, 50, 14).topLeft() + QPoint(grow, growDown));
    cancel_->move(units.rect(191, 165, 50, 14).topLeft() + QPoint(grow, growDown));
}

} // namespace vorlan
