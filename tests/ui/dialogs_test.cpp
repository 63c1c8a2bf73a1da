// SPDX-License-Identifier: MIT
// The About and Help windows: toggled from the main window, their pages and
// images written to a private directory while open and gone after close,
// the Help window's layout, F1 from the About window and the modal dialogs,
// and a temporary directory that cannot be used.

#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include <sys/stat.h>

#include "app/product.h"
#include "ui/about_box.h"
#include "ui/create_parity_dialog.h"
#include "ui/help_dialog.h"
#include "ui/info_windows.h"
#include "ui/preferences_dialog.h"
#include "ui_test_support.h"

using namespace vorlan;

namespace {

bool onDisk(const std::filesystem::path& path) { return std::filesystem::exists(path); }

int modeOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return -1;
    return static_cast<int>(status.st_mode & 07777);
}

// The image the browser finds for a relative name, as it would when painting.
QImage imageFor(QTextBrowser* browser, const char* name) {
    const QVariant data =
        browser->loadResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(name)));
    return QImage::fromData(data.toByteArray());
}

// Runs events until deferred deletes are done.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aboutTogglesAndRemovesItsFiles();
    void helpTogglesAndClosingForgetsTheWindow();
    void helpLayoutKeepsTheMarginAndTheCorner();
    void f1InAboutTogglesHelp();
    void f1InModalDialogsShowsOneModalHelp();
    void unusableTemporaryDirectoryIsReported();

private:
    QTemporaryDir tmp_;
};

void DialogsTest::initTestCase() {
    testing::muteOffscreenPlatformNotices();
    ::setenv("TMPDIR", tmp_.path().toLocal8Bit().constData(), 1);
}

void DialogsTest::aboutTogglesAndRemovesItsFiles() {
    QWidget owner;
    InfoWindows windows(&owner);
    windows.toggleAbout();
    AboutBox* about = windows.aboutBox();
    QVERIFY(about != nullptr);
    QVERIFY(about->isVisible());
    QCOMPARE(about->windowTitle(), QStringLiteral("About Vorlan"));
    QVERIFY(about->failure().empty());

    const std::filesystem::path directory = about->pages().directory();
    QCOMPARE(directory.parent_path().string(), tmp_.path().toStdString());
    QCOMPARE(modeOf(directory), 0700);
    QVERIFY(onDisk(directory / "logo.png"));
    QVERIFY(onDisk(directory / "VorlanAboutBox.html"));
    QCOMPARE(modeOf(directory / "logo.png"), 0600);

    const QString page = about->browser()->toPlainText();
    QVERIFY(page.contains(QStringLiteral("Version ") + QLatin1String(vorlan::kVersionText)));
    QVERIFY(page.contains(QStringLiteral("Press F1 for help")));
    // Both formats, and the terminal program.
    QVERIFY(page.contains(QStringLiteral("A desktop tool for PAR 2.0 and PAR 1 parity sets")));
    QVERIFY(page.contains(QStringLiteral("vorlan-cli")));
    QCOMPARE(imageFor(about->browser(), "logo.png").size(), QSize(200, 200));

    windows.toggleAbout();
    QVERIFY(windows.aboutBox() == nullptr);
    QVERIFY(!onDisk(directory / "logo.png"));
    QVERIFY(!onDisk(directory / "VorlanAboutBox.html"));
    QVERIFY(!onDisk(directory));
    settle();

    // A third press opens a fresh window with fresh files.
    windows.toggleAbout();
    QVERIFY(windows.aboutBox() != nullptr);
    QVERIFY(onDisk(windows.aboutBox()->pages().directory() / "VorlanAboutBox.html"));
    windows.toggleAbout();
    settle();
    QVERIFY(QDir(tmp_.path()).isEmpty());
}

