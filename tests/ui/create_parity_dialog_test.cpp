// SPDX-License-Identifier: MIT
// The Create parity archive dialog: its rules (ratio texts, counts, paths,
// the checks of Create) and the dialog driven through its controls.

#include <QComboBox>
#include <QDropEvent>
#include <QSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/options.h"
#include "ui/create_parity_dialog.h"
#include "ops/create_parity_rules.h"
#include "support/par_fixture.h"
#include "ui_test_support.h"

using namespace vorlan;
namespace rules = vorlan::create_parity;

namespace {

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList qList(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts) list << q(text);
    return list;
}

// The Create checks with scripted answers and sizes.
struct ScriptedPrompts {
    std::vector<bool> answers;
    std::map<std::string, std::uint64_t> sizes;
    std::vector<std::string> questions;
    std::vector<std::string> messages;

    rules::CreateCheckPrompts prompts() {
        rules::CreateCheckPrompts p;
        p.askYesNo = [this](const std::string& text) {
            questions.push_back(text);
            if (answers.empty()) return false;
            const bool answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        p.showMessage = [this](const std::string& text) { messages.push_back(text); };
        p.fileLength = [this](const std::string& path) { return sizes[path]; };
        return p;
    }
};

// These cases are about PAR 1 sets: the dialog starts on PAR 1.
struct Par1Settings : testing::PrivateSettings {
    Par1Settings() { writeOption(options::newSetFormat, 1); }
};

} // namespace

class CreateParityDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testing::muteOffscreenPlatformNotices(); }

    void volumeCountsAndRatioTexts_data();
    void volumeCountsAndRatioTexts();
    void smallFileWarningThresholds_data();
    void smallFileWarningThresholds();
    void entriesPathsAndNames();
    void zeroLengthFileAnsweredBothWays();
    void nothingUsableAndTheSmallFileWarning();

    void startsEmptyAtTheStoredRatio();
    void addsSortedFilesOnceSkippingFoldersAndKeepingMarks();
    void removeAndClearEmptyTheNameFields();
    void createAsksAboutEmptyFilesAndReturnsTheRequest();
    void createRefusesAnEmptyListAndWarnsAboutSmallFiles();
    void fileAndFolderPickersStoreTheLastDirectory();
    void addFolderTakesTheTreeButNotParFiles();
    void fitsASmallScreenAndGivesExtraHeightToTheList();
    void theSliderScrollsWithTheDialog();
    void layoutsThatCannotBeMadeDisableCreateAndSayWhy_data();
    void layoutsThatCannotBeMadeDisableCreateAndSayWhy();
    void everyControlHasItsOwnAltKey();
    void restoredRequestKeepsFilesMarksAndChoices();

private:
    std::string makeFile(const QTemporaryDir& dir, const char* name, std::size_t size) {
        const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }
    static QString text(const QDialog& dialog, const char* name) {
        if (auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name))) return edit->text();
        auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr ? label->text() : QStringLiteral("<no %1>").arg(name);
    }
    static QPushButton* button(const QDialog& dialog, const char* name) {
        auto* result = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
        if (result == nullptr) qFatal("no button %s", name);
        return result;
    }
    static QSlider* ratio(const QDialog& dialog) {
        return dialog.findChild<QSlider*>(QStringLiteral("ratioSlider"));
    }
};

// ---- The rules, without a toolkit ------------------------------------------

void CreateParityDialogTest::volumeCountsAndRatioTexts_data() {
    QTest::addColumn<int>("ratio");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("recoverable");
    QTest::addColumn<int>("volumes");
    QTest::addColumn<QString>("text");
    const QString single = QStringLiteral(" - Only a single PAR file will be created (no volumes)");
    QTest::newRow("empty list") << 10 << 0 << 0 << 0 << "Ratio set to 10%" + single;
    QTest::newRow("10% of 25") << 10 << 25 << 25 << 3
                               << "Ratio set to 10% - 3 parity volumes will be created";
    QTest::newRow("10% of 10") << 10 << 10 << 10 << 1
                               << "Ratio set to 10% - 1 parity volume will be created";
    QTest::newRow("0%") << 0 << 10 << 10 << 0 << "Ratio set to 0%" + single;
    QTest::newRow("100% of 10") << 100 << 10 << 10 << 10
                                << "Ratio set to 100% - 10 parity volumes will be created";
    QTest::newRow("50% of 3") << 50 << 3 << 3 << 2
                              << "Ratio set to 50% - 2 parity volumes will be created";
    QTest::newRow("1% of 1") << 1 << 1 << 1 << 1
                             << "Ratio set to 1% - 1 parity volume will be created";
    QTest::newRow("every entry N") << 100 << 7 << 0 << 0 << "Ratio set to 100%" + single;
    QTest::newRow("N entries not counted") << 10 << 30 << 25 << 3
                                           << "Ratio set to 10% - 3 parity volumes will be created";
}

