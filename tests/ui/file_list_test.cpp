// SPDX-License-Identifier: MIT
// The window at the size of a real PAR 2.0 set: five thousand files in
// folders, three of them damaged. The list finds them, the keyboard reaches
// them and their menu, and the crowded data map still shows each one in its
// colour at its place.

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "support/par_fixture.h"
#include "ui/file_list_filter.h"
#include "ui/file_list_model.h"
#include "ui/file_list_view.h"
#include "ui/file_map_widget.h"
#include "ui/main_dialog.h"
#include "ui/status_colors.h"
#include "ui_test_support.h"

using namespace vorlan;
using namespace vorlan::testing;

namespace {

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100;

std::string memberName(int folder, int file) {
    char name[64];
    std::snprintf(name, sizeof name, "album%02d/img%03d.jpg", folder, file);
    return name;
}

// The damage, by member name: two files with a changed byte, one gone.
const std::map<std::string, FileStatus> kDamage = {
    {memberName(10, 5), FileStatus::Corrupt},
    {memberName(33, 50), FileStatus::Missing},
    {memberName(47, 99), FileStatus::Corrupt},
};

} // namespace

class FileListTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void damagedFilesAreFoundListedAndReachable();
    void columnsSortByValue();
    void rightClickActsOnTheRowUnderThePointer();
    void operationsFromTheKeyboardGiveTheFocusBack();

private:
    MainDialog& window() { return *window_; }
    FileListView* list() { return window_->findChild<FileListView*>(QStringLiteral("fileList")); }
    std::vector<MemberRecord> members() { return window_->controller().memberRecords(); }
    std::size_t memberIndex(const std::string& name);
    QString menuOfRightClick(const QPoint& point, const QString& choice = {});

    std::optional<PrivateSettings> settings_;
    std::optional<QTemporaryDir> files_;
    std::unique_ptr<MainDialog> window_;
};

// One set for every case: made once with the program's own PAR 2.0 creator,
// damaged, loaded in a window and checked whole.
void FileListTest::initTestCase() {
    muteOffscreenPlatformNotices();
    settings_.emplace();
    writeOption(options::associatePAR, 0);
    writeOption(options::loadAfterCreate, 1);
    files_.emplace();
    const std::filesystem::path root = files_->path().toStdString();

    CreateRequest request;
    request.format = SetFormat::Par2;
    request.baseFileName = "photos";
    request.outputDirectory = root.string();
    request.par2.blockSize = 64;
    request.par2.recoveryPercent = 2;
    request.par2.recoveryFileCount = 4;
    for (int folder = 0; folder < kFolders; ++folder) {
        std::filesystem::create_directories((root / memberName(folder, 0)).parent_path());
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const std::filesystem::path path = root / memberName(folder, file);
            writeFileBytes(path, patternBytes(100 + static_cast<std::size_t>(file),
                                              static_cast<std::uint32_t>(folder * 1000 + file)));
            request.recoverableFiles.push_back(path.string());
        }
    }

    window_ = std::make_unique<MainDialog>();
    window_->resize(900, window_->height());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    window_->controller().createFromRequest(request);
    QCOMPARE(members().size(), std::size_t(kFolders * kFilesPerFolder));

    for (const auto& [name, status] : kDamage) {
        if (status == FileStatus::Missing) {
            std::filesystem::remove(root / name);
        } else {
            flipByte(root / name, 7);
        }
    }
    // The check runs on a loaded set of five thousand rows: the list must
    // follow it by rows, never by starting over.
    QSignalSpy resets(list()->model(), &QAbstractItemModel::modelReset);
    MessageBoxAnswerer answers;
    window_->controller().checkAllCommand();
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(resets.count(), 0);
    const StatusCounts counts = window_->controller().countStatuses();
    QCOMPARE(counts.corrupt, 2u);
    QCOMPARE(counts.missing, 1u);
}

void FileListTest::cleanupTestCase() {
    window_.reset();
    files_.reset();
    settings_.reset();
}

std::size_t FileListTest::memberIndex(const std::string& name) {
    const std::vector<MemberRecord> all = members();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&name](const MemberRecord& file) { return file.name == name; });
    return static_cast<std::size_t>(found - all.begin());
}

