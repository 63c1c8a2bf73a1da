// SPDX-License-Identifier: MIT
// The main window driven as a person would: sets dropped on it, buttons,
// hover texts, context menus, and a long check paused, stopped and closed
// while it runs.

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QRegularExpression>
#include <QtTest>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/options.h"
#include "support/loaded_par1_set.h"
#include "support/par_fixture.h"
#include "ui/file_map_widget.h"
#include "ui/create_parity_dialog.h"
#include "ui/main_dialog.h"
#include "ui/status_texts.h"
#include "ui_test_support.h"

using namespace vorlan;
using namespace vorlan::testing;

// Runs a MainDialog through Qt Test's simulated input and checks what it then shows, stores or
// signals. Each test function gets its own settings and temporary directory from init(), and most
// write a parity set there, some damaging it, before loading it by a drop or through the
// controller. Menus and modal dialogs can block the call that opens them, so MenuPicker,
// MessageBoxAnswerer and Script have to be set up before the click that needs them.
// checkWhilePaused() builds on this: it starts a long check, holds it, runs the caller's steps
// meanwhile and then stops it.
Q_DECLARE_METATYPE(vorlan::CompletionSound)

namespace {

// A menu as shown: "-" for a separator, a leading "!" for a disabled item.
using MenuShape = QStringList;

// An item's text as shown: without the marker of its Alt key.
QString shownText(const QAction* action) {
    // The pattern takes "&" with the character after it and keeps only that character: "&Copy"
    // becomes "Copy", and an escaped "&&" becomes a single "&".
    QString text = action->text();
    static const QRegularExpression marker(QStringLiteral("&(.)"));
    return text.replace(marker, QStringLiteral("\\1"));
}

// Enabled state and order both end up in the list, so one comparison covers the whole menu. A
// disabled "Delete this file" becomes "!Delete this file"; separators carry no state.
MenuShape shapeOf(const QMenu& menu) {
    MenuShape shape;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            shape << QStringLiteral("-");
        } else {
            shape << (action->isEnabled() ? QString() : QStringLiteral("!")) + shownText(action);
        }
    }
    return shape;
}

