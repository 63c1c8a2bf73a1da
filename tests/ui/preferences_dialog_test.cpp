// SPDX-License-Identifier: MIT
// The preferences dialog: settings read into the controls, written back at
// once (normalised), the excluding after-load boxes, Flush states, OK and
// Cancel.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include "app/options.h"
#include "app/settings_store.h"
#include "set/archive_state_memory.h"
#include "ui/preferences_dialog.h"
#include "ui_test_support.h"

using namespace vorlan;

namespace {

// Passed to readInteger as the fallback, so it must stay different from the values these tests
// expect to find stored.
constexpr std::uint32_t kAbsent = 0xDEADBEEF;

// The value as stored, or kAbsent: tells a stored default from no value.
std::uint32_t stored(const IntegerOption& option) {
    return SettingsStore::forCurrentUser().readInteger(kOptionsSection, option.name, kAbsent);
}

// The options whose defaults must be stored by merely opening the dialog. newSetFormat isn't among
// them; the OK test checks it separately. An option added here needs a defaultValue that the
// dialog writes back unchanged.
const IntegerOption* const kDialogOptions[] = {
    &options::checkOnLoad,     &options::fixAfterCheck,        &options::fixBeforeRepair,
    &options::rememberStates,  &options::repairAfterLoad,      &options::associatePAR,
    &options::loadAfterCreate, &options::memoryPercent,        &options::downloadMonitorInterval,
    &options::disableOverlappingIO, &options::highContrastColors, &options::saveWindowPos,
};

template <typename Widget>
Widget* child(const QDialog& dialog, const char* name) {
    // Looks the control up by object name, so renaming one in the dialog breaks these tests at run
    // time, not at compile time. qFatal ends the program, which is why callers use the result
    // without a null check.
    auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no child %s", name);
    return widget;
}

} // namespace

// Each test creates its PrivateSettings before it touches an option or opens a dialog, so values
// stored by one test don't decide the result of another. Being declared first, it also outlives
// the dialogs. Most checks compare two views of the same setting: the control or label in the
// dialog, and the stored value read through stored().
class PreferencesDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testing::muteOffscreenPlatformNotices(); }
    void openingStoresEveryDefaultEvenWhenCancelled();
    void storedValuesAreNormalisedAtOpen_data();
    void storedValuesAreNormalisedAtOpen();
    void memoryLineDropsTheRemainder();
    void afterLoadBoxesExcludeEachOther();
    void okWritesTheControlsAndCancelDoesNot();
    void flushStatesTakesEffectEvenWhenCancelled();
    void everyControlHasItsOwnAltKey();
};

