#include "ui/rename_confirmation_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

#include "app/display_text.h"
#include "ui/dialog_units.h"

namespace vorlan {

RenameConfirmationDialog::RenameConfirmationDialog(const std::vector<std::string>& currentNames,
                                                   const std::vector<std::string>& newNames,
                                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Rename confirmation"));
    const DialogUnits units(font());

    auto* text = new QLabel(
        QStringLiteral("There were files found with the wrong names. These files can be renamed "
                       "to help complete your set of data files:"),
        this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setGeometry(units.rect(7, 7, 234, 18));

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("renameList"));
    list_->setGeometry(units.rect(7, 26, 234, 135));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Current filename"), QStringLiteral("Rename to")});
    list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->header()->setStretchLastSection(false);
    list_->clear();
    // The client width of the list, measured before any row could bring a
    // scroll bar.
    const int columnWidth = list_->contentsRect().width() / 2 - 10;
    list_->setColumnWidth(0, columnWidth);
    list_->setColumnWidth(1, columnWidth);
    if (!currentNames.empty() && currentNames.size() == newNames.size()) {
        for (std::size_t i = 0; i < currentNames.size(); ++i) {
            // Names from the set's directory and its PAR files: shown escaped.
            new QTreeWidgetItem(list_, {QString::fromStdString(displayName(currentNames[i])),
                                        QString::fromStdString(displayName(newNames[i]))});
        }
    }

    auto* rename = new QPushButton(QStringLiteral("Rename"), this);
    rename->setObjectName(QStringLiteral("renameButton"));
    rename->setGeometry(units.rect(138, 165, 50, 14));
    rename->setDefault(true);
    connect(rename, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setGeometry(units.rect(191, 165, 50, 14));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &RenameConfirmationDialog::helpRequested);

    setFixedSize(units.x(248), units.y(186));
}

} // namespace vorlan