void CreateParityDialogTest::volumeCountsAndRatioTexts() {
    QFETCH(int, ratio);
    QFETCH(int, total);
    QFETCH(int, recoverable);
    QFETCH(int, volumes);
    QFETCH(QString, text);
    const std::uint32_t count = rules::volumeCount(ratio, static_cast<std::size_t>(total),
                                                   static_cast<std::size_t>(recoverable));
    QCOMPARE(count, static_cast<std::uint32_t>(volumes));
    QCOMPARE(q(rules::ratioText(ratio, count)), text);
    QCOMPARE(q(rules::countsText(static_cast<std::size_t>(recoverable),
                                 static_cast<std::size_t>(total))),
             QStringLiteral("%1 [R] + %2 [N] = %3").arg(recoverable).arg(total - recoverable).arg(total));
}

void CreateParityDialogTest::smallFileWarningThresholds_data() {
    QTest::addColumn<quint64>("smallest");
    QTest::addColumn<quint64>("largest");
    QTest::addColumn<bool>("warn");
    QTest::newRow("quotient 12") << quint64(5000) << quint64(60000) << true;
    QTest::newRow("quotient 10") << quint64(5000) << quint64(54999) << false;
    QTest::newRow("smallest not below 10240") << quint64(10240) << quint64(1000000) << false;
    QTest::newRow("quotient exactly 11") << quint64(10239) << quint64(112629) << true;
    QTest::newRow("just under 11") << quint64(10239) << quint64(112628) << false;
    QTest::newRow("no recoverable file") << quint64(UINT64_MAX) << quint64(0) << false;
}

void CreateParityDialogTest::smallFileWarningThresholds() {
    QFETCH(quint64, smallest);
    QFETCH(quint64, largest);
    QFETCH(bool, warn);
    QCOMPARE(rules::needsSmallFileWarning(smallest, largest), warn);
}