void PreferencesDialogTest::openingStoresEveryDefaultEvenWhenCancelled() {
    testing::PrivateSettings settings;
    // Nothing may be stored at the start, otherwise the check at the end couldn't show that
    // opening the dialog wrote the defaults.
    for (const IntegerOption* option : kDialogOptions) QCOMPARE(stored(*option), kAbsent);
    {
        // The first argument is the total memory in bytes; 536870912 is the 512.00MB that the
        // usage line reports.
        PreferencesDialog dialog(536870912, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Vorlan preferences"));
        // The SFV box is there, disabled and hidden.
        auto* sfv = child<QCheckBox>(dialog, "associateSFV");
        QVERIFY(!sfv->isEnabled());
        // isHidden() rather than !isVisible(): the dialog is never shown here, so isVisible()
        // would be false for its other children too.
        QVERIFY(sfv->isHidden());
        QCOMPARE(child<QLabel>(dialog, "memoryPercentLabel")->text(), QStringLiteral("10%"));
        QCOMPARE(child<QLabel>(dialog, "intervalLabel")->text(), QStringLiteral("10s"));
        dialog.reject();
    }
    // Read only after the dialog was rejected and destroyed, so the values come from opening it
    // and Cancel didn't take them back.
    for (const IntegerOption* option : kDialogOptions) {
        QVERIFY2(stored(*option) == option->defaultValue, option->name.data());
    }
}

void PreferencesDialogTest::storedValuesAreNormalisedAtOpen_data() {
    QTest::addColumn<uint>("memoryPercent");
    QTest::addColumn<uint>("interval");
    QTest::addColumn<uint>("storedMemory");
    QTest::addColumn<uint>("storedInterval");
    QTest::addColumn<QString>("memoryLabel");
    QTest::addColumn<QString>("intervalLabel");
    // Memory goes down to a multiple of 5 and stays within 5 to 100, the interval within 1 to 60.
    // So 7 becomes 5, 12 becomes 10, and 0 is raised to 5, because the slider's lowest position is
    // one step of 5 percent.
    QTest::newRow("7% and 0s") << 7u << 0u << 5u << 1u << "5%" << "1s";
    QTest::newRow("12% and 61s") << 12u << 61u << 10u << 60u << "10%" << "60s";
    QTest::newRow("0%") << 0u << 30u << 5u << 30u << "5%" << "30s";
    QTest::newRow("above 100%") << 250u << 1u << 100u << 1u << "100%" << "1s";
    // 0xFFFFFFF0 would be -16 as a signed int and end up at the lower limit. Expecting 100 and 60
    // requires the limit to be applied to the unsigned value.
    QTest::newRow("huge") << 0xFFFFFFF0u << 0xFFFFFFF0u << 100u << 60u << "100%" << "60s";
}

void PreferencesDialogTest::storedValuesAreNormalisedAtOpen() {
    QFETCH(uint, memoryPercent);
    QFETCH(uint, interval);
    testing::PrivateSettings settings;
    // Written before the dialog is built, since its constructor does the reading and the
    // normalising.
    writeOption(options::memoryPercent, memoryPercent);
    writeOption(options::downloadMonitorInterval, interval);
    writeOption(options::checkOnLoad, 0);
    writeOption(options::highContrastColors, 1);
    PreferencesDialog dialog(536870912, nullptr);
    // QTEST compares with the named column of the current data row, so these columns need no
    // QFETCH.
    QTEST(stored(options::memoryPercent), "storedMemory");
    QTEST(stored(options::downloadMonitorInterval), "storedInterval");
    QTEST(child<QLabel>(dialog, "memoryPercentLabel")->text(), "memoryLabel");
    QTEST(child<QLabel>(dialog, "intervalLabel")->text(), "intervalLabel");
    QVERIFY(!child<QCheckBox>(dialog, "checkOnLoad")->isChecked());
    QVERIFY(child<QCheckBox>(dialog, "highContrastColors")->isChecked());
    // A stored 0 must survive opening: only a missing value is replaced by the default, which for
    // this box is checked.
    QCOMPARE(stored(options::checkOnLoad), 0u);
    QCOMPARE(stored(options::highContrastColors), 1u);
}

void PreferencesDialogTest::memoryLineDropsTheRemainder() {
    // 512 MiB at 50 %: (536870912 / 100) * 50 = 268435450 bytes.
    QCOMPARE(QString::fromStdString(memoryUsageText(10, 536870912)),
             QStringLiteral("256.00MB will be used (of 512.00MB total)"));
    // Position 1 means 5 percent: 1000 / 100 = 10, times 5 gives 50 bytes.
    QCOMPARE(QString::fromStdString(memoryUsageText(1, 1000)),
             QStringLiteral("50 bytes will be used (of 1000 bytes total)"));

    testing::PrivateSettings settings;
    PreferencesDialog dialog(536870912, nullptr);
    auto* memory = child<QSlider>(dialog, "memorySlider");
    // Positions 1 to 20 stand for 5 to 100 percent in steps of 5, so position 10 below is shown as
    // 50%.
    QCOMPARE(memory->minimum(), 1);
    QCOMPARE(memory->maximum(), 20);
    memory->setValue(10);
    QCOMPARE(child<QLabel>(dialog, "memoryPercentLabel")->text(), QStringLiteral("50%"));
    QCOMPARE(child<QLabel>(dialog, "memoryUsageLabel")->text(),
             QStringLiteral("256.00MB will be used (of 512.00MB total)"));
    auto* interval = child<QSlider>(dialog, "intervalSlider");
    QCOMPARE(interval->minimum(), 1);
    QCOMPARE(interval->maximum(), 60);
    interval->setValue(42);
    QCOMPARE(child<QLabel>(dialog, "intervalLabel")->text(), QStringLiteral("42s"));
}

void PreferencesDialogTest::afterLoadBoxesExcludeEachOther() {
    testing::PrivateSettings settings;
    PreferencesDialog dialog(536870912, nullptr);
    dialog.show();
    auto* check = child<QCheckBox>(dialog, "checkOnLoad");
    auto* repair = child<QCheckBox>(dialog, "repairAfterLoad");
    // The starting state comes from the defaults, as nothing was stored before the dialog opened.
    QVERIFY(check->isChecked());
    QVERIFY(!repair->isChecked());

    QTest::mouseClick(repair, Qt::LeftButton);
    QVERIFY(repair->isChecked());
    QVERIFY(!check->isChecked());
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(check->isChecked());
    QVERIFY(!repair->isChecked());
    // Unchecking one clears the other as well.
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(!check->isChecked());
    QVERIFY(!repair->isChecked());
}

void PreferencesDialogTest::okWritesTheControlsAndCancelDoesNot() {
    testing::PrivateSettings settings;
    {
        PreferencesDialog dialog(536870912, nullptr);
        dialog.show();
        QTest::mouseClick(child<QCheckBox>(dialog, "fixAfterCheck"), Qt::LeftButton);
        child<QSlider>(dialog, "memorySlider")->setValue(4);
        dialog.reject();
    }
    // 0 and 10 are the defaults written when the dialog opened, not kAbsent. The click and the
    // slider move before reject() left no trace.
    QCOMPARE(stored(options::fixAfterCheck), 0u);
    QCOMPARE(stored(options::memoryPercent), 10u);
    {
        PreferencesDialog dialog(536870912, nullptr);
        dialog.show();
        // The box starts unchecked again because the first dialog was cancelled, so one click
        // turns it on. saveWindowPos starts checked, and its click turns it off.
        QTest::mouseClick(child<QCheckBox>(dialog, "fixAfterCheck"), Qt::LeftButton);
        QTest::mouseClick(child<QCheckBox>(dialog, "saveWindowPos"), Qt::LeftButton);
        // Position 4 is 4 * 5 = 20 percent, the value expected in the store below; the interval
        // slider is stored in seconds as it stands.
        child<QSlider>(dialog, "memorySlider")->setValue(4);
        child<QSlider>(dialog, "intervalSlider")->setValue(25);
        QCOMPARE(child<QComboBox>(dialog, "newSetFormat")->currentText(), QStringLiteral("PAR 2.0"));
        child<QComboBox>(dialog, "newSetFormat")->setCurrentText(QStringLiteral("PAR 1"));
        QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        QCOMPARE(dialog.result(), static_cast<int>(QDialog::Accepted));
    }
    // "PAR 1" is stored as 1. The combo box was set by its text, so the check doesn't depend on
    // the order of its entries.
    QCOMPARE(stored(options::newSetFormat), 1u);
    QCOMPARE(stored(options::fixAfterCheck), 1u);
    QCOMPARE(stored(options::saveWindowPos), 0u);
    QCOMPARE(stored(options::memoryPercent), 20u);
    QCOMPARE(stored(options::downloadMonitorInterval), 25u);
}

void PreferencesDialogTest::flushStatesTakesEffectEvenWhenCancelled() {
    testing::PrivateSettings settings;
    SettingsStore store = SettingsStore::forCurrentUser();
    ArchiveStates states;
    states.capacity = 7;
    states.records.push_back({1000, std::vector<std::uint8_t>(16, 0xAB), {1, 1}, {1}});
    writeArchiveStates(store, states);
    // Proves that the record reached the store; without this, the empty list at the end could pass
    // with no flush at all.
    QCOMPARE(readArchiveStates(store).records.size(), std::size_t{1});

    PreferencesDialog dialog(536870912, nullptr);
    dialog.show();
    QTest::mouseClick(child<QPushButton>(dialog, "flushStatesButton"), Qt::LeftButton);
    // The flush belongs to the button click itself, not to OK, so rejecting the dialog afterwards
    // must not bring the record back.
    dialog.reject();
    const ArchiveStates after = readArchiveStates(store);
    QVERIFY(after.records.empty());
    // The capacity of 7 written above is gone as well: flushing returns it to the default instead
    // of just emptying the records.
    QCOMPARE(after.capacity, kDefaultArchiveStateCapacity);
}

void PreferencesDialogTest::everyControlHasItsOwnAltKey() {
    testing::PrivateSettings settings;
    PreferencesDialog dialog;
    const QStringList problems = testing::altKeyProblems(dialog);
    // The problems are joined into the failure message, so one run names all that altKeyProblems
    // returned.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

QTEST_MAIN(PreferencesDialogTest)
#include "preferences_dialog_test.moc"
