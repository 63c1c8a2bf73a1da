// SPDX-License-Identifier: MIT
// `vorlan --help` and `--version` answer on the terminal and never open a
// window: the real program is run without any display to connect to, where
// creating the application object would abort.

#include <QProcess>
#include <QtTest>

#include "app/product.h"
#include "ui/window_options.h"

using namespace vorlan;

class WindowOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void aFileArgumentStartsTheWindow();
};

void WindowOptionsTest::answersWithoutADisplay_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("firstLine");
    const QString version = QStringLiteral("vorlan (Vorlan v%1)").arg(QLatin1String(kVersionText));
    QTest::newRow("version") << "--version" << version;
    QTest::newRow("help") << "--help" << "Usage: vorlan [FILE]";
    QTest::newRow("short help") << "-h" << "Usage: vorlan [FILE]";
}

void WindowOptionsTest::answersWithoutADisplay() {
    QFETCH(QString, option);
    QFETCH(QString, firstLine);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VORLAN_WINDOW_PROGRAM), {option});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    QCOMPARE(out.section(QLatin1Char('\n'), 0, 0), firstLine);
    QVERIFY(out.endsWith(QLatin1Char('\n')));
    QCOMPARE(program.readAllStandardError(), QByteArray());
}

void WindowOptionsTest::aFileArgumentStartsTheWindow() {
    const char* withFile[] = {"vorlan", "set.par", nullptr};
    QVERIFY(!windowInformationText(2, withFile));
    const char* bare[] = {"vorlan", nullptr};
    QVERIFY(!windowInformationText(1, bare));
    // Only the first argument is an option: a file named after one is loaded.
    const char* later[] = {"vorlan", "set.par", "--version", nullptr};
    QVERIFY(!windowInformationText(3, later));
}

QTEST_GUILESS_MAIN(WindowOptionsTest)
#include "window_options_test.moc"
