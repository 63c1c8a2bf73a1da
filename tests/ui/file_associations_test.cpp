// SPDX-License-Identifier: MIT
// File associations on the freedesktop model: what is written under the XDG
// user directories (pointed at a temporary directory here), what counts as
// associated, the repair of a registration that lost its type, the move of
// an earlier version's PAR 2.0 default, and the installed program, which
// only sets the default handler.

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <sstream>

#include "ui/desktop_association.h"
#include "ui/file_associations.h"
#include "ui_test_support.h"

using namespace vorlan;

namespace {

// Reads in binary so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, so a check that some text is absent also passes for a missing file. Pair it with a check
// that something is present.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the parent directories first and replaces any earlier contents. The unnamed stream is
// destroyed at the end of its statement, which flushes and closes the file, so the code under test
// can read it on the next line.
void writeAll(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// QCOMPARE prints both values for a QString when they differ, which makes a mismatch in a written
// file readable.
QString q(const std::string& text) { return QString::fromStdString(text); }

// The user directories of one test, inside a temporary directory.
struct XdgHome {
    // Removed with its contents when the XdgHome goes out of scope, so it must outlive the paths
    // taken from it.
    QTemporaryDir root;
    // Nothing creates this directory up front. A test may therefore take its absence as proof that
    // no data file was written.
    std::filesystem::path data() const { return root.filePath("data").toStdString(); }
    std::filesystem::path config() const { return root.filePath("config").toStdString(); }

    // The members are built before this body runs, so the root already exists here. The variables
    // stay set after destruction, so a test that touches the user directories makes its own
    // XdgHome first.
    XdgHome() {
        ::setenv("XDG_DATA_HOME", data().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config().c_str(), 1);
    }
    // The paths come from the environment at the moment of the call. By default the MIME database
    // update is off, so that tests can check the written files without needing
    // update-mime-database.
    AssociationFiles files(bool updateDatabase = false) const {
        AssociationFiles result = AssociationFiles::forCurrentUser();
        result.updateMimeDatabase = updateDatabase;
        return result;
    }
};

} // namespace

// Qt Test runs initTestCase first and then the other slots in the order declared here. A slot
// whose name ends in _data supplies the rows for the slot without that ending, so the two names
// must change together.
class FileAssociationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testing::muteOffscreenPlatformNotices(); }
    void filesLiveUnderTheXdgDirectories();
    void associateWritesTypeEntryAndDefault();
    void lostTypeMakesItUnassociatedUntilWrittenAgain();
    void anotherDefaultHandlerMeansUnassociated();
    void isAssociatedFollowsTheExecutable();
    void execArgumentsAreQuoted_data();
    void execArgumentsAreQuoted();
    void otherLinesOfMimeappsAreKept();
    void unwritableDirectoriesFailSilently();
    void mimeDatabaseKnowsTheTypeByContentOnly();
    void legacyPar2DefaultMoves_data();
    void legacyPar2DefaultMoves();
    void legacyPar2DefaultOfTheInstalledEntryMovesSilently();
    void entryPointsUseTheCurrentUserAndTheLogo();
    void installedProgramIsToldByItsPrefix();
    void installedProgramOnlySetsTheDefault();
};

// Checks the paths by name only; no file is written. The package and the entry belong under the
// data directory, the default handlers under the config directory.
void FileAssociationsTest::filesLiveUnderTheXdgDirectories() {
    XdgHome home;
    const AssociationFiles files = home.files();
    QCOMPARE(q(files.mimePackage.string()), q((home.data() / "mime/packages/vorlan.xml").string()));
    QCOMPARE(q(files.desktopEntry.string()), q((home.data() / "applications/vorlan.desktop").string()));
    QCOMPARE(q(files.mimeApps.string()), q((home.config() / "mimeapps.list").string()));

    // Relative values are not XDG directories: HOME decides then.
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    ::setenv("HOME", "/home/someone", 1);
    // With "relative/data" ignored, the data directory falls back to HOME plus .local/share, here
    // /home/someone/.local/share. HOME keeps this value for the later tests, while the next
    // XdgHome sets XDG_DATA_HOME again.
    QCOMPARE(q(AssociationFiles::forCurrentUser().desktopEntry.string()),
             QStringLiteral("/home/someone/.local/share/applications/vorlan.desktop"));
}

