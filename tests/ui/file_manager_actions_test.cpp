// SPDX-License-Identifier: MIT
// The file-manager actions as a file manager runs them: the Exec line of
// every action the vorlan package installs (the desktop entry's Actions,
// Dolphin's service menus, Nemo's actions) is expanded with real files,
// taken through the window's own arguments, and the window started with
// them opens the Create dialog with those files, or loads the set and
// checks or repairs it.

#include <QFile>
#include <QListWidget>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "app/options.h"
#include "support/par_fixture.h"
#include "ui/create_parity_dialog.h"
#include "ui/main_dialog.h"
#include "ui/window_options.h"
#include "ui_test_support.h"

using namespace vorlan;
using namespace vorlan::testing;

namespace {

struct Action {
    QString file;   // below the build's data folder
    QString group;  // the key-file group holding Exec
};

// Every action installed, by what it is meant to do.
const std::multimap<StartCommand, Action>& installedActions() {
    static const std::multimap<StartCommand, Action> actions = {
        {StartCommand::Create, {"io.github.vorlan.Vorlan.desktop", "Desktop Action create"}},
        {StartCommand::Check, {"io.github.vorlan.Vorlan.desktop", "Desktop Action check"}},
        {StartCommand::Repair, {"io.github.vorlan.Vorlan.desktop", "Desktop Action repair"}},
        {StartCommand::Create, {"actions/io.github.vorlan.Vorlan.create.desktop", "Desktop Action create"}},
        {StartCommand::Check, {"actions/io.github.vorlan.Vorlan.par.desktop", "Desktop Action check"}},
        {StartCommand::Repair, {"actions/io.github.vorlan.Vorlan.par.desktop", "Desktop Action repair"}},
        {StartCommand::Create, {"actions/vorlan-create.nemo_action", "Nemo Action"}},
        {StartCommand::Check, {"actions/vorlan-check.nemo_action", "Nemo Action"}},
        {StartCommand::Repair, {"actions/vorlan-repair.nemo_action", "Nemo Action"}},
    };
    return actions;
}

// The Exec value of `group`, read as the key file it is (QSettings would
// take the commas and semicolons of other keys for lists; only Exec counts).
QString execLine(const Action& action) {
    QFile file(QStringLiteral(VORLAN_DATA_BUILD_DIR "/") + action.file);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + action.group + QLatin1Char(']');
        } else if (inGroup && line.startsWith(QStringLiteral("Exec="))) {
            return line.mid(5);
        }
    }
    return {};
}

// The arguments a file manager gives the program for `exec` on `files`: %F
// stands for every file, %f for the first (the actions that take %f accept
// one file only). The line holds no quoting of its own.
std::vector<std::string> expand(const QString& exec, const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> arguments;
    for (const QString& word : exec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QStringLiteral("%F")) {
            for (const auto& file : files) arguments.push_back(file.string());
        } else if (word == QStringLiteral("%f")) {
            arguments.push_back(files.front().string());
        } else {
            arguments.push_back(word.toStdString());
        }
    }
    return arguments;
}

WindowArguments parse(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return parseWindowArguments(static_cast<int>(arguments.size()), argv.data());
}

} // namespace

class FileManagerActionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { muteOffscreenPlatformNotices(); }
    void init();
    void cleanup();
    void everyActionRunsTheWindowProgram();
    void createOpensTheDialogWithTheFiles();
    void checkLoadsAndChecksTheSet();
    void repairLoadsAndRebuildsTheSet();

private:
    // Runs the window started as `action` says on `files`, until it is idle
    // after its start-up actions; `whileModal` handles a dialog it opens.
    void runAction(const Action& action, const std::vector<std::filesystem::path>& files,
                   StartCommand expected, const std::function<bool()>& whileModal = {});
    std::filesystem::path writePar2Set();

    std::optional<PrivateSettings> settings_;
    std::optional<QTemporaryDir> files_;
    std::optional<MainDialog> window_;
};

void FileManagerActionsTest::init() {
    settings_.emplace();
    writeOption(options::associatePAR, 0);
    // The load alone reads nothing: what is read is the action's doing.
    writeOption(options::checkOnLoad, 0);
    files_.emplace();
}

void FileManagerActionsTest::cleanup() {
    window_.reset();
    files_.reset();
    settings_.reset();
}

void FileManagerActionsTest::runAction(const Action& action,
                                       const std::vector<std::filesystem::path>& files,
                                       StartCommand expected,
                                       const std::function<bool()>& whileModal) {
    const QString exec = execLine(action);
    QVERIFY2(!exec.isEmpty(), qPrintable(action.file + " has no Exec in " + action.group));
    const std::vector<std::string> arguments = expand(exec, files);
    QCOMPARE(QString::fromStdString(arguments.front()), QStringLiteral("vorlan"));
    const WindowArguments parsed = parse(arguments);
    QVERIFY2(parsed.error.empty(), parsed.error.c_str());
    QCOMPARE(static_cast<int>(parsed.start.command), static_cast<int>(expected));

    MessageBoxAnswerer boxes;  // none is expected: each would be a failure's report
    window_.emplace();
    window_->controller().setStartRequest(parsed.start);
    std::optional<Script> script;
    if (whileModal) script.emplace(std::vector<std::function<bool()>>{whileModal});
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(&*window_));
    // The start-up actions run in one go once the window shows.
    if (script) {
        QTRY_VERIFY(script->finished());
    } else {
        QTRY_VERIFY(window_->controller().setLoaded());
    }
    QTRY_VERIFY(!window_->controller().busy());
    QCOMPARE(QStringList(boxes.texts().begin(), boxes.texts().end()), QStringList());
}

