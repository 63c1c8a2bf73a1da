// SPDX-License-Identifier: MIT
// `vorlan --help` and `--version` answer on the terminal and never open a
// window: the real program is run without any display to connect to, where
// creating the application object would abort. The other arguments say what
// the window starts with: a file to load, --create, --check or --repair.

#include <QProcess>
#include <QtTest>

#include "app/product.h"
#include "ui/window_options.h"

using namespace vorlan;

// Checks the command line at two levels: windowInformationText and parseWindowArguments are called
// directly, and the built program is run as a child process for its output and exit code. Each
// child gets a changed copy of the environment, so the test's own stays as it was. Accepted
// arguments come back as a start command with its paths, refused ones as an error text. The two
// tests with a _data function run once per table row.
class WindowOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void aFileArgumentStartsTheWindow();
    void startArguments_data();
    void startArguments();
    void badArgumentsAreRefusedWithoutAWindow();
};

void WindowOptionsTest::answersWithoutADisplay_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("firstLine");
    // Built from kVersionText, so the expected line follows a version change.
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
    // Replaces any inherited platform. Under offscreen an application object could be created
    // without a display, and the test would no longer notice it.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VORLAN_WINDOW_PROGRAM), {option});
    // Also fails when the program cannot be started, and ends the wait after 30 seconds if it
    // hangs.
    QVERIFY(program.waitForFinished(30000));
    // Comes before the exit code, which means something only after a normal exit.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    // Only the text before the first newline is fixed; the rest of the help can change freely.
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

void WindowOptionsTest::startArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("command");  // -1: refused
    QTest::addColumn<QStringList>("paths");
    // The commands are held as int so that -1, which is no command, can mark a refused row in the
    // same column.
    const int load = static_cast<int>(StartCommand::Load);
    const int create = static_cast<int>(StartCommand::Create);
    const int check = static_cast<int>(StartCommand::Check);
    const int repair = static_cast<int>(StartCommand::Repair);
    QTest::newRow("nothing") << QStringList{} << load << QStringList{};
    QTest::newRow("a file") << QStringList{"set.par2"} << load << QStringList{"set.par2"};
    // Loading keeps the first path and drops the rest, whereas --check with two files is refused
    // below.
    QTest::newRow("a file, more ignored") << QStringList{"a.par", "b.par"} << load << QStringList{"a.par"};
    QTest::newRow("a dashed file") << QStringList{"--", "-x.par"} << load << QStringList{"-x.par"};
    QTest::newRow("create") << QStringList{"--create", "a", "b dir", "c"} << create
                            << QStringList{"a", "b dir", "c"};
    QTest::newRow("create alone") << QStringList{"--create"} << create << QStringList{};
    // The "--" itself is dropped and what follows is taken as a path even with a dash, so four
    // arguments leave the two paths a and -b. Without it, -z after --create is refused.
    QTest::newRow("create, dashed") << QStringList{"--create", "a", "--", "-b"} << create
                                    << QStringList{"a", "-b"};
    QTest::newRow("check") << QStringList{"--check", "s.par2"} << check << QStringList{"s.par2"};
    QTest::newRow("repair") << QStringList{"--repair", "s.p03"} << repair << QStringList{"s.p03"};
    QTest::newRow("check two") << QStringList{"--check", "a.par", "b.par"} << -1 << QStringList{};
    QTest::newRow("repair, file chosen later") << QStringList{"--repair"} << repair << QStringList{};
    QTest::newRow("unknown") << QStringList{"--frobnicate"} << -1 << QStringList{};
    QTest::newRow("unknown later") << QStringList{"--create", "-z"} << -1 << QStringList{};
}

void WindowOptionsTest::startArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(int, command);
    QFETCH(QStringList, paths);
    std::vector<std::string> storage{"vorlan"};
    for (const QString& argument : arguments) storage.push_back(argument.toStdString());
    std::vector<const char*> argv;
    // The pointers are taken only after storage is complete. A later push_back could move the
    // strings and leave earlier c_str() results dangling.
    for (const std::string& argument : storage) argv.push_back(argument.c_str());
    // The closing null is not counted in the size passed on: "--check s.par2" gives a count of 3
    // and an array of 4 pointers.
    argv.push_back(nullptr);
    const WindowArguments parsed = parseWindowArguments(static_cast<int>(storage.size()), argv.data());
    // A refused row checks only the start and end of the message, then returns, so its paths
    // column is never compared.
    if (command < 0) {
        QVERIFY(parsed.error.starts_with("vorlan: "));
        QVERIFY(parsed.error.ends_with("Try 'vorlan --help'.\n"));
        return;
    }
    QCOMPARE(QString::fromStdString(parsed.error), QString());
    QCOMPARE(static_cast<int>(parsed.start.command), command);
    QStringList got;
    for (const std::string& path : parsed.start.paths) got << QString::fromStdString(path);
    QCOMPARE(got, paths);
}

// The program says what is wrong and exits 2, with no window shown.
void WindowOptionsTest::badArgumentsAreRefusedWithoutAWindow() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With offscreen a window could open here, so arguments wrongly accepted would show up as a
    // program that keeps running until the wait fails, not as a display error.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VORLAN_WINDOW_PROGRAM), {"--check", "a.par", "b.par"});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
             QStringLiteral("vorlan: --check takes one PAR file\nTry 'vorlan --help'.\n"));
}

// Uses a QCoreApplication, which is enough for QProcess and lets the test itself run without a
// display.
QTEST_GUILESS_MAIN(WindowOptionsTest)
#include "window_options_test.moc"