void FileListTest::damagedFilesAreFoundListedAndReachable() {
    auto* onlyDamaged = window().findChild<QCheckBox*>(QStringLiteral("onlyDamagedBox"));
    auto* dataMap = window().findChild<FileMapWidget*>(QStringLiteral("dataMap"));
    auto* dataHover = window().findChild<QLineEdit*>(QStringLiteral("dataHoverEdit"));
    QVERIFY(onlyDamaged && dataMap && dataHover);

    // The filter, reached by its mnemonic.
    QTest::keyClick(&window(), Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(onlyDamaged->isChecked());
    QCOMPARE(list()->model()->rowCount(), 3);

    // Tab goes on from the box to the list; Down walks the three files in
    // name order, each marked on the map with its line shown.
    onlyDamaged->setFocus();
    QTest::keyClick(onlyDamaged, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list()));
    list()->setCurrentIndex({});
    std::vector<std::string> reached;
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(list(), step == 0 ? Qt::Key_Home : Qt::Key_Down);
        const auto current = list()->currentFile();
        QVERIFY(current && current->first == FileMap::Data);
        const std::string name = members().at(current->second).name;
        reached.push_back(name);
        QCOMPARE(dataMap->markedFile(), std::optional<std::size_t>(current->second));
        QVERIFY2(dataHover->text().startsWith(QString::fromStdString(name)),
                 qPrintable(dataHover->text()));

        // The Menu key opens the file's context menu, named by its first item.
        QString menuTitle;
        QTimer::singleShot(0, [&menuTitle] {
            QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            menuTitle = menu->actions().value(0)->text();
            menu->close();
        });
        QTest::keyClick(list(), Qt::Key_Menu);
        QCOMPARE(menuTitle, QString::fromStdString(name));
    }
    std::vector<std::string> expected;
    for (const auto& [name, status] : kDamage) expected.push_back(name);
    QCOMPARE(reached, expected);

    // Tab goes on to the data map, whose arrows walk the files in name order
    // (the window is active again once the last menu closed).
    window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window()));
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dataMap));
    QTest::keyClick(dataMap, Qt::Key_Home);
    QCOMPARE(dataMap->markedFile(), std::optional<std::size_t>(memberIndex(memberName(0, 0))));
    QTest::keyClick(dataMap, Qt::Key_Right);
    QCOMPARE(dataMap->markedFile(), std::optional<std::size_t>(memberIndex(memberName(0, 1))));
    QVERIFY(dataHover->text().startsWith(QString::fromStdString(memberName(0, 1))));

    // More files than pixel columns: each damaged file's column shows its
    // status, in name order across the map; a column of intact files shows
    // Valid.
    QVERIFY(dataMap->fileCount() > static_cast<std::size_t>(dataMap->width()));
    // Without the list's mark, which frames the current file.
    dataMap->setMarkedFile(std::nullopt);
    const QImage image = dataMap->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    const auto colourAt = [&](const QPoint& at) {
        return QColor(image.pixel(static_cast<int>(at.x() * ratio), static_cast<int>(at.y() * ratio)));
    };
    int lastColumn = -1;
    for (const auto& [name, status] : kDamage) {
        const QRect place = dataMap->mapletRect(memberIndex(name));
        QVERIFY(place.isValid());
        QVERIFY2(place.x() > lastColumn, name.c_str());
        lastColumn = place.x();
        QCOMPARE(colourAt(place.center()), statusColor(status, ColorScheme::Normal));
        // Hovering or right-clicking that column finds the damaged file.
        QCOMPARE(dataMap->fileAt(place.center()), std::optional<std::size_t>(memberIndex(name)));
    }
    const QRect intact = dataMap->mapletRect(memberIndex(memberName(25, 0)));
    QCOMPARE(colourAt(intact.center()), statusColor(FileStatus::Valid, ColorScheme::Normal));

    onlyDamaged->setChecked(false);
    QCOMPARE(list()->model()->rowCount(), kFolders * kFilesPerFolder + 4 + 1);
}

// Sizes sort as numbers and statuses by how much they ask for attention:
// a first click on Status puts the damaged files on top, files of one
// status by name.
void FileListTest::columnsSortByValue() {
    QAbstractItemModel* shown = list()->model();
    QHeaderView* header = list()->horizontalHeader();
    list()->sortByColumn(FileListModel::NameColumn, Qt::AscendingOrder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(FileListModel::StatusColumn) + 4, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), static_cast<int>(FileListModel::StatusColumn));
    QCOMPARE(shown->index(0, FileListModel::StatusColumn).data().toString(),
             QStringLiteral("Missing"));
    QCOMPARE(shown->index(1, FileListModel::StatusColumn).data().toString(), QStringLiteral("Corrupt"));
    QCOMPARE(shown->index(2, FileListModel::StatusColumn).data().toString(), QStringLiteral("Corrupt"));
    QCOMPARE(shown->index(1, FileListModel::NameColumn).data().toString(), QString::fromStdString(memberName(10, 5)));
    QCOMPARE(shown->index(2, FileListModel::NameColumn).data().toString(), QString::fromStdString(memberName(47, 99)));
    QCOMPARE(shown->index(3, FileListModel::NameColumn).data().toString(), QString::fromStdString(memberName(0, 0)));
    // Blocks damaged: all three blocks of the missing file of 150 bytes.
    QCOMPARE(shown->index(0, FileListModel::DamagedColumn).data().toString(), QStringLiteral("3"));

    list()->sortByColumn(FileListModel::SizeColumn, Qt::DescendingOrder);
    const auto sizeAt = [shown](int row) {
        return shown->index(row, FileListModel::SizeColumn).data(FileListModel::SortRole).toULongLong();
    };
    QCOMPARE(sizeAt(0), 199ull);
    QVERIFY(sizeAt(0) >= sizeAt(1) && sizeAt(1) >= sizeAt(1000));
    list()->sortByColumn(FileListModel::NameColumn, Qt::AscendingOrder);
}

