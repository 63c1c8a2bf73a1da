// SPDX-License-Identifier: MIT
// The windows on small screens: with a scale factor of 2 a 1280-pixel
// screen is 640 pixels wide to the windows, 1920 x 1080 is 960 x 540; a
// netbook's 1024 x 600 at scale 1. The main window fits each screen, also
// while an operation shows its progress band and when its stored position
// was made on a larger screen, and Help opens beside the main window on its
// screen. The program starts its own offscreen platform with these screens
// before the application exists.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/par_fixture.h"
#include "ui/about_box.h"
#include "ui/help_dialog.h"
#include "ui/info_windows.h"
#include "ui/main_dialog.h"
#include "ui_test_support.h"

using namespace vorlan;
using namespace vorlan::testing;

class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { settings_.emplace(); }
    void cleanup() { settings_.reset(); }
    void mainWindowFitsTheScreenWidth();
    void windowStaysOnTheScreenDuringAnOperation_data();
    void windowStaysOnTheScreenDuringAnOperation();
    void storedPositionIsFittedToTheScreen();
    void helpOpensBesideTheMainWindow();

private:
    QScreen* screenNamed(const QString& name) {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == name) return screen;
        }
        return nullptr;
    }

    std::optional<PrivateSettings> settings_;
};

void ScreenFitTest::initTestCase() {
    muteOffscreenPlatformNotices();
    QCOMPARE(QGuiApplication::screens().size(), 4);
    for (const char* name : {"narrow", "wide", "netbook", "fullhd"}) {
        QVERIFY2(screenNamed(QString::fromLatin1(name)) != nullptr, name);
    }
    QCOMPARE(screenNamed(QStringLiteral("narrow"))->availableGeometry().width(), 640);
    QCOMPARE(screenNamed(QStringLiteral("netbook"))->availableGeometry().size(), QSize(1024, 600));
    QCOMPARE(screenNamed(QStringLiteral("fullhd"))->availableGeometry().size(), QSize(960, 540));
}

void ScreenFitTest::mainWindowFitsTheScreenWidth() {
    writeOption(options::associatePAR, 0);
    const QRect area = screenNamed(QStringLiteral("narrow"))->availableGeometry();
    MainDialog window;
    window.move(area.topLeft());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.screen()->name(), QStringLiteral("narrow"));
    // Wider than the screen it would be at this font; it is held to it.
    QTRY_VERIFY(window.frameGeometry().width() <= area.width());
    QVERIFY(window.minimumWidth() + (window.frameGeometry().width() - window.width()) <=
            area.width());
    // A stored width wider than the screen it opens on is held to it as well.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("closeButton")),
                      Qt::LeftButton);
    QTRY_VERIFY(!window.isVisible());
    writeOption(options::windowW, 2000);
    MainDialog wide;
    wide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wide));
    QTRY_VERIFY(wide.frameGeometry().width() <= wide.screen()->availableGeometry().width());
}

void ScreenFitTest::windowStaysOnTheScreenDuringAnOperation_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("atBottom");  // the idle window's bottom on the screen's
    QTest::addColumn<bool>("leastList");  // the list as short as it goes: no room there
    for (const char* screen : {"netbook", "fullhd"}) {
        QTest::addRow("%s, at the top", screen) << QString::fromLatin1(screen) << false << false;
        QTest::addRow("%s, at the bottom", screen) << QString::fromLatin1(screen) << true << false;
        QTest::addRow("%s, at the bottom, least list", screen)
            << QString::fromLatin1(screen) << true << true;
    }
}