// Once the next popup menu opens: records its shape, then picks the item
// with `choice` as text (empty: closes the menu with Escape).
class MenuPicker {
public:
    explicit MenuPicker(QString choice = {}) : choice_(std::move(choice)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    // Empty until a menu has been seen, so a test can tell "no menu opened" from a menu without
    // items.
    const std::optional<MenuShape>& shape() const { return shape_; }
    // The Alt keys of the items, in order ("" for an item without one).
    const QStringList& altKeys() const { return altKeys_; }

private:
    void poll() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Does nothing until a QMenu is the active popup. The check on shape_ keeps the first
        // recording from being overwritten.
        if (menu == nullptr || shape_) return;
        // Stopped before any key is sent: the picked item may open a message box with its own
        // event loop, and the timer would go on firing inside it.
        timer_.stop();
        shape_ = shapeOf(*menu);
        for (const QAction* action : menu->actions()) {
            // Taken from the raw text, since shownText() drops the "&" that mnemonic() looks for.
            // Separators are skipped, so the positions here do not match those in shape_.
            if (!action->isSeparator()) altKeys_ << QKeySequence::mnemonic(action->text()).toString();
        }
        for (QAction* action : menu->actions()) {
            if (!choice_.isEmpty() && shownText(action) == choice_) {
                // Return triggers the active item, so the wanted one has to be made active first.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // Also reached when no item bears the text of choice_. The menu must be closed in any
        // case, or the click that opened it would not return.
        QTest::keyClick(menu, Qt::Key_Escape);
    }

    QString choice_;
    QTimer timer_;
    std::optional<MenuShape> shape_;
    QStringList altKeys_;
};

// Finds a widget by object name and type. A wrong name or type ends the whole run through qFatal,
// so callers use the result without a null check.
template <typename Widget>
Widget* child(MainDialog& window, const char* name) {
    auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no child %s", name);
    return widget;
}

QPushButton* button(MainDialog& window, const char* name) {
    return child<QPushButton>(window, name);
}

// The centre of maplet `index` of `count` on `map`.
QPoint mapletCentre(const QWidget* map, int index, int count) {
    // Takes the maplets to be equally wide. On a map 300 pixels wide with 3 maplets, index 1 gives
    // 100 * 1.5 = 150, the middle of the second one. The division is done in double, so widths
    // that do not divide evenly do not add up to a drift.
    const double width = static_cast<double>(map->width()) / count;
    return QPoint(static_cast<int>(width * (index + 0.5)), map->height() / 2);
}

// Sends the two events a drag from a file manager would cause. sendEvent() delivers them before it
// returns, which matters because the events only point to the mime data on this stack frame.
void dropFile(MainDialog& window, const std::filesystem::path& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // A refused drag gets no drop. QVERIFY returns from this helper only; the failure is recorded,
    // but the calling test runs on.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

} // namespace

// Qt Test calls the private slots in order of declaration, with init() and cleanup() around each
// test and around each row of a data-driven one. A slot ending in _data supplies the rows for the
// slot named before the suffix.
class MainDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { vorlan::testing::muteOffscreenPlatformNotices(); }
    void init();
    void cleanup();

    void buttonsFollowTheLoadedSet_data();
    void buttonsFollowTheLoadedSet();
    void sizeHasLowerLimitsAndTheListTakesTheHeight();
    void bandShowsOnlyWhileBusy();
    void stopAnsweredNoThenYes();
    void closeWhileBusyIsRefused();
    void closeWhenIdleStoresThePlacement();
    void storedWidthRoundTripsOverStarts();
    void statusLineShowsWholeAtTheDefaultWidth();
    void hoverTextsDescribeTheFile();
    void par2SetMadeInTheCreateDialogLoadsAndVerifies();
    void windowHitTestsUseClientCoordinates();
    void helpKeyAndButtonsAskForTheirWindows();
    void menuStatesWhileIdle();
    void menuWhileBusyOffersOnlyCopy();
    void deleteFromTheMenuAsksAndMarksMissing();
    void aFailedCreateReopensWithItsFiles();
    void checkEndsWithItsWordsBesideTheList();
    void droppedDataFilesOpenCreateAndKeepTheSet();
    void titleNamesTheSetAndTheProgress();

private:
    // Valid only between init() and cleanup(), while files_ holds a directory.
    std::filesystem::path setDirectory() const {
        return std::filesystem::path(files_->path().toStdString());
    }
    // Three files, the last one not recoverable, and `volumes` volumes.
    std::filesystem::path writeSmallSet(std::uint32_t volumes);
    // A big first file, so that a check takes many progress reports.
    std::filesystem::path writeBigSet();
    bool loadQuietly(MainDialog& window, const std::filesystem::path& par);
    // Starts Check and, once it is held by Pause, runs `whilePaused`; then
    // stops it (Stop, Yes, then OK to "Operation cancelled").
    void checkWhilePaused(MainDialog& window, MessageBoxAnswerer& answers,
                          std::vector<std::function<bool()>> whilePaused);

    // Held in optionals so that init() can build new ones for each test and cleanup() can end them
    // at a known moment, before the next test begins.
    std::optional<PrivateSettings> settings_;
    std::optional<QTemporaryDir> files_;
};

void MainDialogTest::init() {
    // Comes first, so that the option written next goes into this test's settings.
    settings_.emplace();
    // Showing the window must ask nothing: no offer to register the file type.
    writeOption(options::associatePAR, 0);
    files_.emplace();
}

void MainDialogTest::cleanup() {
    // The reverse of the order in init().
    files_.reset();
    settings_.reset();
}

// Returns the path of the index file, set.par, which comes first in parFiles. On the parity map it
// takes maplet 0 and the volumes follow, so a set with 2 volumes shows 3 maplets. The `false`
// marks notes.txt as not recoverable; the other two files are covered by the volumes.
std::filesystem::path MainDialogTest::writeSmallSet(std::uint32_t volumes) {
    const std::vector<FixtureFile> files = {{"alpha.bin", patternBytes(1000, 1)},
                                            {"beta.bin", patternBytes(3000, 2)},
                                            {"notes.txt", patternBytes(3000, 3), false}};
    return writeParSet(setDirectory(), "set", files, volumes).parFiles.front();
}

std::filesystem::path MainDialogTest::writeBigSet() {
    // 64u << 20 is 67,108,864 bytes, or 64 MiB. This size is what gives checkWhilePaused() time to
    // press Pause before the check is over; a much smaller file could be done first.
    const std::vector<FixtureFile> files = {{"big.bin", patternBytes(64u << 20, 4)},
                                            {"small.bin", patternBytes(5000, 5)}};
    return writeParSet(setDirectory(), "big", files, 1).parFiles.front();
}

bool MainDialogTest::loadQuietly(MainDialog& window, const std::filesystem::path& par) {
    // Written before the drop, because the controller loads the set during it. The option stays at
    // 0 for the rest of the test, so a check runs only when the test starts one. The result tells
    // whether the set brought any data files.
    writeOption(options::checkOnLoad, 0);
    window.controller().dropFiles({par.string()});
    return paritySetOf(window.controller()).dataFiles.size() > 0;
}

// The steps are collected first and handed to a Script, since the click on Check blocks until the
// operation ends. A step returns false to be tried again later and true to let the next one run.
// The caller's steps therefore run inside the check, must not assert with QVERIFY (its plain
// return does not fit a function returning bool), and have to leave it paused.
void MainDialogTest::checkWhilePaused(MainDialog& window, MessageBoxAnswerer& answers,
                                      std::vector<std::function<bool()>> whilePaused) {
    QPushButton* pause = button(window, "pauseButton");
    QPushButton* stop = button(window, "stopButton");
    QLabel* progress = child<QLabel>(window, "progressText");
    std::vector<std::function<bool()>> steps;
    steps.push_back([&window, pause] {
        // Being busy is not enough: Pause must also be enabled, since click() on a disabled button
        // does nothing and the script would move on with the check still running.
        if (!window.controller().busy() || !pause->isEnabled()) return false;
        pause->click();
        return true;
    });
    // Pressing Pause is only a request. The text shows that the check is really held, and the
    // caller's steps must not start earlier.
    steps.push_back([progress] { return progress->text() == QStringLiteral("Paused..."); });
    steps.insert(steps.end(), whilePaused.begin(), whilePaused.end());
    steps.push_back([&answers, stop] {
        // Stop can be disabled for a while when a caller's step has pressed it, as in
        // stopAnsweredNoThenYes().
        if (!stop->isEnabled()) return false;
        // Queued before the click and in the order the boxes appear: first the question whether to
        // cancel, then the notice that the operation was cancelled.
        answers.queue(QMessageBox::Yes);
        answers.queue(QMessageBox::Ok);
        stop->click();
        return true;
    });
    Script script(std::move(steps));
    QTest::mouseClick(button(window, "checkButton"), Qt::LeftButton);
    // The click returns when the check has ended.
    QVERIFY(script.finished());
    QVERIFY(!window.controller().busy());
    QCOMPARE(answers.texts().back(), QStringLiteral("Operation cancelled"));
    QCOMPARE(answers.unexpected(), 0);
    // Pause is a checkable button and was left pressed by the first step; the end of the operation
    // has to release it for the next one.
    QVERIFY(!pause->isChecked());
}

// With one volume, one damaged recoverable file can be rebuilt and two cannot. "delete two"
// therefore enables Monitor and not Repair, "corrupt one" does the reverse, and an intact set
// enables neither. The sound is Warning for both damaged sets and Information for the intact one.
void MainDialogTest::buttonsFollowTheLoadedSet_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<int>("sound");  // -1: no set loaded
    const QStringList always = {"loadButton", "createButton", "prefsButton", "closeButton",
                                "helpButton", "aboutButton"};
    const QStringList checks = always + QStringList{"checkButton", "checkAllButton",
                                                    "fixNamesButton"};
    QTest::newRow("no set") << QString() << always << -1;
    QTest::newRow("needs volumes") << "delete two" << checks + QStringList{"monitorButton"}
                                   << static_cast<int>(CompletionSound::Warning);
    QTest::newRow("repairable") << "corrupt one" << checks + QStringList{"repairButton"}
                                << static_cast<int>(CompletionSound::Warning);
    QTest::newRow("complete") << "none" << checks << static_cast<int>(CompletionSound::Information);
}