void DialogsTest::helpTogglesAndClosingForgetsTheWindow() {
    QWidget owner;
    InfoWindows windows(&owner);
    windows.toggleHelp();
    QPointer<HelpDialog> help = windows.helpDialog();
    QVERIFY(help != nullptr);
    QCOMPARE(help->windowTitle(), QStringLiteral("Help"));
    const std::filesystem::path directory = help->pages().directory();
    for (const char* name : {"logo.png", "help1.png", "VorlanHelp.html"}) {
        QVERIFY2(onDisk(directory / name), name);
    }
    QCOMPARE(imageFor(help->browser(), "help1.png").size(), QSize(550, 440));
    QCOMPARE(imageFor(help->browser(), "logo.png").size(), QSize(200, 200));
    // The table of contents has nineteen entries, and one more link leads
    // from the window's section to the list's.
    const QString html = help->browser()->toHtml();
    QCOMPARE(html.count(QStringLiteral("href=\"#")) - html.count(QStringLiteral("href=\"#contents\"")), 20);
    // One section tells of the terminal program: its commands and par2's.
    const QString text = help->browser()->toPlainText();
    for (const char* words : {"The terminal program vorlan-cli", "vorlan-cli r -p", "par2verify",
                              "fix-names PARFILE", "monitor PARFILE", "PAR 2.0 and PAR 1"}) {
        QVERIFY2(text.contains(QString::fromLatin1(words)), words);
    }
    // The annotated picture is read without scrolling sideways, also in a
    // window narrower than the picture.
    help->show();
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QCOMPARE(help->browser()->horizontalScrollBar()->maximum(), 0);
    // Following a link of the contents loads the page again: still fitted.
    help->browser()->setSource(help->browser()->source().resolved(QUrl(QStringLiteral("#window"))));
    QCOMPARE(help->browser()->horizontalScrollBar()->maximum(), 0);

    // Closed by its own Close button: the files go, the window is forgotten
    // at once, and the next toggle opens a new one.
    QTest::mouseClick(help->closeButton(), Qt::LeftButton);
    QVERIFY(!onDisk(directory));
    windows.toggleHelp();
    QVERIFY(windows.helpDialog() != nullptr);
    QVERIFY(windows.helpDialog() != help.data());
    QVERIFY(windows.helpDialog()->isVisible());
    settle();
    QVERIFY(help.isNull());

    // Escape closes it the same way.
    const std::filesystem::path second = windows.helpDialog()->pages().directory();
    QTest::keyClick(windows.helpDialog(), Qt::Key_Escape);
    QVERIFY(!onDisk(second));
    settle();
    QVERIFY(windows.helpDialog() == nullptr);
}

void DialogsTest::helpLayoutKeepsTheMarginAndTheCorner() {
    HelpDialog help;
    help.show();
    for (const QSize size : {QSize(800, 600), QSize(420, 300)}) {
        help.resize(size);
        QCoreApplication::processEvents();
        const QSize client = help.size();
        const QRect browser = help.browser()->geometry();
        const QRect close = help.closeButton()->geometry();
        QCOMPARE(browser.topLeft(), QPoint(11, 11));
        QCOMPARE(browser.width(), client.width() - 22);
        QCOMPARE(browser.height(), client.height() - 22 - close.height() - 8);
        QCOMPARE(close.right(), client.width() - 12);
        QCOMPARE(close.bottom(), client.height() - 12);
    }
}

void DialogsTest::f1InAboutTogglesHelp() {
    QWidget owner;
    InfoWindows windows(&owner);
    windows.toggleAbout();
    QVERIFY(QTest::qWaitForWindowActive(windows.aboutBox()));
    QTest::keyClick(windows.aboutBox(), Qt::Key_F1);
    QVERIFY(windows.helpDialog() != nullptr);
    QVERIFY(windows.helpDialog()->isVisible());
    windows.toggleHelp();
    windows.toggleAbout();
    settle();
}

void DialogsTest::f1InModalDialogsShowsOneModalHelp() {
    testing::PrivateSettings settings;
    for (const bool create : {true, false}) {
        std::unique_ptr<QDialog> dialog;
        if (create) {
            dialog = std::make_unique<CreateParityDialog>();
        } else {
            dialog = std::make_unique<PreferencesDialog>(536870912, nullptr);
        }
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        int helpWindows = 0;
        bool filesWhileOpen = false;
        std::filesystem::path directory;
        testing::Script closeHelp({[&] {
            auto* help = qobject_cast<HelpDialog*>(QApplication::activeModalWidget());
            if (help == nullptr) return false;
            helpWindows = static_cast<int>(dialog->findChildren<HelpDialog*>().size());
            directory = help->pages().directory();
            filesWhileOpen = onDisk(directory / "VorlanHelp.html");
            // F1 inside the Help window does nothing more.
            QTest::keyClick(help, Qt::Key_F1);
            help->close();
            return true;
        }});
        QTest::keyClick(dialog.get(), Qt::Key_F1);
        QVERIFY(closeHelp.finished());
        QCOMPARE(helpWindows, 1);
        QVERIFY(filesWhileOpen);
        QVERIFY(!onDisk(directory));
        QVERIFY(dialog->findChildren<HelpDialog*>().isEmpty());
        QVERIFY(dialog->isVisible());
    }
}

void DialogsTest::unusableTemporaryDirectoryIsReported() {
    const QByteArray missing = tmp_.filePath(QStringLiteral("no/such/dir")).toLocal8Bit();
    ::setenv("TMPDIR", missing.constData(), 1);
    testing::MessageBoxAnswerer answerer;
    answerer.queue(QMessageBox::Ok);
    {
        AboutBox about;
        QCOMPARE(QString::fromStdString(about.failure()),
                 QStringLiteral("Unable to create temporary image resource file"));
        about.show();
        QTRY_COMPARE(answerer.texts().size(), std::size_t{1});
        QVERIFY(about.isVisible());  // the window stays open
    }
    QCOMPARE(answerer.texts()[0], QStringLiteral("Unable to create temporary image resource file"));
    ::setenv("TMPDIR", tmp_.path().toLocal8Bit().constData(), 1);
}

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