void FileAssociationsTest::associateWritesTypeEntryAndDefault() {
    XdgHome home;
    const AssociationFiles files = home.files();
    // None of the files exists yet, so this also covers a user who has never associated anything:
    // the answer is no, not an error.
    QVERIFY(!isAssociated(files, "/opt/vorlan/bin/vorlan"));
    associateFileTypes(files, "/opt/vorlan/bin/vorlan", "PNGBYTES");

    const std::string package = readAll(files.mimePackage);
    QVERIFY(package.find("type=\"application/x-vorlan-par\"") != std::string::npos);
    QVERIFY(package.find("<comment>Parity archive</comment>") != std::string::npos);
    // The package holds the escapes as text, a backslash and a zero five times after the three
    // letters, which stand for eight bytes of file content.
    QVERIFY(package.find("value=\"PAR\\0\\0\\0\\0\\0\"") != std::string::npos);
    // Known by content only, and PAR 2.0 keeps the desktop's own type.
    QVERIFY(package.find("<glob") == std::string::npos);
    QVERIFY(package.find("par2") == std::string::npos);

    const std::string entry = readAll(files.desktopEntry);
    QVERIFY(entry.find("Exec=\"/opt/vorlan/bin/vorlan\" %f\n") != std::string::npos);
    // The entry claims both types although the package declares just the first one. Without
    // application/x-par2 here, PAR 2.0 files would not be listed among what the program opens.
    QVERIFY(entry.find("MimeType=application/x-vorlan-par;application/x-par2;\n") !=
            std::string::npos);
    QVERIFY(entry.find("Icon=" + files.icon.string() + "\n") != std::string::npos);
    QCOMPARE(q(readAll(files.icon)), QStringLiteral("PNGBYTES"));
    // Compares the whole file, so an extra line, another order of the two types or a missing final
    // semicolon fails too.
    QCOMPARE(q(readAll(files.mimeApps)),
             QStringLiteral("[Default Applications]\napplication/x-vorlan-par=vorlan.desktop;\n"
                            "application/x-par2=vorlan.desktop;\n"));
    QVERIFY(isAssociated(files, "/opt/vorlan/bin/vorlan"));
}

void FileAssociationsTest::lostTypeMakesItUnassociatedUntilWrittenAgain() {
    XdgHome home;
    const AssociationFiles files = home.files();
    associateFileTypes(files, "/usr/bin/vorlan");
    QVERIFY(isAssociated(files, "/usr/bin/vorlan"));

    // Someone edited our package and the magic went: the type no longer
    // reaches any file.
    std::string package = readAll(files.mimePackage);
    // The match includes the six spaces of indentation, so it depends on the layout of the package
    // text. The erase below runs from there through the line's own newline, hence the + 1. The
    // check on the next line comes first because erasing from npos would throw.
    const std::size_t line = package.find("      <match");
    QVERIFY(line != std::string::npos);
    package.erase(line, package.find('\n', line) - line + 1);
    writeAll(files.mimePackage, package);
    // Checks the rule twice: on the text alone, then through the files on disk, where the entry
    // and the default handler are still in place and must not be enough.
    QVERIFY(!declaresParityType(package));
    QVERIFY(!isAssociated(files, "/usr/bin/vorlan"));
    QVERIFY(!isAssociated(files, "/usr/bin/vorlan"));  // testing does not repair it

    associateFileTypes(files, "/usr/bin/vorlan");
    QVERIFY(isAssociated(files, "/usr/bin/vorlan"));

    // No package at all: not associated either.
    std::filesystem::remove(files.mimePackage);
    // Just the package was removed; the desktop entry and the default handler remain from the call
    // above, so the package alone decides this answer.
    QVERIFY(!isAssociated(files, "/usr/bin/vorlan"));
}

void FileAssociationsTest::anotherDefaultHandlerMeansUnassociated() {
    XdgHome home;
    const AssociationFiles files = home.files();
    associateFileTypes(files, "/usr/bin/vorlan");
    // Our entry is still in the list, but second. Only the first one counts as the default, so
    // being listed is not being associated.
    writeAll(files.mimeApps, "[Default Applications]\napplication/x-vorlan-par=other.desktop;vorlan.desktop;\n");
    QVERIFY(!isAssociated(files, "/usr/bin/vorlan"));
    associateFileTypes(files, "/usr/bin/vorlan");
    // With value_or, a missing handler shows up as "none" in the failure message, and an empty
    // optional is never dereferenced.
    QCOMPARE(q(defaultHandler(readAll(files.mimeApps), kParityMimeType).value_or("none")),
             QStringLiteral("vorlan.desktop"));
    QVERIFY(isAssociated(files, "/usr/bin/vorlan"));
}

