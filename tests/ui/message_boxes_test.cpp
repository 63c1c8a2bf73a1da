// SPDX-License-Identifier: MIT
// The message boxes show their texts with the texts' own line breaks: no
// line of a text is wrapped again unless it is wider than the screen.

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <string>

#include "ui/message_boxes.h"
#include "ui_test_support.h"

using namespace vorlan;

namespace {

// What a shown box looked like.
struct Shown {
    QStringList lines;
    int labelRoom = 0;        // pixels the text's label gives each line
    QList<int> lineWidths;    // pixels each line needs
    bool wrapped = false;
    int boxWidth = 0;
    int screenWidth = 0;
};

// Runs `open` (which shows one modal box) and records that box once it is
// on screen, then closes it with its first button.
Shown inspectBox(const std::function<void()>& open) {
    // Keeps its defaults when no box is seen: no lines, zero widths, not wrapped. The timer's
    // lambda writes into it by reference, which holds because open() runs its modal loop to the
    // end before this function returns.
    Shown shown;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A modal box can be active before it is on screen, when its layout may not be settled.
        // The tick then does nothing and the next one, 5 ms later, looks again.
        if (box == nullptr || !box->isVisible()) return;
        // Stopped before the measuring and the click, so one box is recorded once and no later
        // tick can click again.
        poll.stop();
        // This is the object name Qt itself gives the text label of a QMessageBox. If it isn't
        // found, the lines stay empty and the box is still closed, so the test fails on its
        // comparison instead of hanging.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label != nullptr) {
            shown.lines = label->text().split(QLatin1Char('\n'));
            shown.labelRoom = label->contentsRect().width();
            for (const QString& line : shown.lines) {
                // The width of the whole line on one row in the label's own font, whether or not
                // the label wraps it. It can therefore be larger than labelRoom.
                shown.lineWidths << label->fontMetrics().horizontalAdvance(line);
            }
            shown.wrapped = label->wordWrap();
        }
        shown.boxWidth = box->frameGeometry().width();
        shown.screenWidth = box->screen()->availableGeometry().width();
        // The click ends the modal loop, which lets open() return. Which button comes first
        // doesn't matter, as the callers discard the answer.
        box->buttons().value(0)->click();
    });
    // Must run before open(), which blocks until the box is closed. The ticks are delivered by the
    // box's own event loop.
    poll.start();
    open();
    return shown;
}

} // namespace

// Each test hands inspectBox a callable that opens one box, then checks the recorded measurements
// after the box has gone.
class MessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testing::muteOffscreenPlatformNotices(); }
    void textsKeepTheirLines_data();
    void textsKeepTheirLines();
    void aLineWiderThanTheScreenIsWrapped();
};

void MessageBoxesTest::textsKeepTheirLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("question");
    QTest::newRow("loaded after creation")
        << QStringLiteral(
               "In the preferences, you've requested that parity archives should be loaded\n"
               "after creation.\n"
               "\n"
               "However, not all of the data files are in the same directory as your new\n"
               "parity archive. Because of this, your archive may appear incomplete.\n"
               "\n"
               "The archive should be properly tested (by moving all data and parity files\n"
               "into the same directory) before it is considered trustworthy.")
        << false;
    QTest::newRow("association offer")
        << QStringLiteral(
               "Your preferences have been set to associate PAR files with Vorlan,\n"
               "yet this is currently not the case.\n"
               "\n"
               "Would you like to associate PAR files with Vorlan now?\n")
        << true;
    QTest::newRow("one short line") << QStringLiteral("Operation cancelled") << false;
}

void MessageBoxesTest::textsKeepTheirLines() {
    QFETCH(QString, text);
    QFETCH(bool, question);
    const Shown shown = inspectBox([&] {
        if (question) {
            askYesNoBox(nullptr, text.toStdString(), MessageIcon::Question);
        } else {
            showMessageBox(nullptr, text.toStdString(), MessageIcon::Warning);
        }
    });
    // Blank lines count too. The association offer ends in a line break, so both sides must have
    // five entries, the last one empty; a box that trimmed its text would fail here.
    QCOMPARE(shown.lines, text.split(QLatin1Char('\n')));
    for (int i = 0; i < shown.lines.size(); ++i) {
        // Room is checked line by line because a label that is too narrow would cut a line off
        // without wordWrap being set.
        QVERIFY2(shown.lineWidths[i] <= shown.labelRoom,
                 qPrintable(QStringLiteral("line %1 needs %2 px, the label gives %3")
                                .arg(i)
                                .arg(shown.lineWidths[i])
                                .arg(shown.labelRoom)));
    }
    QVERIFY(!shown.wrapped);
    QVERIFY(shown.boxWidth <= shown.screenWidth);
}

void MessageBoxesTest::aLineWiderThanTheScreenIsWrapped() {
    // 400 words of five characters, 1999 after trimming, with no line break but with spaces where
    // the label can wrap.
    const QString longLine = QStringLiteral("word ").repeated(400).trimmed();
    const QString text = QStringLiteral("Short first line\n") + longLine;
    const Shown shown =
        inspectBox([&] { showMessageBox(nullptr, text.toStdString(), MessageIcon::Error); });
    QVERIFY(shown.wrapped);
    // Confirms the premise: the second line really is too wide for this screen, so wrapping was
    // needed. value(1) gives 0 if that line is absent, which fails the check rather than reading
    // out of range.
    QVERIFY(shown.lineWidths.value(1) > shown.screenWidth);
    QVERIFY(shown.boxWidth <= shown.screenWidth);
}

QTEST_MAIN(MessageBoxesTest)
#include "message_boxes_test.moc"