void CreateParityDialogTest::entriesPathsAndNames() {
    const std::string entry = rules::entryText(true, "/d/a.rar");
    QCOMPARE(q(entry), QStringLiteral("[R]\t/d/a.rar"));
    QVERIFY(rules::isRecoverableEntry(entry));
    QCOMPARE(q(rules::entryPath(entry)), QStringLiteral("/d/a.rar"));
    QCOMPARE(q(rules::remarkedEntry(entry, false)), QStringLiteral("[N]\t/d/a.rar"));
    QVERIFY(!rules::isRecoverableEntry(rules::remarkedEntry(entry, false)));

    // The list's order ignores letter case; a path is a path exactly.
    const std::vector<std::string> list{"[R]\t/d/A.rar", "[R]\t/d/c.rar"};
    QCOMPARE(rules::insertionIndex(list, "[R]\t/d/b.rar"), std::size_t{1});
    QCOMPARE(rules::insertionIndex(list, "[R]\t/d/B.rar"), std::size_t{1});
    QCOMPARE(rules::insertionIndex(list, "[N]\t/d/z.rar"), std::size_t{0});
    QCOMPARE(rules::insertionIndex(list, "[R]\t/d/d.rar"), std::size_t{2});
    QVERIFY(rules::containsPath(list, "/d/A.rar"));
    QVERIFY(!rules::containsPath(list, "/d/a.rar"));

    const struct {
        const char* path;
        const char* directory;
        const char* name;
    } splits[] = {
        {"/home/u/a.rar", "/home/u", "a.rar"},
        {"/a.rar", "/", "a.rar"},
        {"a.rar", "/cwd", "a.rar"},
        {"/home/u/", "/cwd", "/home/u/"},
    };
    for (const auto& s : splits) {
        const rules::SplitPath split = rules::splitPickedPath(s.path, "/cwd");
        QCOMPARE(q(split.directory), QString::fromLatin1(s.directory));
        QCOMPARE(q(split.name), QString::fromLatin1(s.name));
    }
    QCOMPARE(q(rules::joinPickedPath("/", "a")), QStringLiteral("/a"));
    QCOMPARE(q(rules::joinPickedPath("/d", "a")), QStringLiteral("/d/a"));

    const std::pair<const char*, const char*> bases[] = {
        {"movie.part01.rar", "movie.part01"}, {"README", "README"}, {".hidden", ".hidden"},
        {".config.ini", ".config"},           {"a.", "a"},
    };
    for (const auto& [name, base] : bases) {
        QCOMPARE(q(rules::baseNameFromFileName(name)), QString::fromLatin1(base));
    }

    const std::pair<const char*, const char*> directories[] = {
        {"/out/", "/out"}, {"/out///", "/out"}, {"/out", "/out"}, {"/", "/"}, {"", ""},
    };
    for (const auto& [typed, kept] : directories) {
        QCOMPARE(q(rules::trimmedOutputDirectory(typed)), QString::fromLatin1(kept));
    }
    QCOMPARE(q(rules::folderForSetting("/srv/out/")), QStringLiteral("/srv/out"));
    QCOMPARE(q(rules::folderForField("/srv/out")), QStringLiteral("/srv/out/"));
    QCOMPARE(q(rules::folderForField("/")), QStringLiteral("/"));
}

void CreateParityDialogTest::zeroLengthFileAnsweredBothWays() {
    const std::vector<std::string> entries{"[R]\t/d/a", "[N]\t/d/empty", "[R]\t/d/b"};
    ScriptedPrompts no{{false}, {{"/d/a", 100}, {"/d/b", 200}}, {}, {}};
    QVERIFY(!rules::checkCreateEntries(entries, no.prompts()));
    QCOMPARE(no.questions.size(), std::size_t{1});
    QCOMPARE(q(no.questions[0]),
             QStringLiteral("An error has occurred with the following file\n\n     \"/d/empty\"\n\n"
                            "This file has a reported length of zero-bytes, which\n"
                            "may be caused by an error while trying to access the file\n"
                            "or that the file may actually have no length.\n\n"
                            "Either way, this file cannot be added to the PAR set and\n"
                            "must be skipped.\n\n"
                            "Would you like to continue anyway?\n"));

    ScriptedPrompts yes{{true}, {{"/d/a", 100}, {"/d/b", 200}}, {}, {}};
    const auto lists = rules::checkCreateEntries(entries, yes.prompts());
    QVERIFY(lists.has_value());
    QCOMPARE(qList(lists->recoverableFiles), (QStringList{"/d/a", "/d/b"}));
    QVERIFY(lists->nonRecoverableFiles.empty());
    QVERIFY(yes.messages.empty());
}

void CreateParityDialogTest::nothingUsableAndTheSmallFileWarning() {
    ScriptedPrompts gone{{true}, {}, {}, {}};
    QVERIFY(!rules::checkCreateEntries({"[R]\t/d/gone"}, gone.prompts()));
    QCOMPARE(qList(gone.messages), QStringList{q(rules::kNoFilesMessage)});

    const std::vector<std::string> uneven{"[R]\t/d/small", "[R]\t/d/large", "[N]\t/d/tiny"};
    const std::map<std::string, std::uint64_t> sizes{
        {"/d/small", 5000}, {"/d/large", 60000}, {"/d/tiny", 1}};
    ScriptedPrompts declined{{false}, sizes, {}, {}};
    QVERIFY(!rules::checkCreateEntries(uneven, declined.prompts()));
    QCOMPARE(qList(declined.questions), QStringList{q(rules::kSmallFileWarning)});

    ScriptedPrompts accepted{{true}, sizes, {}, {}};
    const auto lists = rules::checkCreateEntries(uneven, accepted.prompts());
    QVERIFY(lists.has_value());
    QCOMPARE(qList(lists->recoverableFiles), (QStringList{"/d/small", "/d/large"}));
    QCOMPARE(qList(lists->nonRecoverableFiles), QStringList{"/d/tiny"});

    // A small non-recoverable file never draws the warning.
    ScriptedPrompts quiet{{}, sizes, {}, {}};
    QVERIFY(rules::checkCreateEntries({"[R]\t/d/large", "[N]\t/d/small"}, quiet.prompts()));
    QVERIFY(quiet.questions.empty());
}