// Check from its button keeps the focus there; Repair, which is disabled
// once the set is whole, hands it to the list. The repair's end is told in
// the status area, not in a box.
void FileListTest::operationsFromTheKeyboardGiveTheFocusBack() {
    auto* check = window().findChild<QPushButton*>(QStringLiteral("checkButton"));
    auto* repair = window().findChild<QPushButton*>(QStringLiteral("repairButton"));
    auto* note = window().findChild<QLabel*>(QStringLiteral("confirmationLabel"));
    QVERIFY(check && repair && note && repair->isEnabled());
    MessageBoxAnswerer answers;
    window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window()));

    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
    QTRY_VERIFY(!window().controller().busy());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(check));

    repair->setFocus();
    QTest::keyClick(&window(), Qt::Key_R, Qt::AltModifier);
    QTRY_COMPARE(note->text(), QStringLiteral("Repair finished: every data file is valid."));
    QVERIFY(!repair->isEnabled());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list()));
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(window().controller().countStatuses().valid, std::uint32_t(kFolders * kFilesPerFolder));
}

// A right click at `point` of the list's viewport as the platform delivers
// it (press, then the menu event, then release): the first item of the menu
// it opens, which names the file, or empty when none opens. With `choice`
// that item is chosen, else the menu is closed.
QString FileListTest::menuOfRightClick(const QPoint& point, const QString& choice) {
    QWidget* viewport = list()->viewport();
    QString title;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        poll.stop();
        title = menu->actions().value(0)->text();
        for (QAction* action : menu->actions()) {
            if (!choice.isEmpty() && action->text().remove(QLatin1Char('&')) == choice) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
    poll.start();
    QTest::mousePress(viewport, Qt::RightButton, {}, point);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, viewport->mapToGlobal(point));
    QApplication::sendEvent(viewport, &event);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, point);
    return title;
}

// In every order and with the filter on, a right click at the middle of a
// row opens that row's file, and its actions act on it; below the rows
// nothing opens.
void FileListTest::rightClickActsOnTheRowUnderThePointer() {
    window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window()));
    auto* onlyDamaged = window().findChild<QCheckBox*>(QStringLiteral("onlyDamagedBox"));
    QVERIFY(onlyDamaged != nullptr);
    QAbstractItemModel* shown = list()->model();
    struct Order {
        const char* name;
        int column;
        Qt::SortOrder order;
        bool onlyDamaged;
    };
    for (const Order& order : {Order{"by name", FileListModel::NameColumn, Qt::AscendingOrder, false},
                               Order{"by status", FileListModel::StatusColumn, Qt::AscendingOrder, false},
                               Order{"by size, down", FileListModel::SizeColumn, Qt::DescendingOrder, false},
                               Order{"only damaged", FileListModel::NameColumn, Qt::AscendingOrder, true},
                               Order{"only damaged by status", FileListModel::StatusColumn, Qt::DescendingOrder, true}}) {
        onlyDamaged->setChecked(order.onlyDamaged);
        list()->sortByColumn(order.column, order.order);
        list()->scrollToTop();
        for (int row = 0; row < std::min(shown->rowCount(), 6); ++row) {
            const QModelIndex index = shown->index(row, FileListModel::NameColumn);
            const QString name = index.data().toString();
            const QString where = QStringLiteral("%1, row %2").arg(QLatin1String(order.name)).arg(row);
            QCOMPARE(menuOfRightClick(list()->visualRect(index).center()), name);
            QVERIFY2(list()->currentIndex().row() == row, qPrintable(where));
        }
    }
    // Below the last of the three damaged files: no file, no menu.
    const QRect last = list()->visualRect(shown->index(shown->rowCount() - 1, 0));
    QVERIFY(last.bottom() + 10 < list()->viewport()->height());
    QCOMPARE(menuOfRightClick(QPoint(last.center().x(), last.bottom() + 10)), QString());

    // Deleting asks about the file clicked (the answer is No).
    const QModelIndex second = shown->index(1, FileListModel::NameColumn);
    MessageBoxAnswerer answers;
    answers.queue(QMessageBox::No);
    QCOMPARE(menuOfRightClick(list()->visualRect(second).center(), QStringLiteral("Delete this file")),
             second.data().toString());
    QTRY_VERIFY(answers.allAnswered());
    QCOMPARE(answers.texts().size(), std::size_t{1});
    QCOMPARE(answers.texts().front(),
             QStringLiteral("Are you sure you wish to delete this file?\n\n") + second.data().toString());

    onlyDamaged->setChecked(false);
    list()->sortByColumn(FileListModel::NameColumn, Qt::AscendingOrder);
}

QTEST_MAIN(FileListTest)
#include "file_list_test.moc"