void MainDialogTest::buttonsFollowTheLoadedSet() {
    QFETCH(QString, damage);
    QFETCH(QStringList, enabled);
    QFETCH(int, sound);
    MainDialog window;
    QSignalSpy sounds(&window, &MainDialog::soundPlayed);
    if (sound >= 0) {
        // The damage is done after the set is written and before it is dropped, so loading already
        // meets it.
        const std::filesystem::path par = writeSmallSet(1);
        if (damage == "delete two") {
            std::filesystem::remove(setDirectory() / "alpha.bin");
            std::filesystem::remove(setDirectory() / "beta.bin");
        } else if (damage == "corrupt one") {
            // Changes the content of beta.bin but not its length of 3000 bytes.
            flipByte(setDirectory() / "beta.bin", 10);
        }
        dropFile(window, par);
        QTRY_VERIFY(child<QLineEdit>(window, "parFileEdit")->text().startsWith("set.par (created by"));
        // The sound is waited for because it marks the end of the work that follows the drop; the
        // button states below are final only then.
        QTRY_COMPARE(sounds.size(), 1);
        // value<CompletionSound>() relies on the metatype declared at the top. The comparison is
        // made on int because the column also has to hold -1 for "no set".
        QCOMPARE(static_cast<int>(sounds.front().front().value<CompletionSound>()), sound);
    }
    // The full list of 13 buttons, checked both ways: a name missing from a row's `enabled` must
    // be disabled. Pause and Stop appear in no row, so they have to be disabled in each of them.
    const QStringList all = {"loadButton", "createButton", "checkButton", "checkAllButton",
                             "fixNamesButton", "repairButton", "helpButton", "aboutButton",
                             "monitorButton", "prefsButton", "closeButton", "pauseButton",
                             "stopButton"};
    for (const QString& name : all) {
        auto* widget = window.findChild<QPushButton*>(name);
        QVERIFY2(widget != nullptr, qPrintable(name));
        QVERIFY2(widget->isEnabled() == enabled.contains(name), qPrintable(name));
    }
}

void MainDialogTest::sizeHasLowerLimitsAndTheListTakesTheHeight() {
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int height = window.height();
    // While nothing runs, the window's height is by definition the idle height, and further down a
    // resize by hand is expected to move idleHeight() along with it.
    QCOMPARE(height, window.idleHeight());
    auto* list = child<QWidget>(window, "fileList");
    const int listHeight = list->height();
    // One call tests two things: the width of 300 is below the lower limit and has to be raised to
    // at least 550, while the 200 extra pixels of height are granted and must all go to the list.
    window.resize(300, height + 200);
    QTRY_VERIFY(window.width() >= 550);
    QTRY_COMPARE(window.height(), height + 200);
    QCOMPARE(window.idleHeight(), height + 200);
    QCOMPARE(list->height(), listHeight + 200);
    // The buttons stay below the list, inside the window.
    QVERIFY(button(window, "loadButton")->geometry().top() > list->geometry().bottom());
    QVERIFY(button(window, "createButton")->geometry().bottom() < window.height());
    // A height of 10 is far too small, so the window stops at its minimum, where the list has
    // shrunk but is still visible.
    window.resize(window.width(), 10);
    QTRY_COMPARE(window.height(), window.minimumHeight());
    QVERIFY(list->height() > 0 && list->height() < listHeight);
    // The height is restored first, so that the next resize changes the width alone.
    window.resize(window.width(), height);
    window.resize(1200, height);
    QTRY_COMPARE(window.width(), 1200);
    // Controls that follow the right edge keep their distance to it.
    QPushButton* close = button(window, "closeButton");
    const QLineEdit* summary = child<QLineEdit>(window, "summaryEdit");
    // Close has to stay within 40 pixels of the right edge. The summary field is then tied to
    // Close by a fixed offset of 2 pixels, so the two must move together.
    QVERIFY(close->geometry().right() < 1200 && close->geometry().right() > 1200 - 40);
    QCOMPARE(summary->geometry().right(), close->geometry().right() + 2);
}

void MainDialogTest::bandShowsOnlyWhileBusy() {
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadQuietly(window, writeBigSet()));
    QProgressBar* bar = child<QProgressBar>(window, "progressBar");
    // The progress bar is not hidden by visibility: when idle it lies at or below the window's
    // bottom edge, and a busy window grows tall enough to uncover it.
    const auto bandHidden = [&] {
        return window.height() == window.idleHeight() && bar->geometry().top() >= window.height();
    };
    QVERIFY(bandHidden());
    QVERIFY(!button(window, "stopButton")->isEnabled());
    QVERIFY(window.busyHeight() > window.idleHeight());

    // Observed while the check is held; asserted once it has ended.
    std::optional<bool> tallWithBand;
    QStringList enabledWhileBusy;
    MessageBoxAnswerer answers;
    checkWhilePaused(window, answers, {[&]() -> bool {
        tallWithBand = window.height() == window.busyHeight() &&
                       bar->geometry().bottom() < window.height() && bar->isEnabled();
        // Asks for every push button in the window instead of a list of names, so a button added
        // later that stays enabled during a check makes this test fail.
        for (QPushButton* each : window.findChildren<QPushButton*>()) {
            if (each->isEnabled()) enabledWhileBusy << each->objectName();
        }
        return true;
    }});
    QCOMPARE(tallWithBand, std::optional<bool>(true));
    // findChildren() follows the object tree, so the names are sorted to compare them with an
    // alphabetical list.
    enabledWhileBusy.sort();
    QCOMPARE(enabledWhileBusy,
             (QStringList{"aboutButton", "helpButton", "pauseButton", "stopButton"}));
    QVERIFY(bandHidden());
}