// ---- The dialog ------------------------------------------------------------

void CreateParityDialogTest::startsEmptyAtTheStoredRatio() {
    Par1Settings settings;
    {
        CreateParityDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Create parity archive"));
        QCOMPARE(ratio(dialog)->value(), 10);
        QCOMPARE(text(dialog, "ratioText"),
                 QStringLiteral("Ratio set to 10% - Only a single PAR file will be created (no volumes)"));
        QCOMPARE(text(dialog, "countsEdit"), QStringLiteral("0 [R] + 0 [N] = 0"));
        // The marks are explained, spelled right (as shown: without the
        // marker of the Alt key).
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            labels << QString(label->text()).remove(QLatin1Char('&'));
        }
        QVERIFY(labels.contains(QStringLiteral(
            "Files preceded with [R] will be recoverable.\n"
            "Files preceded with [N] will not (this is useful for README files, NFO files, "
            "etc.)")));
        for (const char* name : {"clearListButton", "removeSelectedButton", "setRecoverableButton",
                                 "setNonRecoverableButton"}) {
            QVERIFY2(!button(dialog, name)->isEnabled(), name);
        }
    }
    writeOption(options::recoveryRatio, 35);
    CreateParityDialog dialog;
    QCOMPARE(ratio(dialog)->value(), 35);
}

void CreateParityDialogTest::addsSortedFilesOnceSkippingFoldersAndKeepingMarks() {
    Par1Settings settings;
    QTemporaryDir files;
    makeFile(files, "b.rar", 10);
    makeFile(files, "A.rar", 10);
    makeFile(files, "c.nfo", 10);
    QVERIFY(QDir(files.path()).mkdir(QStringLiteral("sub")));
    const QString d = files.path();

    CreateParityDialog dialog;
    dialog.show();  // a window takes drops once it is on screen
    dialog.addFiles(d.toStdString(), {"b.rar", "sub", "A.rar"});
    QCOMPARE(qList(dialog.entries()), (QStringList{"[R]\t" + d + "/A.rar", "[R]\t" + d + "/b.rar"}));
    QCOMPARE(text(dialog, "baseNameEdit"), QStringLiteral("b"));
    QCOMPARE(text(dialog, "outputDirectoryEdit"), d + "/");
    QVERIFY(button(dialog, "clearListButton")->isEnabled());
    QVERIFY(!button(dialog, "setNonRecoverableButton")->isEnabled());

    // Marked N, b.rar stays in place and selected.
    dialog.fileList()->item(1)->setSelected(true);
    QVERIFY(button(dialog, "setNonRecoverableButton")->isEnabled());
    button(dialog, "setNonRecoverableButton")->click();
    QCOMPARE(q(dialog.entries()[1]), "[N]\t" + d + "/b.rar");
    QVERIFY(dialog.fileList()->item(1)->isSelected());
    QCOMPARE(text(dialog, "countsEdit"), QStringLiteral("1 [R] + 1 [N] = 2"));
    QCOMPARE(text(dialog, "ratioText"),
             QStringLiteral("Ratio set to 10% - 1 parity volume will be created"));

    // Added again through Add files' way and by a drop (with a folder):
    // still one entry, still N; the drop adds c.nfo.
    dialog.addFiles(d.toStdString(), {"b.rar"});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(d + "/b.rar"), QUrl::fromLocalFile(d + "/sub"),
                  QUrl::fromLocalFile(d + "/c.nfo")});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
    QCOMPARE(qList(dialog.entries()), (QStringList{"[R]\t" + d + "/A.rar", "[N]\t" + d + "/b.rar",
                                                   "[R]\t" + d + "/c.nfo"}));
    QCOMPARE(text(dialog, "countsEdit"), QStringLiteral("2 [R] + 1 [N] = 3"));
    button(dialog, "setRecoverableButton")->click();
    QCOMPARE(text(dialog, "countsEdit"), QStringLiteral("3 [R] + 0 [N] = 3"));
}