// isAssociated is more than a query. When the registration is complete but names another path, it
// answers yes and rewrites the Exec line to the path it was given, so a program that has moved
// keeps working without asking the user.
void FileAssociationsTest::isAssociatedFollowsTheExecutable() {
    XdgHome home;
    const AssociationFiles files = home.files();
    associateFileTypes(files, "/old/place/vorlan");
    QVERIFY(readAll(files.desktopEntry).find("Exec=\"/old/place/vorlan\" %f") != std::string::npos);
    QVERIFY(isAssociated(files, "/new/place/vorlan"));
    const std::string entry = readAll(files.desktopEntry);
    QVERIFY(entry.find("Exec=\"/new/place/vorlan\" %f") != std::string::npos);
    QVERIFY(entry.find("/old/place") == std::string::npos);
}

// The first column is the path as the file system knows it, the second the exact characters
// expected in the desktop entry, quotes included. The column names must match those fetched in
// execArgumentsAreQuoted.
void FileAssociationsTest::execArgumentsAreQuoted_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "/usr/bin/vorlan" << "\"/usr/bin/vorlan\"";
    QTest::newRow("space") << "/opt/My Apps/vorlan" << "\"/opt/My Apps/vorlan\"";
    // Inside quotes " ` $ \ take a backslash, then every backslash is
    // doubled by the key file's string escapes.
    QTest::newRow("quote") << "/a\"b/vorlan" << "\"/a\\\\\"b/vorlan\"";
    // Both stages show here: $ becomes \$ by the quoting, then \\$ by the key file's escapes, and
    // the backtick goes the same way.
    QTest::newRow("dollar and backtick") << "/a$b`c" << "\"/a\\\\$b\\\\`c\"";
    // One backslash in the path becomes two by the quoting and four by the key file's escapes.
    QTest::newRow("backslash") << "/a\\b" << "\"/a\\\\\\\\b\"";
    // A percent sign starts a field code such as %f in an Exec line, so a literal one is written
    // twice.
    QTest::newRow("percent") << "/100%/vorlan" << "\"/100%%/vorlan\"";
    // The line break becomes a backslash and an n, with a single backslash: it is escaped by the
    // key file stage alone, not by the quoting.
    QTest::newRow("newline") << "/a\nb" << "\"/a\\nb\"";
}

void FileAssociationsTest::execArgumentsAreQuoted() {
    QFETCH(QString, path);
    QFETCH(QString, written);
    QCOMPARE(q(quotedExecArgument(path.toStdString())), written);
    // One line per key: nothing in the path can start a line of its own.
    const std::string entry = desktopEntryText(path.toStdString(), {});
    // The count is the same for each row, the one with a newline in its path included. Adding a
    // line to the entry text means changing this number.
    QCOMPARE(std::count(entry.begin(), entry.end(), '\n'), 8);
}

void FileAssociationsTest::otherLinesOfMimeappsAreKept() {
    const std::string before =
        "[Added Associations]\ntext/plain=editor.desktop;\n\n"
        "[Default Applications]\napplication/pdf=viewer.desktop;\n"
        "application/x-vorlan-par=old.desktop;\n"
        "\n[Removed Associations]\nimage/png=paint.desktop;\n";
    // Works on text alone, with no files involved. The handler is replaced on its own line,
    // old.desktop by vorlan.desktop, so the order of the lines and the blank lines between
    // sections survive.
    const std::string after = withDefaultHandler(before, kParityMimeType, kDesktopEntryId);
    QCOMPARE(q(after),
             QStringLiteral("[Added Associations]\ntext/plain=editor.desktop;\n\n"
                            "[Default Applications]\napplication/pdf=viewer.desktop;\n"
                            "application/x-vorlan-par=vorlan.desktop;\n"
                            "\n[Removed Associations]\nimage/png=paint.desktop;\n"));
    // A section without our type gets it at its end; a file without the
    // section gets the section.
    QCOMPARE(q(withDefaultHandler("[Default Applications]\na/b=c.desktop;\n[X]\n", kParityMimeType,
                                  kDesktopEntryId)),
             QStringLiteral("[Default Applications]\na/b=c.desktop;\n"
                            "application/x-vorlan-par=vorlan.desktop;\n[X]\n"));
    // The new section goes at the end of the file, set off from the existing text by a blank line.
    QCOMPARE(q(withDefaultHandler("[X]\nk=v\n", kParityMimeType, kDesktopEntryId)),
             QStringLiteral("[X]\nk=v\n\n[Default Applications]\n"
                            "application/x-vorlan-par=vorlan.desktop;\n"));
    // Our type in another section is not a default.
    QVERIFY(!defaultHandler("[Added Associations]\napplication/x-vorlan-par=vorlan.desktop;\n",
                            kParityMimeType));
}

