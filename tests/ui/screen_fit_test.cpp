// SPDX-License-Identifier: MIT
// The windows as a person sees them with QT_SCALE_FACTOR=2: a 1280-pixel
// screen is 640 pixels wide to the windows. The main window fits that
// screen's width, and Help opens beside the main window on its screen.
// The program starts its own offscreen platform with two screens (the
// narrow one, and a wide one beside it) before the application exists.

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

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
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QVERIFY(screenNamed(QStringLiteral("narrow")) != nullptr);
    QCOMPARE(screenNamed(QStringLiteral("narrow"))->availableGeometry().width(), 640);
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
    // A screen of 1280 and one of 3840 pixels beside it, both scaled by 2.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() /
        ("vorlan_screen_fit_" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(config);
        out << R"({"screens": [)"
            << R"({"name": "narrow", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
            << R"( "logicalDpi": 96, "logicalBaseDpi": 96},)"
            << R"({"name": "wide", "x": 1280, "y": 0, "width": 3840, "height": 2160,)"
            << R"( "logicalDpi": 96, "logicalBaseDpi": 96}]})";
    }
    const std::string platform = "offscreen:configfile=" + config.string();
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    ::setenv("QT_SCALE_FACTOR", "2", 1);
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