void MainDialogTest::stopAnsweredNoThenYes() {
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadQuietly(window, writeBigSet()));
    QPushButton* stop = button(window, "stopButton");
    QLabel* progress = child<QLabel>(window, "progressText");
    MessageBoxAnswerer answers;
    bool stayedBusy = false;
    bool disabledByItsPress = false;
    checkWhilePaused(window, answers,
                     {[&]() -> bool {
                          answers.queue(QMessageBox::No);
                          stop->click();
                          // Read directly after click() returns, within the same step: the press
                          // itself has to disable Stop, so that it cannot be pressed twice while
                          // the question is open.
                          disabledByItsPress = !stop->isEnabled();
                          return true;
                      },
                      [&]() -> bool {
                          // Answered No: Stop is back, the check still held by Pause.
                          if (!answers.allAnswered() || !stop->isEnabled()) return false;
                          // Together with the line above this waits for three things: the No has
                          // been given, Stop is enabled again and the check is still paused. Only
                          // then is busy() recorded, and the helper's own last step presses Stop a
                          // second time and answers Yes.
                          if (progress->text() != QStringLiteral("Paused...")) return false;
                          stayedBusy = window.controller().busy();
                          return true;
                      }});
    QVERIFY(disabledByItsPress);
    QVERIFY(stayedBusy);
    // The question appears twice, once for No and once for Yes, and the closing notice only once.
    QCOMPARE(answers.texts(), (std::vector<QString>{"Are you sure you wish to cancel?",
                                                    "Are you sure you wish to cancel?",
                                                    "Operation cancelled"}));
    // Files are validated on worker threads, so which file the Stop lands on
    // depends on how far they got; exactly one of them carries the cancel.
    int cancelled = 0;
    for (const DataFile& file : paritySetOf(window.controller()).dataFiles) {
        if (file.statusText == "Unknown - user cancelled during validation") ++cancelled;
    }
    QCOMPARE(cancelled, 1);
}

void MainDialogTest::closeWhileBusyIsRefused() {
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadQuietly(window, writeBigSet()));
    MessageBoxAnswerer answers;
    bool stillOpen = false;
    checkWhilePaused(window, answers, {[&]() -> bool {
        // Two answers for two attempts, close() and Escape, each of which must bring up the
        // refusal. They have to be queued first, since an unanswered box would hold up the step.
        answers.queue(QMessageBox::Ok);
        answers.queue(QMessageBox::Ok);
        window.close();
        QTest::keyClick(&window, Qt::Key_Escape);
        // Looks at both the window and the operation: a refused close must neither hide the one
        // nor end the other.
        stillOpen = window.isVisible() && window.controller().busy();
        return true;
    }});
    QVERIFY(stillOpen);
    const QString refusal = QStringLiteral(
        "Please cancel your current operation before attempting to close");
    // Places 0 and 1 belong to the two attempts; the texts from the helper's Stop come after them.
    QCOMPARE(answers.texts().at(0), refusal);
    QCOMPARE(answers.texts().at(1), refusal);
    QVERIFY(window.isVisible());
}

void MainDialogTest::closeWhenIdleStoresThePlacement() {
    // The window is nearly as wide as the test screen: no snapping to its edges.
    writeOption(options::snapToDesktopEdges, 0);
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.move(40, 60);
    QTRY_COMPARE(window.frameGeometry().topLeft(), QPoint(40, 60));
    // Taken before the close, so the stored values are compared with what was on screen and not
    // with the geometry of a hidden window. It is the frame that counts, title bar and borders
    // included.
    const QRect frame = window.frameGeometry();
    QTest::mouseClick(button(window, "closeButton"), Qt::LeftButton);
    QTRY_VERIFY(!window.isVisible());
    // The options hold unsigned 32-bit values, hence the casts.
    QCOMPARE(readOption(options::windowX), static_cast<std::uint32_t>(frame.x()));
    QCOMPARE(readOption(options::windowY), static_cast<std::uint32_t>(frame.y()));
    QCOMPARE(readOption(options::windowW), static_cast<std::uint32_t>(frame.width()));

    // The next window opens where this one was closed.
    MainDialog next;
    QCOMPARE(next.frameGeometry().topLeft(), frame.topLeft());
}

// The stored width is the outer one, frame included: each start opens as
// wide as the last one closed, and the next Close stores the same value.
void MainDialogTest::storedWidthRoundTripsOverStarts() {
    writeOption(options::windowX, 40);
    writeOption(options::windowY, 60);
    const int stored = 700;
    writeOption(options::windowW, stored);
    for (int start = 0; start < 3; ++start) {
        // Created inside the loop, so the window of one start is destroyed before the next one
        // reads the options.
        MainDialog window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window system does draw a frame here.
        QVERIFY(window.frameGeometry().width() > window.width());
        QTRY_COMPARE(window.frameGeometry().width(), stored);
        QTest::mouseClick(button(window, "closeButton"), Qt::LeftButton);
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(readOption(options::windowW), static_cast<std::uint32_t>(stored));
    }
}