// The failure is forced by the layout rather than by permissions, so the test gives the same
// result for a user who may write anywhere. The config directory stays usable, so a missing
// mimeapps.list can only come from stopping early.
void FileAssociationsTest::unwritableDirectoriesFailSilently() {
    XdgHome home;
    const AssociationFiles files = home.files();
    // The data directory is a plain file: nothing can be made below it.
    writeAll(home.data(), "not a directory");
    associateFileTypes(files, "/usr/bin/vorlan");
    // A path below a plain file counts as not existing, so this returns false instead of throwing.
    QVERIFY(!std::filesystem::exists(files.mimePackage));
    // Stopped at the package: the default handler is not written either.
    QVERIFY(!std::filesystem::exists(files.mimeApps));
    QVERIFY(!isAssociated(files, "/usr/bin/vorlan"));
}

void FileAssociationsTest::mimeDatabaseKnowsTheTypeByContentOnly() {
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
        QSKIP("update-mime-database is not installed");
    }
    XdgHome home;
    // Passing true makes this the test that runs the real tool. Its results are read straight
    // afterwards, so associateFileTypes must not return before the tool has finished.
    associateFileTypes(home.files(true), "/usr/bin/vorlan");
    // An unread or missing globs2 would satisfy this as well; the magic checks that follow are
    // what show the database was built.
    QVERIFY(readAll(home.data() / "mime/globs2").find("x-vorlan-par") == std::string::npos);
    const std::string magic = readAll(home.data() / "mime/magic");
    QVERIFY(magic.find("[80:application/x-vorlan-par]") != std::string::npos);
    // The length is given because the bytes contain zeros: built from the literal alone, the
    // string would end after "PAR". Here the magic file holds the raw eight bytes, not the escapes
    // of the package.
    QVERIFY(magic.find(std::string("PAR\0\0\0\0\0", 8)) != std::string::npos);
}

void FileAssociationsTest::legacyPar2DefaultMoves_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const QString head = QStringLiteral("[Default Applications]\n");
    // The old line is dropped and the new type is added at the end of the section, so a/b=c; now
    // comes first.
    QTest::newRow("ours moves") << head + "application/x-vorlan-par2=vorlan.desktop;\na/b=c;\n"
                                << head + "a/b=c;\napplication/x-par2=vorlan.desktop;\n";
    // An old default that names another program is removed without a successor: x-par2 must not be
    // given to us, nor to the other program.
    QTest::newRow("another's goes") << head + "application/x-vorlan-par2=other.desktop;\n"
                                    << head;
    // A handler already set for x-par2 wins over the old line, even when the old line names us.
    QTest::newRow("a chosen x-par2 stays")
        << head + "application/x-par2=other.desktop;\napplication/x-vorlan-par2=vorlan.desktop;\n"
        << head + "application/x-par2=other.desktop;\n";
    QTest::newRow("other sections untouched")
        << "[Added Associations]\napplication/x-vorlan-par2=vorlan.desktop;\n"
        << "[Added Associations]\napplication/x-vorlan-par2=vorlan.desktop;\n";
}

void FileAssociationsTest::legacyPar2DefaultMoves() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QCOMPARE(q(withLegacyPar2DefaultMoved(before.toStdString(), kDesktopEntryId)), after);
}

void FileAssociationsTest::legacyPar2DefaultOfTheInstalledEntryMovesSilently() {
    XdgHome home;
    QTemporaryDir prefix;
    const std::filesystem::path root = prefix.path().toStdString();
    // This entry beside bin is what makes root/bin/vorlan count as installed. The program file
    // itself is never created; its path is enough.
    writeAll(root / "share/applications" / installedDesktopEntryId(), "[Desktop Entry]\n");
    const std::string program = (root / "bin/vorlan").string();
    const AssociationFiles files = home.files();
    // What an earlier version's Preferences wrote.
    writeAll(files.mimeApps, "[Default Applications]\n"
                             "application/x-vorlan-par=io.github.vorlan.Vorlan.desktop;\n"
                             "application/x-vorlan-par2=io.github.vorlan.Vorlan.desktop;\n");
    // The one-argument form finds the user's files through the environment set by XdgHome. The
    // move happens inside this call, as a side effect of asking, and is checked in the file below.
    QVERIFY(vorlan::isAssociated(program));  // no offer at the next start
    QCOMPARE(q(readAll(files.mimeApps)),
             QStringLiteral("[Default Applications]\n"
                            "application/x-vorlan-par=io.github.vorlan.Vorlan.desktop;\n"
                            "application/x-par2=io.github.vorlan.Vorlan.desktop;\n"));
}