void CreateParityDialogTest::removeAndClearEmptyTheNameFields() {
    Par1Settings settings;
    QTemporaryDir files;
    makeFile(files, "one.rar", 10);
    makeFile(files, "two.rar", 10);
    const QString d = files.path();
    CreateParityDialog dialog;
    dialog.addFiles(d.toStdString(), {"one.rar", "two.rar"});
    dialog.fileList()->item(0)->setSelected(true);
    button(dialog, "removeSelectedButton")->click();
    QCOMPARE(qList(dialog.entries()), QStringList{"[R]\t" + d + "/two.rar"});
    QCOMPARE(text(dialog, "baseNameEdit"), QStringLiteral("one"));  // the list is not empty yet

    dialog.fileList()->item(0)->setSelected(true);
    button(dialog, "removeSelectedButton")->click();
    QVERIFY(dialog.entries().empty());
    QCOMPARE(text(dialog, "baseNameEdit"), QString());
    QCOMPARE(text(dialog, "outputDirectoryEdit"), QString());
    QVERIFY(!button(dialog, "clearListButton")->isEnabled());

    dialog.addFiles(d.toStdString(), {"two.rar"});
    QCOMPARE(text(dialog, "baseNameEdit"), QStringLiteral("two"));
    button(dialog, "clearListButton")->click();
    QVERIFY(dialog.entries().empty());
    QCOMPARE(text(dialog, "baseNameEdit"), QString());
    QCOMPARE(text(dialog, "outputDirectoryEdit"), QString());
    QCOMPARE(text(dialog, "countsEdit"), QStringLiteral("0 [R] + 0 [N] = 0"));
    dialog.addFiles(d.toStdString(), {"one.rar"});
    QCOMPARE(text(dialog, "baseNameEdit"), QStringLiteral("one"));
    QCOMPARE(text(dialog, "outputDirectoryEdit"), d + "/");
}

void CreateParityDialogTest::createAsksAboutEmptyFilesAndReturnsTheRequest() {
    Par1Settings settings;
    QTemporaryDir files;
    makeFile(files, "data.rar", 20000);
    makeFile(files, "empty.nfo", 0);
    const QString d = files.path();
    CreateParityDialog dialog;
    dialog.show();
    dialog.addFiles(d.toStdString(), {"data.rar", "empty.nfo"});
    ratio(dialog)->setValue(100);
    dialog.findChild<QLineEdit*>(QStringLiteral("outputDirectoryEdit"))->setText(d + "//");
    {
        testing::MessageBoxAnswerer answerer;
        answerer.queue(QMessageBox::No);
        button(dialog, "createButton")->click();
        QCOMPARE(answerer.texts().size(), std::size_t{1});
        QVERIFY(answerer.texts()[0].contains("\"" + d + "/empty.nfo\""));
    }
    QVERIFY(dialog.isVisible());
    QCOMPARE(readOption(options::recoveryRatio), 10u);

    testing::MessageBoxAnswerer answerer;
    answerer.queue(QMessageBox::Yes);
    button(dialog, "createButton")->click();
    QCOMPARE(answerer.texts().size(), std::size_t{1});
    QCOMPARE(answerer.unexpected(), 0);
    QCOMPARE(dialog.result(), static_cast<int>(QDialog::Accepted));
    const CreateRequest& request = dialog.request();
    QCOMPARE(qList(request.recoverableFiles), QStringList{d + "/data.rar"});
    QVERIFY(request.nonRecoverableFiles.empty());
    QCOMPARE(q(request.baseFileName), QStringLiteral("data"));
    QCOMPARE(q(request.outputDirectory), d);
    // Counted at the last update of the texts, the skipped file included.
    QCOMPARE(request.volumeCount, 2u);
    QCOMPARE(readOption(options::recoveryRatio), 100u);
}