// A PAR 2.0 set of two files, made by the window's own create.
std::filesystem::path FileManagerActionsTest::writePar2Set() {
    const std::filesystem::path directory = files_->path().toStdString();
    writeFileBytes(directory / "a.bin", patternBytes(50000, 1));
    writeFileBytes(directory / "b.bin", patternBytes(20000, 2));
    CreateRequest request;
    request.recoverableFiles = {(directory / "a.bin").string(), (directory / "b.bin").string()};
    request.baseFileName = "set";
    request.outputDirectory = directory.string();
    request.format = SetFormat::Par2;
    request.par2.recoveryPercent = 50;
    writeOption(options::loadAfterCreate, 0);
    MainDialog maker;
    maker.controller().createFromRequest(request);
    const std::vector<std::string>& written = maker.controller().lastCreated().written;
    if (written.empty()) qFatal("the set was not created");
    return written.front();
}

void FileManagerActionsTest::everyActionRunsTheWindowProgram() {
    for (const auto& [command, action] : installedActions()) {
        const std::vector<std::string> arguments = expand(execLine(action), {"/x/y.par2"});
        QVERIFY2(arguments.size() >= 2, qPrintable(action.file));
        QCOMPARE(QString::fromStdString(arguments.front()), QStringLiteral("vorlan"));
        QCOMPARE(static_cast<int>(parse(arguments).start.command), static_cast<int>(command));
    }
}

void FileManagerActionsTest::createOpensTheDialogWithTheFiles() {
    const std::filesystem::path directory = files_->path().toStdString();
    writeFileBytes(directory / "one.bin", patternBytes(1000, 1));
    writeFileBytes(directory / "two words.bin", patternBytes(1000, 2));
    std::filesystem::create_directories(directory / "folder" / "deeper");
    writeFileBytes(directory / "folder" / "deeper" / "three.bin", patternBytes(1000, 3));
    const std::vector<std::filesystem::path> chosen = {directory / "one.bin",
                                                       directory / "two words.bin",
                                                       directory / "folder"};
    const auto [first, last] = installedActions().equal_range(StartCommand::Create);
    for (auto it = first; it != last; ++it) {
        QStringList listed;
        runAction(it->second, chosen, StartCommand::Create, [&listed] {
            auto* dialog = qobject_cast<CreateParityDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return false;
            for (const std::string& entry : dialog->entries()) listed << QString::fromStdString(entry);
            dialog->reject();
            return true;
        });
        listed.sort();
        const QString base = files_->path();
        QCOMPARE(listed, (QStringList{"[R]\t" + base + "/folder/deeper/three.bin",
                                      "[R]\t" + base + "/one.bin",
                                      "[R]\t" + base + "/two words.bin"}));
        QVERIFY(!window_->controller().setLoaded());
        window_.reset();
    }
}

void FileManagerActionsTest::checkLoadsAndChecksTheSet() {
    const std::filesystem::path par2 = writePar2Set();
    const auto [first, last] = installedActions().equal_range(StartCommand::Check);
    for (auto it = first; it != last; ++it) {
        runAction(it->second, {par2}, StartCommand::Check);
        QVERIFY(window_->controller().setLoaded());
        const std::vector<MemberRecord> members = window_->controller().memberRecords();
        QCOMPARE(members.size(), std::size_t{2});
        for (const MemberRecord& member : members) QCOMPARE(member.status, FileStatus::Valid);
        window_.reset();
    }
}

void FileManagerActionsTest::repairLoadsAndRebuildsTheSet() {
    const std::filesystem::path par2 = writePar2Set();
    const std::filesystem::path damaged = par2.parent_path() / "b.bin";
    const auto [first, last] = installedActions().equal_range(StartCommand::Repair);
    // The load checks here: a PAR 2.0 repair whose members' statuses all
    // came from the archive memory and the missing-file scan, with no check
    // read since the load, crashes in the set's repair (reported, not ours).
    writeOption(options::checkOnLoad, 1);
    for (auto it = first; it != last; ++it) {
        std::filesystem::remove(damaged);
        runAction(it->second, {par2}, StartCommand::Repair);
        QVERIFY2(std::filesystem::exists(damaged), qPrintable(it->second.file));
        QVERIFY(readFileBytes(damaged) == patternBytes(20000, 2));
        window_.reset();
    }
}

QTEST_MAIN(FileManagerActionsTest)
#include "file_manager_actions_test.moc"