// Every field of the status line shows, "Need:" and its value included, when
// each count has three digits: the text is measured against the room the
// field gives it at the width the window opens with.
void MainDialogTest::statusLineShowsWholeAtTheDefaultWidth() {
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* summary = child<QLineEdit>(window, "summaryEdit");
    StatusCounts counts;
    // Seven of these counts appear in the line with three digits each, and the total of 999 passed
    // below has three as well, which makes the text about as long as it gets for a set of this
    // size.
    counts.valid = 123;
    counts.corrupt = 456;
    counts.misnamed = 789;
    counts.missing = 888;
    counts.unknown = 999;
    counts.error = 777;
    counts.need = 666;
    counts.recoverable = 555;
    const QString line = QString::fromStdString(summaryText(counts, 999, 1));
    // Makes sure the last field is part of the text that gets measured; a shorter line would fit
    // without proving anything.
    QVERIFY(line.endsWith(QStringLiteral("Need: 666")));

    // Built by hand because QLineEdit's own initStyleOption() is protected. Frame width and sunken
    // state have to match what the field uses, since the style works out the text area from them.
    QStyleOptionFrame option;
    option.initFrom(summary);
    option.rect = summary->contentsRect();
    option.lineWidth =
        summary->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, summary);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = summary->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, summary)
                               .marginsRemoved(summary->textMargins());
    // A line edit keeps 2 pixels clear on either side of its text.
    const int room = contents.width() - 2 * 2;
    const int needed = summary->fontMetrics().horizontalAdvance(line);
    // The message gives all three widths, because a failure here depends on the font and style of
    // the machine and is hard to judge from a bare false.
    QVERIFY2(needed <= room, qPrintable(QStringLiteral("text %1 px, field %2 px, window %3 px")
                                            .arg(needed)
                                            .arg(room)
                                            .arg(window.width())));
}

void MainDialogTest::hoverTextsDescribeTheFile() {
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const std::filesystem::path par = writeSmallSet(2);
    // Removed before loading, and this test leaves the check on load as it is, so the hover texts
    // can already show checked states.
    std::filesystem::remove(setDirectory() / "alpha.bin");
    window.controller().dropFiles({par.string()});
    QWidget* dataMap = child<QWidget>(window, "dataMap");
    QWidget* parityMap = child<QWidget>(window, "parityMap");
    QLineEdit* dataHover = child<QLineEdit>(window, "dataHoverEdit");
    QLineEdit* parityHover = child<QLineEdit>(window, "parityHoverEdit");

    QTest::mouseMove(dataMap, mapletCentre(dataMap, 0, 3));
    QTRY_COMPARE(dataHover->text(), QStringLiteral("alpha.bin -- [1000 bytes] -- (Missing)"));
    QTest::mouseMove(dataMap, mapletCentre(dataMap, 2, 3));
    // Sizes switch from bytes to KB between the two files: 1000 is shown as it is, while 3000 /
    // 1024 = 2.93 gives "2.93KB".
    QTRY_COMPARE(dataHover->text(),
                 QStringLiteral("notes.txt -- [2.93KB] -- (Valid) -- not recoverable"));
    // Maplet 0 is set.par, so volume 2 is at index 2 of 3.
    QTest::mouseMove(parityMap, mapletCentre(parityMap, 2, 3));
    QTRY_COMPARE(parityHover->text(), QStringLiteral("set.p02 -- (Valid) -- volume #2"));
    // Off the maps the texts stay.
    QTest::mouseMove(&window, QPoint(5, 5));
    // Gives the window time to react to the move; a comparison made at once would pass even if the
    // text were cleared a moment later.
    QTest::qWait(20);
    QCOMPARE(parityHover->text(), QStringLiteral("set.p02 -- (Valid) -- volume #2"));

    // One recoverable file is missing and two volumes are there to replace it, so "Need" stays 0.
    // notes.txt counts in the total and is the "1 NR".
    QCOMPARE(child<QLineEdit>(window, "summaryEdit")->text(),
             QStringLiteral("Total: 3 (1 NR)    Valid: 2    Corrupt: 0    Misnamed: 0    "
                            "Missing: 1    ???: 0    Err: 0    Need: 0"));
}