void CreateParityDialogTest::createRefusesAnEmptyListAndWarnsAboutSmallFiles() {
    Par1Settings settings;
    QTemporaryDir files;
    CreateParityDialog dialog;
    dialog.show();
    {
        testing::MessageBoxAnswerer answerer;
        answerer.queue(QMessageBox::Ok);
        button(dialog, "createButton")->click();
        QCOMPARE(answerer.texts(), std::vector<QString>{q(rules::kNoFilesMessage)});
    }
    QVERIFY(dialog.isVisible());

    makeFile(files, "small.sfv", 5000);
    makeFile(files, "large.rar", 60000);
    dialog.addFiles(files.path().toStdString(), {"small.sfv", "large.rar"});
    {
        testing::MessageBoxAnswerer answerer;
        answerer.queue(QMessageBox::No);
        button(dialog, "createButton")->click();
        QCOMPARE(answerer.texts(), std::vector<QString>{q(rules::kSmallFileWarning)});
    }
    QVERIFY(dialog.isVisible());

    // Marked non-recoverable, the small file no longer draws the warning.
    dialog.fileList()->item(1)->setSelected(true);
    button(dialog, "setNonRecoverableButton")->click();
    testing::MessageBoxAnswerer answerer;
    button(dialog, "createButton")->click();
    QVERIFY(answerer.texts().empty());
    QCOMPARE(dialog.result(), static_cast<int>(QDialog::Accepted));
    QCOMPARE(qList(dialog.request().nonRecoverableFiles), QStringList{files.path() + "/small.sfv"});
}

void CreateParityDialogTest::fileAndFolderPickersStoreTheLastDirectory() {
    Par1Settings settings;
    QTemporaryDir files;
    const std::string chosen = makeFile(files, "picked.r00", 10);
    CreateParityDialog dialog;
    dialog.show();
    QString pickerTitle;
    testing::Script pickFile({[&] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (picker == nullptr) return false;
        pickerTitle = picker->windowTitle();
        picker->selectFile(q(chosen));
        static_cast<QDialog*>(picker)->accept();  // QFileDialog hides it
        return true;
    }});
    button(dialog, "addFilesButton")->click();
    QVERIFY(pickFile.finished());
    QCOMPARE(pickerTitle, QStringLiteral("Select files for archive"));
    QCOMPARE(qList(dialog.entries()), QStringList{"[R]\t" + q(chosen)});
    QCOMPARE(q(readLastDirectory()), files.path());

    const QString out = files.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkdir(out));
    testing::Script pickFolder({[&] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (picker == nullptr) return false;
        pickerTitle = picker->windowTitle();
        picker->selectFile(out);
        static_cast<QDialog*>(picker)->accept();
        return true;
    }});
    button(dialog, "chooseFolderButton")->click();
    QVERIFY(pickFolder.finished());
    QCOMPARE(pickerTitle, QStringLiteral("Select output folder"));
    QCOMPARE(text(dialog, "outputDirectoryEdit"), out + "/");
    QCOMPARE(q(readLastDirectory()), out);
}

// A folder of data with an old set's PAR files in it: the PAR files are
// told by their first bytes, not their names, and left out.
void CreateParityDialogTest::addFolderTakesTheTreeButNotParFiles() {
    testing::PrivateSettings settings;
    QTemporaryDir files;
    QVERIFY(QDir(files.path()).mkpath(QStringLiteral("photos/2024")));
    const std::filesystem::path photos = files.filePath(QStringLiteral("photos")).toStdString();
    makeFile(files, "photos/2024/b.jpg", 10);
    makeFile(files, "photos/notes.par.txt", 10);
    testing::writeParSet(photos, "old", {{"a.jpg", testing::patternBytes(100, 1)}}, 1);
    std::filesystem::rename(photos / "old.p01", photos / "renamed.dat");

    CreateParityDialog dialog;
    const QString d = files.path() + "/photos";
    dialog.addFolder(d.toStdString());
    QCOMPARE(qList(dialog.entries()), (QStringList{"[R]\t" + d + "/2024/b.jpg", "[R]\t" + d + "/a.jpg",
                                                   "[R]\t" + d + "/notes.par.txt"}));
}

