// SPDX-License-Identifier: MIT
// The rename confirmation dialog: its two columns, its rows, and the two
// ways out.

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "ui/rename_confirmation_dialog.h"
#include "ui_test_support.h"

using namespace vorlan;

// Builds the dialog from two lists of names, current and new, and checks what it shows and what
// exec() returns. Each test makes its own dialog on the stack, so the tests share no state and can
// run in any order; initTestCase only installs the message filter before them. Rows and column
// widths are read through list(), while the buttons are found by object name, so those names must
// stay as the tests spell them. The test of unequal lists runs once for each row of its _data
// function.
class RenameConfirmationDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { vorlan::testing::muteOffscreenPlatformNotices(); }
    void showsOneRowPerRename();
    void listsOfDifferentLengthsShowNoRows_data();
    void listsOfDifferentLengthsShowNoRows();
    void renameAcceptsAndEscapeCancels();
    void longNamesCanBeReadWhole();
};

void RenameConfirmationDialogTest::showsOneRowPerRename() {
    // The ampersand has to come back unchanged in the second row, although Qt reads it as a
    // shortcut marker in button and label text.
    RenameConfirmationDialog dialog({"a.bin", "b & c.bin", "long name.p07"},
                                    {"x.bin", "y.bin", "set.p01"});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Rename confirmation"));
    QTreeWidget* list = dialog.list();
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("Current filename"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Rename to"));
    QCOMPARE(list->topLevelItemCount(), 3);
    const QStringList expected[] = {{"a.bin", "x.bin"}, {"b & c.bin", "y.bin"},
                                    {"long name.p07", "set.p01"}};
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(list->topLevelItem(row)->text(0), expected[row][0]);
        QCOMPARE(list->topLevelItem(row)->text(1), expected[row][1]);
    }
    // Each column takes half the list's client width less ten pixels.
    const int columnWidth = list->contentsRect().width() / 2 - 10;
    // Keeps the width checks from passing on a list with no real size: a contents width of 120
    // gives 120 / 2 - 10 = 50 and fails. The dialog is not shown here, so the widths must be right
    // before show().
    QVERIFY(columnWidth > 50);
    QCOMPARE(list->columnWidth(0), columnWidth);
    QCOMPARE(list->columnWidth(1), columnWidth);
}

// A long name is cut at the template size; the dialog grows until it shows
// whole, and its tooltip carries it whole meanwhile.
void RenameConfirmationDialogTest::longNamesCanBeReadWhole() {
    const QString longName = QStringLiteral("a rather long name of a downloaded archive part, "
                                            "as posted, with its group tag.part017.rar");
    RenameConfirmationDialog dialog({longName.toStdString()}, {"set.part17.rar"});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize start = dialog.size();
    // The opening size is also the smallest, so the dialog can only grow from here.
    QCOMPARE(dialog.minimumSize(), start);
    QTreeWidget* list = dialog.list();
    QTreeWidgetItem* item = list->topLevelItem(0);
    QCOMPARE(item->toolTip(0), longName);
    QCOMPARE(item->toolTip(1), QStringLiteral("set.part17.rar"));
    const int needed = list->fontMetrics().horizontalAdvance(longName);
    // The name must really be cut at first, or the growth below would prove nothing.
    QVERIFY(list->columnWidth(0) < needed);
    QPushButton* cancel = dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"));
    QVERIFY(cancel != nullptr);
    // QRect::bottomRight() lies one pixel inside the true edge, so a 10 pixel margin reads as 11.
    // The later comparison uses the same formula, so the extra pixel cancels out.
    const QPoint cornerGap = QPoint(start.width(), start.height()) - cancel->geometry().bottomRight();

    // Each column gets half of the added width, that is, the whole of needed. With needed at 500
    // and a column of 150, the column ends near 650, above the 520 asked for.
    dialog.resize(start.width() + 2 * needed, start.height() + 100);
    QTRY_VERIFY(list->columnWidth(0) > needed + 20);
    QCOMPARE(list->columnWidth(1), list->columnWidth(0));
    // The buttons keep to the bottom-right corner.
    QCOMPARE(QPoint(dialog.width(), dialog.height()) - cancel->geometry().bottomRight(),
             cornerGap);
}

void RenameConfirmationDialogTest::listsOfDifferentLengthsShowNoRows_data() {
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("renamed");
    // Two names against one must give no rows at all, not one row for the pair that matches.
    QTest::newRow("one short") << QStringList{"a", "b"} << QStringList{"x"};
    QTest::newRow("no new names") << QStringList{"a"} << QStringList{};
    QTest::newRow("both empty") << QStringList{} << QStringList{};
}

void RenameConfirmationDialogTest::listsOfDifferentLengthsShowNoRows() {
    QFETCH(QStringList, current);
    QFETCH(QStringList, renamed);
    std::vector<std::string> currentNames;
    std::vector<std::string> newNames;
    for (const QString& name : current) currentNames.push_back(name.toStdString());
    for (const QString& name : renamed) newNames.push_back(name.toStdString());
    RenameConfirmationDialog dialog(currentNames, newNames);
    QCOMPARE(dialog.list()->topLevelItemCount(), 0);
}

void RenameConfirmationDialogTest::renameAcceptsAndEscapeCancels() {
    {
        RenameConfirmationDialog dialog({"a"}, {"b"});
        // Queued before exec(), which blocks: the zero timer fires once the dialog's own event
        // loop runs, and the click ends that loop.
        QTimer::singleShot(0, &dialog, [&dialog] {
            QTest::mouseClick(dialog.findChild<QPushButton*>("renameButton"), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), static_cast<int>(QDialog::Accepted));
    }
    {
        RenameConfirmationDialog dialog({"a"}, {"b"});
        QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        QCOMPARE(dialog.exec(), static_cast<int>(QDialog::Rejected));
    }
    {
        // The Cancel button must give the same result as Escape, on a fresh dialog so that no
        // earlier result carries over.
        RenameConfirmationDialog dialog({"a"}, {"b"});
        QTimer::singleShot(0, &dialog, [&dialog] {
            QTest::mouseClick(dialog.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), static_cast<int>(QDialog::Rejected));
    }
}

QTEST_MAIN(RenameConfirmationDialogTest)
#include "rename_confirmation_dialog_test.moc"