// The Create dialog on PAR 2.0, the first time it opens: a folder added
// with a subfolder, a block size and two uniform recovery files. The set is
// written, loaded into the window with blocks on the maps, and Debian's
// par2 verifies it.
void MainDialogTest::par2SetMadeInTheCreateDialogLoadsAndVerifies() {
    const std::filesystem::path movie = setDirectory() / "movie";
    std::filesystem::create_directories(movie / "sub");
    writeFileBytes(movie / "a.rar", patternBytes(300000, 1));
    writeFileBytes(movie / "sub" / "b.rar", patternBytes(120000, 2));
    writeFileBytes(movie / "readme.nfo", patternBytes(500, 3));
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QString ratioText;
    QString format;
    Script script({[&] {
        auto* dialog = qobject_cast<CreateParityDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return false;
        // The second argument is never read; its type alone tells the compiler which Widget to
        // look for, and this is why typed null pointers are passed.
        const auto in = [dialog]<typename Widget>(const char* name, Widget*) {
            return dialog->findChild<Widget*>(QString::fromLatin1(name));
        };
        // Read before anything is changed, so it shows the format the dialog offers by itself.
        format = in("formatCombo", static_cast<QComboBox*>(nullptr))->currentText();
        dialog->addFolder(movie.string());
        in("ratioSlider", static_cast<QSlider*>(nullptr))->setValue(20);
        in("blockSizeCombo", static_cast<QComboBox*>(nullptr))->setCurrentText(QStringLiteral("16KB"));
        in("recoveryFileCountSpin", static_cast<QSpinBox*>(nullptr))->setValue(2);
        in("recoveryFileSizesCombo", static_cast<QComboBox*>(nullptr))->setCurrentText(QStringLiteral("Uniform"));
        // Read after the block size is set, because the text depends on it, and before Create is
        // clicked, because the dialog may be gone afterwards.
        ratioText = in("ratioText", static_cast<QLabel*>(nullptr))->text();
        in("createButton", static_cast<QPushButton*>(nullptr))->click();
        return true;
    }});
    QTest::mouseClick(button(window, "createButton"), Qt::LeftButton);
    QVERIFY(script.finished());
    QCOMPARE(format, QStringLiteral("PAR 2.0"));
    // 19 + 8 + 1 blocks of 16 KiB protected; 20 % of them rounded.
    QCOMPARE(ratioText, QStringLiteral("Redundancy set to 20% - 6 recovery blocks of 16.00KB (96.00KB)"));
    QCOMPARE(readOption(options::newSetFormat), 2u);

    QTRY_VERIFY(!window.controller().busy());
    QVERIFY(window.controller().needCountsBlocks());
    QStringList names;
    for (const MemberRecord& member : window.controller().memberRecords()) {
        names << QString::fromStdString(member.name);
        QCOMPARE(member.status, FileStatus::Valid);
    }
    names.sort();
    // The file from the subfolder keeps its path relative to the folder added, with a forward
    // slash.
    QCOMPARE(names, (QStringList{"a.rar", "readme.nfo", "sub/b.rar"}));
    // The index file and the two recovery files asked for.
    QCOMPARE(window.controller().recoveryFileRecords().size(), std::size_t{3});
    QVERIFY(child<QLineEdit>(window, "parFileEdit")->text().startsWith(QStringLiteral("movie.par2 (created by Vorlan version ")));
    QVERIFY(child<QLineEdit>(window, "summaryEdit")->text().endsWith(QStringLiteral("Need: 0 blocks")));

    QWidget* parityMap = child<QWidget>(window, "parityMap");
    QTest::mouseMove(parityMap, mapletCentre(parityMap, 1, 3));
    // Uniform sizes split the 6 recovery blocks evenly, 3 to each of the two files. Maplet 1 is
    // the first of them, after the index file.
    QTRY_VERIFY(child<QLineEdit>(window, "parityHoverEdit")->text().endsWith(QStringLiteral("-- 3 recovery blocks")));

    // Placed last, so that the checks of the window have already been made on a machine without
    // par2.
    if (::access("/usr/bin/par2", X_OK) != 0) QSKIP("par2 is not installed");
    // Runs from inside the folder because the set names its files relative to it. The output is
    // thrown away; only the exit status of 0 counts.
    const std::string verify = "cd '" + movie.string() + "' && /usr/bin/par2 v -q movie.par2 >/dev/null 2>&1";
    QCOMPARE(std::system(verify.c_str()), 0);
}

void MainDialogTest::windowHitTestsUseClientCoordinates() {
    MainDialog window;
    window.controller().dropFiles({writeSmallSet(1).string()});
    // geometry() is given in the parent's coordinates and not in the map's own, which is the
    // system the hit tests expect.
    const QRect data = child<QWidget>(window, "dataMap")->geometry();
    const QRect parity = child<QWidget>(window, "parityMap")->geometry();
    // Turns a miss into -1, so that hits and misses can both be compared as plain int.
    const auto index = [](std::optional<std::size_t> hit) {
        return hit ? static_cast<int>(*hit) : -1;
    };
    QCOMPARE(index(window.hitTestDataMap(data.topLeft())), 0);
    // QRect::right() and bottom() are the last pixels inside the rectangle. This corner must still
    // hit maplet 2 of the 3, and one pixel further right must miss.
    QCOMPARE(index(window.hitTestDataMap(QPoint(data.right(), data.bottom()))), 2);
    QCOMPARE(index(window.hitTestDataMap(QPoint(data.right() + 1, data.center().y()))), -1);
    QCOMPARE(index(window.hitTestDataMap(QPoint(data.center().x(), data.top() - 1))), -1);
    // A point on the data map has to miss the parity map: each test answers for its own map only.
    QCOMPARE(index(window.hitTestParityMap(data.center())), -1);
    // The index file and one volume make two maplets, so the right edge belongs to index 1.
    QCOMPARE(index(window.hitTestParityMap(QPoint(parity.right(), parity.top()))), 1);
}

void MainDialogTest::helpKeyAndButtonsAskForTheirWindows() {
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy help(&window, &MainDialog::helpRequested);
    QSignalSpy about(&window, &MainDialog::aboutRequested);
    QTest::keyClick(&window, Qt::Key_F1);
    QTest::mouseClick(button(window, "helpButton"), Qt::LeftButton);
    QTest::mouseClick(button(window, "aboutButton"), Qt::LeftButton);
    // F1 and the Help button must raise the same signal, hence two for help against one for about.
    QCOMPARE(help.size(), 2);
    QCOMPARE(about.size(), 1);
}