// On a screen of 1024x600 the dialog starts within the screen with Create
// and Cancel inside it; made taller, the file list takes the height.
void CreateParityDialogTest::fitsASmallScreenAndGivesExtraHeightToTheList() {
    testing::PrivateSettings settings;
    CreateParityDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize screen = dialog.screen()->availableGeometry().size();
    QVERIFY(dialog.width() <= screen.width() && dialog.height() <= screen.height());
    QVERIFY(dialog.minimumHeight() < 600 - 60);

    dialog.resize(dialog.width(), 500);
    QTRY_COMPARE(dialog.height(), 500);
    for (const char* name : {"createButton", "cancelButton"}) {
        const QRect place = button(dialog, name)->geometry();
        QVERIFY2(place.bottom() < 500 && place.top() > 400 && place.right() < dialog.width(), name);
    }
    // The rest scrolls: the output directory is still there to reach.
    auto* scroll = dialog.findChild<QScrollArea*>(QStringLiteral("createScroll"));
    QVERIFY(scroll != nullptr && scroll->verticalScrollBar()->maximum() > 0);
    auto* output = dialog.findChild<QLineEdit*>(QStringLiteral("outputDirectoryEdit"));
    scroll->ensureWidgetVisible(output);
    QVERIFY(output->visibleRegion().boundingRect().height() == output->height());

    const int listHeight = dialog.fileList()->height();
    dialog.resize(dialog.width(), 1000);
    QTRY_COMPARE(dialog.height(), 1000);
    QVERIFY(dialog.fileList()->height() > listHeight);
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    QVERIFY(output->geometry().bottom() < scroll->viewport()->height());
}

// At 1024x600 the dialog scrolls as one: the redundancy slider keeps its
// place above the Format row however far the dialog is scrolled, so a click
// on Format reaches Format.
void CreateParityDialogTest::theSliderScrollsWithTheDialog() {
    testing::PrivateSettings settings;
    CreateParityDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(dialog.width(), 450);
    QTRY_COMPARE(dialog.height(), 450);
    auto* scroll = dialog.findChild<QScrollArea*>(QStringLiteral("createScroll"));
    auto* format = dialog.findChild<QComboBox*>(QStringLiteral("formatCombo"));
    QSlider* slider = ratio(dialog);
    const auto gap = [&] {
        return format->mapTo(&dialog, QPoint()).y() - slider->mapTo(&dialog, QPoint()).y();
    };
    const int before = gap();
    QVERIFY(before > slider->height());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QVERIFY(scroll->verticalScrollBar()->value() > 0);
    QCOMPARE(gap(), before);
    const QPoint formatCentre = format->mapTo(&dialog, format->rect().center());
    QCOMPARE(dialog.childAt(formatCentre), static_cast<QWidget*>(format));
}

// Choices the dialog knows cannot make a set: Create is disabled and the
// ratio line says why in the window's words (no terminal option), whole
// within its room; a choice that works enables Create again.
void CreateParityDialogTest::layoutsThatCannotBeMadeDisableCreateAndSayWhy_data() {
    QTest::addColumn<qulonglong>("fileSize");
    QTest::addColumn<QString>("blockSize");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("sizes");
    QTest::addColumn<int>("redundancy");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("fix");  // the control changed, as "object=value"
    QTest::newRow("7 doubling files") << qulonglong{100000} << "Automatic" << 7 << "Doubling" << 1
                                      << "7 recovery files of doubling sizes need at least 64 recovery blocks; this redundancy gives 19. Choose Uniform sizes, fewer recovery files or more redundancy."
                                      << "recoveryFileSizesCombo=Uniform";
    QTest::newRow("more files than blocks") << qulonglong{100000} << "Automatic" << 30 << "Uniform" << 1
                                            << "30 recovery files need at least 30 recovery blocks; this redundancy gives 19. Choose fewer recovery files or more redundancy."
                                            << "recoveryFileCountSpin=10";
    QTest::newRow("64KB blocks of 3 GB") << (qulonglong{3} << 30) << "64KB" << 4 << "Uniform" << 5
                                         << "Blocks of 64.00KB make more than 32768 blocks of these files: choose a larger block size."
                                         << "blockSizeCombo=256KB";
}