// A check, paused and then stopped: while it runs the whole window, its
// progress bar and Stop are on the screen; afterwards the window is back
// where and as it was.
void ScreenFitTest::windowStaysOnTheScreenDuringAnOperation() {
    QFETCH(QString, screen);
    QFETCH(bool, atBottom);
    QFETCH(bool, leastList);
    writeOption(options::associatePAR, 0);
    writeOption(options::checkOnLoad, 0);
    QTemporaryDir files;
    const std::vector<FixtureFile> set = {{"big.bin", patternBytes(32u << 20, 4)},
                                          {"small.bin", patternBytes(5000, 5)}};
    const std::filesystem::path par =
        writeParSet(files.path().toStdString(), "big", set, 1).parFiles.front();

    const QRect area = screenNamed(screen)->availableGeometry();
    MainDialog window;
    window.move(area.topLeft());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.screen()->name(), screen);
    QTRY_VERIFY(area.contains(window.frameGeometry()));
    if (leastList) {
        window.resize(window.width(), window.minimumHeight());
        QTRY_COMPARE(window.height(), window.minimumHeight());
    }
    if (atBottom) {
        window.move(area.left(), area.bottom() + 1 - window.frameGeometry().height());
        QTRY_COMPARE(window.frameGeometry().bottom(), area.bottom());
    }
    window.controller().dropFiles({par.string()});
    const QRect idle = window.frameGeometry();

    auto* pause = window.findChild<QPushButton*>(QStringLiteral("pauseButton"));
    auto* stop = window.findChild<QPushButton*>(QStringLiteral("stopButton"));
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    auto* check = window.findChild<QPushButton*>(QStringLiteral("checkButton"));
    QVERIFY(pause && stop && bar && check);
    const auto onScreen = [](QWidget* widget) {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    };
    auto* list = window.findChild<QWidget*>(QStringLiteral("fileList"));
    QVERIFY(list != nullptr);
    const int listIdle = list->height();
    int listBusy = 0;
    QRect busyFrame;
    QRect stopPlace;
    QRect barPlace;
    MessageBoxAnswerer answers;
    Script script({[&] {
                       if (!window.controller().busy() || !pause->isEnabled()) return false;
                       pause->click();
                       return true;
                   },
                   [&] {
                       busyFrame = window.frameGeometry();
                       listBusy = list->height();
                       stopPlace = onScreen(stop);
                       barPlace = onScreen(bar);
                       answers.queue(QMessageBox::Yes);
                       answers.queue(QMessageBox::Ok);
                       stop->click();
                       return true;
                   }});
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(script.finished());
    QVERIFY2(area.contains(busyFrame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                      .arg(busyFrame.x()).arg(busyFrame.y())
                                                      .arg(busyFrame.width()).arg(busyFrame.height())));
    QVERIFY(area.contains(stopPlace));
    QVERIFY(area.contains(barPlace));
    QVERIFY(busyFrame.contains(stopPlace));
    // With rows to spare the list gives the band its room; without, the
    // window grows upward.
    if (atBottom && !leastList) QVERIFY(listBusy < listIdle);
    if (leastList) QVERIFY(busyFrame.top() < idle.top());
    QTRY_COMPARE(window.frameGeometry(), idle);
}

// A position stored on a larger screen: the window opens whole on this one.
void ScreenFitTest::storedPositionIsFittedToTheScreen() {
    writeOption(options::associatePAR, 0);
    const QRect area = screenNamed(QStringLiteral("netbook"))->availableGeometry();
    writeOption(options::windowX, static_cast<std::uint32_t>(area.left() + 700));
    writeOption(options::windowY, static_cast<std::uint32_t>(area.top() + 400));
    writeOption(options::windowW, 900);
    MainDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.screen()->name(), QStringLiteral("netbook"));
    QTRY_VERIFY(area.contains(window.frameGeometry()));
    QCOMPARE(window.frameGeometry().width(), 900);
}

void ScreenFitTest::helpOpensBesideTheMainWindow() {
    writeOption(options::associatePAR, 0);
    QScreen* wide = screenNamed(QStringLiteral("wide"));
    QVERIFY(wide != nullptr);
    const QRect area = wide->availableGeometry();
    MainDialog window;
    window.move(area.topLeft() + QPoint(100, 100));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.screen(), wide);

    auto* windows = window.findChild<InfoWindows*>();
    QVERIFY(windows != nullptr);
    emit window.helpRequested();
    HelpDialog* help = windows->helpDialog();
    QVERIFY(help != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QCOMPARE(help->screen(), wide);
    QVERIFY(area.contains(help->frameGeometry()));
    QVERIFY2(!help->frameGeometry().intersects(window.frameGeometry()),
             "Help covers the main window");
    // Its top is level with the main window's.
    QCOMPARE(help->frameGeometry().top(), window.frameGeometry().top());
    help->close();
}

int main(int argc, char* argv[]) {
    // Side by side: a screen of 1280 and one of 3840 pixels, both scaled by
    // 2; a netbook's 1024 x 600 at scale 1; 1920 x 1080 scaled by 2.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() /
        ("vorlan_screen_fit_" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(config);
        out << R"({"screens": [)"
            << R"({"name": "narrow", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
            << R"( "logicalDpi": 96, "logicalBaseDpi": 96},)"
            << R"({"name": "wide", "x": 1280, "y": 0, "width": 3840, "height": 2160,)"
            << R"( "logicalDpi": 96, "logicalBaseDpi": 96},)"
            << R"({"name": "netbook", "x": 5120, "y": 0, "width": 1024, "height": 600,)"
            << R"( "logicalDpi": 96, "logicalBaseDpi": 96},)"
            << R"({"name": "fullhd", "x": 6144, "y": 0, "width": 1920, "height": 1080,)"
            << R"( "logicalDpi": 96, "logicalBaseDpi": 96}]})";
    }
    const std::string platform = "offscreen:configfile=" + config.string();
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    ::setenv("QT_SCREEN_SCALE_FACTORS", "narrow=2;wide=2;netbook=1;fullhd=2", 1);
    int result = 0;
    {
        QApplication application(argc, argv);
        ScreenFitTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    std::filesystem::remove(config);
    return result;
}

#include "screen_fit_test.moc"