void MainDialogTest::menuStatesWhileIdle() {
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const std::filesystem::path par = writeSmallSet(2);
    std::filesystem::remove(setDirectory() / "alpha.bin");
    // With alpha.bin gone and beta.bin changed, two recoverable files are damaged. The two volumes
    // just suffice, and that is why both menus below offer Repair.
    flipByte(setDirectory() / "beta.bin", 0);
    window.controller().dropFiles({par.string()});
    QWidget* dataMap = child<QWidget>(window, "dataMap");
    QWidget* parityMap = child<QWidget>(window, "parityMap");

    const auto menuAt = [&](QWidget* map, int index, int count) {
        // Made without a choice, so the menu is recorded and then closed with Escape, and no
        // action runs. If no menu opened, "no menu" stands in the failure message in place of a
        // shape.
        MenuPicker picker;
        QTest::mouseClick(map, Qt::RightButton, {}, mapletCentre(map, index, count));
        return picker.shape().value_or(MenuShape{"no menu"});
    };
    // Missing and recoverable, with enough volumes: repairable, not deletable.
    QCOMPARE(menuAt(dataMap, 0, 3),
             (MenuShape{"!alpha.bin", "-", "Check this file", "Repair this file",
                        "Copy filename to clipboard", "Open containing folder", "-", "!Delete this file", "-", "Cancel"}));
    QCOMPARE(menuAt(dataMap, 1, 3),
             (MenuShape{"!beta.bin", "-", "Check this file", "Repair this file",
                        "Copy filename to clipboard", "Open containing folder", "-", "Delete this file", "-", "Cancel"}));
    // Valid and not recoverable: nothing to repair.
    QCOMPARE(menuAt(dataMap, 2, 3),
             (MenuShape{"!notes.txt", "-", "Check this file", "!Repair this file",
                        "Copy filename to clipboard", "Open containing folder", "-", "Delete this file", "-", "Cancel"}));
    QCOMPARE(menuAt(parityMap, 0, 3),
             (MenuShape{"!set.par", "-", "Check this file", "Copy filename to clipboard", "Open containing folder", "-",
                        "Delete this file", "-", "Cancel"}));

    // Each item but the file's name has its own Alt key.
    {
        MenuPicker picker;
        QTest::mouseClick(dataMap, Qt::RightButton, {}, mapletCentre(dataMap, 1, 3));
        // Seven entries for the seven items that are not separators. The file name comes first
        // with an empty string, and no letter is used twice, since a shared one would not trigger
        // its item directly.
        QCOMPARE(picker.altKeys(), (QStringList{"", "Alt+C", "Alt+R", "Alt+O", "Alt+P", "Alt+D", "Alt+A"}));
    }

    // Between the maps no menu opens.
    MenuPicker none;
    // Three pixels above the data map lies on the window itself and on neither map.
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(dataMap->x() + 5, dataMap->y() - 3));
    // A picker polls every 5 ms, so 50 ms leaves it several chances to see a menu that opened
    // late.
    QTest::qWait(50);
    QVERIFY(!none.shape());
}

void MainDialogTest::menuWhileBusyOffersOnlyCopy() {
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadQuietly(window, writeBigSet()));
    QWidget* dataMap = child<QWidget>(window, "dataMap");
    // Emptied first, so that the text found at the end can only come from the menu item.
    QGuiApplication::clipboard()->clear();
    MessageBoxAnswerer answers;
    std::optional<MenuShape> shape;
    checkWhilePaused(window, answers, {[&]() -> bool {
        // The menu opens within a step of the script, while the check is held. The picker works
        // through its own timer, so it does not depend on the script to go on.
        MenuPicker picker(QStringLiteral("Copy filename to clipboard"));
        QTest::mouseClick(dataMap, Qt::RightButton, {}, mapletCentre(dataMap, 1, 2));
        shape = picker.shape();
        return true;
    }});
    // Check, Repair and Delete are disabled during an operation, while Copy, Open containing
    // folder and Cancel stay enabled.
    QCOMPARE(shape.value_or(MenuShape{}),
             (MenuShape{"!small.bin", "-", "!Check this file", "!Repair this file",
                        "Copy filename to clipboard", "Open containing folder", "-", "!Delete this file", "-", "Cancel"}));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("small.bin"));
}

void MainDialogTest::deleteFromTheMenuAsksAndMarksMissing() {
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const std::filesystem::path par = writeSmallSet(1);
    window.controller().dropFiles({par.string()});
    QWidget* parityMap = child<QWidget>(window, "parityMap");
    MessageBoxAnswerer answers;

    // Queued before the menu opens: the question comes up as soon as the item is picked, while the
    // click below is still being handled.
    answers.queue(QMessageBox::No);
    {
        MenuPicker picker(QStringLiteral("Delete this file"));
        QTest::mouseClick(parityMap, Qt::RightButton, {}, mapletCentre(parityMap, 0, 2));
    }
    QVERIFY(std::filesystem::exists(par));

    answers.queue(QMessageBox::Yes);
    {
        MenuPicker picker(QStringLiteral("Delete this file"));
        QTest::mouseClick(parityMap, Qt::RightButton, {}, mapletCentre(parityMap, 0, 2));
    }
    QVERIFY(!std::filesystem::exists(par));
    const QString question = QStringLiteral("Are you sure you wish to delete this file?\n\nset.par");
    QCOMPARE(answers.texts(), (std::vector<QString>{question, question}));
    // The deleted file keeps its place as the first parity file and only changes its status, so
    // the map still has two maplets and index 0 is still set.par.
    const ParityFile& index = paritySetOf(window.controller()).parityFiles.front();
    QCOMPARE(index.status, FileStatus::Missing);
    QCOMPARE(QString::fromStdString(index.statusText), QStringLiteral("Deleted"));
    const QImage image = parityMap->grab().toImage();
    // Reads a pixel from the middle of the maplet as it is drawn, which shows that the map was
    // repainted and not just that the record changed.
    QCOMPARE(QColor(image.pixel(mapletCentre(parityMap, 0, 2))).rgb(), qRgb(228, 228, 0));
}