void CreateParityDialogTest::layoutsThatCannotBeMadeDisableCreateAndSayWhy() {
    QFETCH(qulonglong, fileSize);
    QFETCH(QString, blockSize);
    QFETCH(int, files);
    QFETCH(QString, sizes);
    QFETCH(int, redundancy);
    QFETCH(QString, reason);
    QFETCH(QString, fix);
    testing::PrivateSettings settings;
    writeOption(options::newSetFormat, 2);
    QTemporaryDir dir;
    // Sparse: only its length is read.
    const std::string data = dir.filePath(QStringLiteral("data.bin")).toStdString();
    { std::ofstream create(data); }
    std::filesystem::resize_file(data, fileSize);

    CreateParityDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.addFiles(dir.path().toStdString(), {"data.bin"});
    dialog.findChild<QComboBox*>(QStringLiteral("blockSizeCombo"))->setCurrentText(blockSize);
    dialog.findChild<QSpinBox*>(QStringLiteral("recoveryFileCountSpin"))->setValue(files);
    dialog.findChild<QComboBox*>(QStringLiteral("recoveryFileSizesCombo"))->setCurrentText(sizes);
    ratio(dialog)->setValue(redundancy);

    auto* line = dialog.findChild<QLabel*>(QStringLiteral("ratioText"));
    QCOMPARE(line->text(), reason);
    QVERIFY(!button(dialog, "createButton")->isEnabled());
    QVERIFY2(line->heightForWidth(line->width()) <= line->height(), qPrintable(line->text()));
    QVERIFY(!line->text().contains(QStringLiteral("-u")));
    // Return does not get past the disabled button either.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(dialog.isVisible());

    const QString object = fix.section(QLatin1Char('='), 0, 0);
    const QString value = fix.section(QLatin1Char('='), 1);
    if (auto* spin = dialog.findChild<QSpinBox*>(object)) {
        spin->setValue(value.toInt());
    } else {
        dialog.findChild<QComboBox*>(object)->setCurrentText(value);
    }
    QVERIFY(line->text().startsWith(QStringLiteral("Redundancy set to")));
    QVERIFY(button(dialog, "createButton")->isEnabled());
}

void CreateParityDialogTest::everyControlHasItsOwnAltKey() {
    testing::PrivateSettings settings;
    for (const int format : {1, 2}) {
        writeOption(options::newSetFormat, static_cast<std::uint32_t>(format));
        CreateParityDialog dialog;
        const QStringList problems = testing::altKeyProblems(dialog);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }
}

// What a failed create puts back: every file with its mark, the names and
// the PAR 2.0 choices.
void CreateParityDialogTest::restoredRequestKeepsFilesMarksAndChoices() {
    testing::PrivateSettings settings;
    CreateRequest request;
    request.recoverableFiles = {"/data/b.rar", "/data/a.rar"};
    request.nonRecoverableFiles = {"/data/info.nfo"};
    request.baseFileName = "movie";
    request.outputDirectory = "/out";
    request.format = SetFormat::Par2;
    request.par2.recoveryPercent = 25;
    request.par2.blockSize = 256u << 10;
    request.par2.recoveryFileCount = 3;
    request.par2.uniformSizes = false;
    writeOption(options::newSetFormat, 1);

    CreateParityDialog dialog;
    dialog.restoreRequest(request);
    QCOMPARE(qList(dialog.entries()),
             (QStringList{"[N]\t/data/info.nfo", "[R]\t/data/a.rar", "[R]\t/data/b.rar"}));
    QCOMPARE(text(dialog, "baseNameEdit"), QStringLiteral("movie"));
    QCOMPARE(text(dialog, "outputDirectoryEdit"), QStringLiteral("/out/"));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("formatCombo"))->currentText(),
             QStringLiteral("PAR 2.0"));
    QCOMPARE(ratio(dialog)->value(), 25);
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("blockSizeCombo"))->currentText(),
             QStringLiteral("256KB"));
    QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("recoveryFileCountSpin"))->value(), 3);
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("recoveryFileSizesCombo"))->currentText(),
             QStringLiteral("Doubling"));
}

QTEST_MAIN(CreateParityDialogTest)
#include "create_parity_dialog_test.moc"