// Goes through the functions that take just the program's path, so the environment and the
// built-in logo supply the rest. A PNG file starts with one non-text byte followed by the letters
// PNG, hence the three characters from position 1.
void FileAssociationsTest::entryPointsUseTheCurrentUserAndTheLogo() {
    XdgHome home;
    QVERIFY(!vorlan::isAssociated(std::string("/usr/bin/vorlan")));
    vorlan::associateFileTypes(std::string("/usr/bin/vorlan"));
    QVERIFY(vorlan::isAssociated(std::string("/usr/bin/vorlan")));
    const AssociationFiles files = home.files();
    // The icon is the logo, a PNG.
    QCOMPARE(q(readAll(files.icon).substr(1, 3)), QStringLiteral("PNG"));
    QVERIFY(readAll(files.desktopEntry).find("Icon=" + files.icon.string()) != std::string::npos);
}

void FileAssociationsTest::installedProgramIsToldByItsPrefix() {
    QTemporaryDir prefix;
    const std::filesystem::path root = prefix.path().toStdString();
    const std::filesystem::path program = root / "bin/vorlan";
    // The prefix is the directory above bin. The steps below add one file at a time, so each
    // answer depends on that file alone.
    QVERIFY(!runsInstalled(program));  // a build tree: no share/applications beside bin
    writeAll(root / "share/applications/vorlan.desktop", "[Desktop Entry]\n");
    QVERIFY(!runsInstalled(program));  // only the installed entry's id counts
    writeAll(root / "share/applications" / installedDesktopEntryId(), "[Desktop Entry]\n");
    QVERIFY(runsInstalled(program));
    QVERIFY(!runsInstalled("bin/vorlan"));  // relative: no prefix to look in
    QCOMPARE(q(installedDesktopEntryId()), QStringLiteral("io.github.vorlan.Vorlan.desktop"));
}

void FileAssociationsTest::installedProgramOnlySetsTheDefault() {
    XdgHome home;
    QTemporaryDir prefix;
    const std::filesystem::path root = prefix.path().toStdString();
    writeAll(root / "share/applications" / installedDesktopEntryId(), "[Desktop Entry]\n");
    const std::string program = (root / "bin/vorlan").string();
    const AssociationFiles files = home.files();
    // The starting default names vorlan.desktop, the id a program outside an installed prefix
    // registers, and a foreign line that must survive.
    writeAll(files.mimeApps, "[Default Applications]\napplication/x-vorlan-par=vorlan.desktop;\n"
                             "text/plain=editor.desktop;\n");

    // The build tree's registration does not count for the installed program.
    QVERIFY(!vorlan::isAssociated(program));
    vorlan::associateFileTypes(program);
    // The first type is changed where it stands. The second had no line yet, so it lands at the
    // end of the section, after text/plain.
    QCOMPARE(q(readAll(files.mimeApps)),
             QStringLiteral("[Default Applications]\n"
                            "application/x-vorlan-par=io.github.vorlan.Vorlan.desktop;\n"
                            "text/plain=editor.desktop;\n"
                            "application/x-par2=io.github.vorlan.Vorlan.desktop;\n"));
    QVERIFY(vorlan::isAssociated(program));
    // Nothing else is written: the package brought the type, entry and icon.
    QVERIFY(!std::filesystem::exists(home.data()));

    // Overwrites the whole file, which also drops the x-par2 default, so nothing in it names the
    // installed entry any more.
    writeAll(files.mimeApps, "[Default Applications]\napplication/x-vorlan-par=other.desktop;\n");
    QVERIFY(!vorlan::isAssociated(program));
    QVERIFY(!isInstalledEntryDefault(files));
}

// The class is declared in this source file, not in a header, so the moc output has to be included
// here, after the class it refers to.
QTEST_MAIN(FileAssociationsTest)
#include "file_associations_test.moc"