// Create that fails (the output directory does not exist) tells why, then
// opens the dialog again with the files and names the person entered.
void MainDialogTest::aFailedCreateReopensWithItsFiles() {
    writeOption(options::newSetFormat, 1);
    const std::filesystem::path data = setDirectory() / "data.bin";
    writeFileBytes(data, patternBytes(3000, 1));
    const QString nowhere = QString::fromStdString((setDirectory() / "no" / "such").string());
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MessageBoxAnswerer answers;
    answers.queue(QMessageBox::Ok);
    // A QPointer becomes null when its dialog is destroyed. The second step uses this to tell the
    // reopened dialog from the first one.
    QPointer<CreateParityDialog> first;
    std::vector<std::string> entries;
    QString base;
    QString output;
    Script script({[&] {
                       auto* dialog = qobject_cast<CreateParityDialog*>(QApplication::activeModalWidget());
                       if (dialog == nullptr) return false;
                       first = dialog;
                       dialog->addFiles(setDirectory().string(), {"data.bin"});
                       dialog->findChild<QLineEdit*>(QStringLiteral("outputDirectoryEdit"))->setText(nowhere);
                       dialog->findChild<QPushButton*>(QStringLiteral("createButton"))->click();
                       return true;
                   },
                   [&] {
                       auto* dialog = qobject_cast<CreateParityDialog*>(QApplication::activeModalWidget());
                       // Waits until the first dialog is gone and another is open; without the
                       // isNull() test it could read back the entries of the dialog it has just
                       // filled in.
                       if (dialog == nullptr || !first.isNull()) return false;
                       entries = dialog->entries();
                       base = dialog->findChild<QLineEdit*>(QStringLiteral("baseNameEdit"))->text();
                       output = dialog->findChild<QLineEdit*>(QStringLiteral("outputDirectoryEdit"))->text();
                       // Ends the second round. The click on Create in the main window returns
                       // only after this dialog has closed as well.
                       dialog->reject();
                       return true;
                   }});
    QTest::mouseClick(button(window, "createButton"), Qt::LeftButton);
    QVERIFY(script.finished());
    QCOMPARE(answers.texts().size(), std::size_t{1});
    QCOMPARE(answers.unexpected(), 0);
    // An entry is a "[R]" mark, a tab and the full path, although the file was added as a
    // directory and a name.
    QCOMPARE(entries, std::vector<std::string>{"[R]\t" + data.string()});
    QCOMPARE(base, QStringLiteral("data"));
    // The directory entered comes back with a slash at its end, even though it does not exist.
    QCOMPARE(output, nowhere + "/");
    QVERIFY(!window.controller().busy());
}

// A check ends with what it found in words beside the list, the PAR 1
// shortfall in volumes; the status line never shows a line cut without
// saying so.
void MainDialogTest::checkEndsWithItsWordsBesideTheList() {
    // No volumes at all, only the index file, so the one missing file leaves a shortfall of 1 - 0
    // = 1 volume.
    const std::filesystem::path par = writeSmallSet(0);
    std::filesystem::remove(setDirectory() / "alpha.bin");
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadQuietly(window, par));
    MessageBoxAnswerer answers;
    QTest::mouseClick(button(window, "checkButton"), Qt::LeftButton);
    QTRY_VERIFY(!window.controller().busy());
    const auto* note = child<QLabel>(window, "confirmationLabel");
    QCOMPARE(note->text(),
             QStringLiteral("Check finished: 1 missing. Not repairable: 1 more recovery volume needed"));
    QCOMPARE(answers.unexpected(), 0);

    // The narrowest window is where the status line is most likely to need shortening.
    window.resize(window.minimumWidth(), window.height());
    QTRY_COMPARE(window.width(), window.minimumWidth());
    auto* summary = child<QLineEdit>(window, "summaryEdit");
    const QString whole = QString::fromStdString(
        summaryText(window.controller().countStatuses(), 3, 1, false, true));
    // Leaves out 2 pixels on either side of the text, as in
    // statusLineShowsWholeAtTheDefaultWidth().
    const int room = summary->contentsRect().width() - 4;
    const QString shown = summary->text();
    // Whether the line fits depends on the font, so both outcomes are accepted: the whole text, or
    // one that ends in an ellipsis (U+2026). A shortened line must have the whole one as its
    // tooltip.
    QVERIFY2(shown == whole || shown.endsWith(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(summary->fontMetrics().horizontalAdvance(shown) <= room, qPrintable(shown));
    if (shown != whole) QCOMPARE(summary->toolTip(), whole);
}

// Data files dropped on the window open Create with them; cancelled, the
// loaded set is still there, named in "PAR file:".
void MainDialogTest::droppedDataFilesOpenCreateAndKeepTheSet() {
    const std::filesystem::path par = writeSmallSet(1);
    const std::filesystem::path data = setDirectory() / "new.bin";
    writeFileBytes(data, patternBytes(2000, 9));
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadQuietly(window, par));
    // Kept as it was before the drop, to be compared after the dialog is cancelled.
    const QString shown = child<QLineEdit>(window, "parFileEdit")->text();
    MessageBoxAnswerer answers;
    std::vector<std::string> entries;
    Script script({[&] {
        auto* dialog = qobject_cast<CreateParityDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return false;
        entries = dialog->entries();
        dialog->reject();
        return true;
    }});
    dropFile(window, data);
    // The dialog may open only after the drop event has been handled, so the script is waited for
    // and not expected to be done at once.
    QTRY_VERIFY(script.finished());
    QCOMPARE(entries, std::vector<std::string>{"[R]\t" + data.string()});
    QCOMPARE(child<QLineEdit>(window, "parFileEdit")->text(), shown);
    // Still the three files of the set: new.bin was offered to Create and did not join them.
    QCOMPARE(window.controller().memberRecords().size(), std::size_t{3});
    QCOMPARE(answers.unexpected(), 0);
}

// The title names the loaded set, and while an operation runs how far it
// has come; at its end the percentage goes.
void MainDialogTest::titleNamesTheSetAndTheProgress() {
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Vorlan"));
    QVERIFY(loadQuietly(window, writeSmallSet(1)));
    QCOMPARE(window.windowTitle(), QStringLiteral("set - Vorlan"));
    // The layout and the position are set directly, without an operation, so the percentage in the
    // title is known exactly and does not depend on timing.
    window.setBusyLayout(true);
    window.setProgressPosition(42);
    QCOMPARE(window.windowTitle(), QStringLiteral("42% - set - Vorlan"));
    window.setBusyLayout(false);
    QCOMPARE(window.windowTitle(), QStringLiteral("set - Vorlan"));
}

// Supplies main() with a QApplication and runs the class. The include after it is needed because a
// Q_OBJECT class defined in a .cpp file has its moc code compiled along with that file.
QTEST_MAIN(MainDialogTest)
#include "main_dialog_test.moc"
