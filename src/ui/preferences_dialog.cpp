// SPDX-License-Identifier: MIT
#include "ui/preferences_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

#include <algorithm>

#include "app/file_system.h"
#include "app/options.h"
#include "app/settings_store.h"
#include "set/archive_state_memory.h"
#include "ui/help_dialog.h"

namespace vorlan {
namespace {

// Builds the preferences dialog from rectangles given in dialog units and carries the options
// between the settings and the controls. The constructor makes the controls, connects them, loads
// the stored options, refreshes the labels and writes the options straight back. While the dialog
// is open, a slider move only changes label texts; the options are stored again when accept()
// runs. Loading and storing share the constants below, so a slider step and a stored percentage
// convert by the same factor in both directions.
constexpr int kPercentPerStep = 5;
// Positions 1 to 20 at 5 % a step give 5 % to 100 %; position 0, no memory at all, cannot be
// chosen.
constexpr int kMemoryStepsMin = 1;
constexpr int kMemoryStepsMax = 20;
constexpr int kIntervalMin = 1;
constexpr int kIntervalMax = 60;

// The label belongs to `parent`, which deletes it, so callers may drop the returned pointer.
QLabel* staticText(QWidget* parent, const char* text, Qt::Alignment alignment, const QRect& rect) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setAlignment(alignment);
    label->setGeometry(rect);
    return label;
}

QLabel* heading(QWidget* parent, const char* text, const QRect& rect) {
    QLabel* label = staticText(parent, text, Qt::AlignCenter, rect);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

// `name` becomes the object name, by which the box can be found among the dialog's children.
// Position and height stay as given; only the right edge can move, when the text needs more room.
QCheckBox* checkBox(QWidget* parent, const char* name, const char* text, const QRect& rect) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    // The template's widths fit its own font; let the text decide here.
    box->setGeometry(rect.x(), rect.y(), std::max(rect.width(), box->sizeHint().width()),
                     rect.height());
    return box;
}

QSlider* trackbar(QWidget* parent, const char* name, int low, int high, int tickEvery,
                  const QRect& rect) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    // A new slider stands at 0, so a range that begins at 1 also moves it to 1. This happens
    // before any signal is connected.
    slider->setRange(low, high);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setTickInterval(tickEvery);
    slider->setGeometry(rect);
    return slider;
}

// Any stored value other than 0 shows as checked. Since writeChecked() stores only 0 or 1, a
// stored 5 turns into 1 as soon as the dialog has opened.
void setChecked(QCheckBox* box, const IntegerOption& option) {
    box->setChecked(readOption(option) != 0);
}

void writeChecked(const QCheckBox* box, const IntegerOption& option) {
    writeOption(option, box->isChecked() ? 1 : 0);
}

} // namespace

// Dividing before multiplying keeps the product within `totalMemory` for shares up to 100 %, so it
// cannot overflow. Position 10 of 8,589,934,592 bytes gives 85,899,345 × 50 = 4,294,967,250, which
// is 46 bytes short of half. `memoryPosition` must not be negative, as it is converted to
// unsigned.
std::string memoryUsageText(int memoryPosition, std::uint64_t totalMemory) {
    const std::uint64_t percent = static_cast<std::uint64_t>(memoryPosition) * kPercentPerStep;
    const std::uint64_t used = (totalMemory / 100) * percent;
    return formatSize(used) + " will be used (of " + formatSize(totalMemory) + " total)";
}

// Asks for the memory size once; the labels use that figure for as long as the dialog lives.
PreferencesDialog::PreferencesDialog(QWidget* parent)
    : PreferencesDialog(totalPhysicalMemory(), parent) {}

// The order of the calls matters. buildControls() comes first because the others use the pointers
// it sets, and readSettings() must precede writeSettings(), or the controls' starting values would
// replace the stored options.
PreferencesDialog::PreferencesDialog(std::uint64_t totalMemory, QWidget* parent)
    : QDialog(parent), units_(font()), totalMemory_(totalMemory) {
    setObjectName(QStringLiteral("preferencesDialog"));
    setWindowTitle(QStringLiteral("Vorlan preferences"));
    setFixedSize(units_.rect(0, 0, 381, 201).size());
    buildControls();
    connectControls();
    readSettings();
    // Needed although the sliders are connected: valueChanged is not emitted when a slider is set
    // to the value it already has, such as a stored interval of 1 s.
    updateLabels();
    writeSettings();
}

// The controls are children of the dialog, which deletes them; the members are plain pointers to
// them. Qt's Tab order follows the order of creation by default, so moving a block here also
// changes the keyboard path.
void PreferencesDialog::buildControls() {
    const DialogUnits& u = units_;
    heading(this, "General", u.rect(7, 7, 180, 18));
    fixAfterCheck_ = checkBox(this, "fixAfterCheck", "Automatically fix names after a c&heck",
                              u.rect(14, 29, 135, 10));
    fixBeforeRepair_ = checkBox(this, "fixBeforeRepair", "Automatically fix names before a &repair",
                                u.rect(14, 42, 141, 10));
    loadAfterCreate_ = checkBox(this, "loadAfterCreate", "&Load archives after creation",
                                u.rect(14, 55, 106, 10));
    rememberStates_ =
        checkBox(this, "rememberStates", "Remember archive &states", u.rect(14, 68, 95, 10));
    flushButton_ = new QPushButton(QStringLiteral("&Flush states"), this);
    flushButton_->setObjectName(QStringLiteral("flushStatesButton"));
    // Without auto-default, this button does not become the default one by taking the focus; OK
    // keeps that role.
    flushButton_->setAutoDefault(false);
    flushButton_->setGeometry(u.rect(117, 67, 63, 12));
    disableOverlappingIO_ = checkBox(this, "disableOverlappingIO", "&Disable overlapping I/O (slower)",
                                     u.rect(14, 82, 119, 10));
    highContrast_ = checkBox(this, "highContrastColors", "Use high &contrast color scheme for maps",
                             u.rect(14, 95, 145, 10));
    saveWindowPosition_ =
        checkBox(this, "saveWindowPos", "Save &window position", u.rect(14, 108, 85, 10));

    // Each heading's Alt key goes to the slider below it.
    QLabel* intervalHeading =
        heading(this, "Download &Monitor Check Interval (seconds)", u.rect(7, 124, 180, 18));
    staticText(this, "1s", Qt::AlignLeft | Qt::AlignTop, u.rect(39, 146, 8, 8));
    staticText(this, "60s", Qt::AlignLeft | Qt::AlignTop, u.rect(173, 146, 12, 8));
    // The text is only a start value; updateLabels() replaces it before the constructor ends.
    intervalLabel_ = staticText(this, "10s", Qt::AlignCenter, u.rect(7, 156, 26, 21));
    intervalLabel_->setObjectName(QStringLiteral("intervalLabel"));
    intervalSlider_ = trackbar(this, "intervalSlider", kIntervalMin, kIntervalMax, 5,
                               u.rect(35, 156, 153, 21));
    intervalHeading->setBuddy(intervalSlider_);

    heading(this, "Do the following after loading a parity set", u.rect(194, 7, 180, 18));
    checkOnLoad_ =
        checkBox(this, "checkOnLoad", "&Automatically check the set", u.rect(201, 31, 103, 10));
    repairAfterLoad_ = checkBox(this, "repairAfterLoad",
                                "Automatically repair the set (&includes check)",
                                u.rect(201, 44, 158, 10));

    QLabel* memoryHeading =
        heading(this, "Memor&y Consumption (% of total physical RAM)", u.rect(194, 60, 180, 18));
    staticText(this, "5%", Qt::AlignLeft | Qt::AlignTop, u.rect(225, 82, 12, 8));
    staticText(this, "50%", Qt::AlignLeft | Qt::AlignTop, u.rect(292, 82, 16, 8));
    staticText(this, "100%", Qt::AlignLeft | Qt::AlignTop, u.rect(353, 82, 20, 8));
    memoryPercentLabel_ = staticText(this, "50%", Qt::AlignCenter, u.rect(194, 92, 26, 21));
    memoryPercentLabel_->setObjectName(QStringLiteral("memoryPercentLabel"));
    memorySlider_ = trackbar(this, "memorySlider", kMemoryStepsMin, kMemoryStepsMax, 1,
                             u.rect(221, 92, 153, 21));
    memoryHeading->setBuddy(memorySlider_);
    memoryUsageLabel_ = staticText(this, "", Qt::AlignCenter, u.rect(194, 114, 180, 8));
    memoryUsageLabel_->setObjectName(QStringLiteral("memoryUsageLabel"));

    heading(this, "File Associations", u.rect(194, 130, 180, 18));
    associatePar_ =
        checkBox(this, "associatePAR", "Associa&te with PAR files", u.rect(201, 154, 91, 10));
    associateSfv_ =
        checkBox(this, "associateSFV", "Associate with SFV files", u.rect(201, 165, 92, 10));
    // The format choice below takes up the same place in the dialog.
    associateSfv_->setEnabled(false);
    associateSfv_->hide();
    // Made before its label, so that the label can take it as buddy in the same statement.
    newSetFormat_ = new QComboBox(this);
    staticText(this, "Format of new s&ets", Qt::AlignLeft | Qt::AlignVCenter, u.rect(201, 166, 70, 12))
        ->setBuddy(newSetFormat_);
    newSetFormat_->setObjectName(QStringLiteral("newSetFormat"));
    // The order is part of the mapping: readSettings() and writeSettings() take index 0 as PAR 2.0
    // and index 1 as PAR 1.
    newSetFormat_->addItems({QStringLiteral("PAR 2.0"), QStringLiteral("PAR 1")});
    newSetFormat_->setGeometry(u.rect(274, 166, 60, 12));

    okButton_ = new QPushButton(QStringLiteral("&OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    okButton_->setGeometry(u.rect(138, 182, 50, 12));
    cancelButton_ = new QPushButton(QStringLiteral("Ca&ncel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setAutoDefault(false);
    cancelButton_->setGeometry(u.rect(194, 182, 50, 12));
}

// The check boxes use clicked, which Qt emits for a click but not for setChecked(). Clearing one
// box therefore does not set off the other's handler, and readSettings() can load both without
// either clearing the other.
void PreferencesDialog::connectControls() {
    // Repairing includes a check, so the two after-load choices exclude each
    // other: a click on either, checking or unchecking it, clears the other.
    connect(checkOnLoad_, &QCheckBox::clicked, this, [this] { repairAfterLoad_->setChecked(false); });
    connect(repairAfterLoad_, &QCheckBox::clicked, this, [this] { checkOnLoad_->setChecked(false); });
    connect(memorySlider_, &QSlider::valueChanged, this, &PreferencesDialog::updateLabels);
    connect(intervalSlider_, &QSlider::valueChanged, this, &PreferencesDialog::updateLabels);
    // Opens the store at each click and acts on it directly, so a later Cancel does not bring the
    // states back.
    connect(flushButton_, &QPushButton::clicked, this, [] {
        SettingsStore store = SettingsStore::forCurrentUser();
        flushArchiveStates(store);
    });
    // This reaches the accept() override, which stores the options; reject() is QDialog's own and
    // leaves in place what the constructor wrote.
    connect(okButton_, &QPushButton::clicked, this, &PreferencesDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &PreferencesDialog::reject);
    // A shortcut's default context is its window, so F1 works whichever control of the dialog has
    // the focus.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { showModalHelp(this); });
}

void PreferencesDialog::readSettings() {
    setChecked(checkOnLoad_, options::checkOnLoad);
    setChecked(fixAfterCheck_, options::fixAfterCheck);
    setChecked(fixBeforeRepair_, options::fixBeforeRepair);
    setChecked(rememberStates_, options::rememberStates);
    setChecked(repairAfterLoad_, options::repairAfterLoad);
    setChecked(associatePar_, options::associatePAR);
    setChecked(loadAfterCreate_, options::loadAfterCreate);
    // The trackbars clamp what they are given to their ranges.
    const std::uint32_t memoryPercent = readOption(options::memoryPercent);
    // The division drops the remainder and the cap holds the top: 250 % gives 50, cut to 20, which
    // is 100 %. A stored 3 % gives 0, which the slider raises to 1, so it becomes 5 %.
    memorySlider_->setValue(static_cast<int>(std::min<std::uint32_t>(
        memoryPercent / kPercentPerStep, static_cast<std::uint32_t>(kMemoryStepsMax))));
    const std::uint32_t interval = readOption(options::downloadMonitorInterval);
    // The cap has to come before the cast: 4,294,967,295 would otherwise turn into -1 and end up
    // at 1 s instead of 60 s.
    intervalSlider_->setValue(static_cast<int>(
        std::min<std::uint32_t>(interval, static_cast<std::uint32_t>(kIntervalMax))));
    setChecked(disableOverlappingIO_, options::disableOverlappingIO);
    setChecked(highContrast_, options::highContrastColors);
    setChecked(saveWindowPosition_, options::saveWindowPos);
    // Only a stored 1 selects PAR 1; any other value shows as PAR 2.0.
    newSetFormat_->setCurrentIndex(readOption(options::newSetFormat) == 1 ? 1 : 0);
}

// Stores the options whether or not they changed, so the controls must have been loaded first.
void PreferencesDialog::writeSettings() const {
    writeChecked(checkOnLoad_, options::checkOnLoad);
    writeChecked(fixAfterCheck_, options::fixAfterCheck);
    writeChecked(fixBeforeRepair_, options::fixBeforeRepair);
    writeChecked(rememberStates_, options::rememberStates);
    writeChecked(repairAfterLoad_, options::repairAfterLoad);
    writeChecked(associatePar_, options::associatePAR);
    writeChecked(loadAfterCreate_, options::loadAfterCreate);
    // Stores a percentage, not the slider position: position 3 is written as 15.
    writeOption(options::memoryPercent,
                static_cast<std::uint32_t>(memorySlider_->value() * kPercentPerStep));
    writeOption(options::downloadMonitorInterval,
                static_cast<std::uint32_t>(intervalSlider_->value()));
    writeChecked(disableOverlappingIO_, options::disableOverlappingIO);
    writeChecked(highContrast_, options::highContrastColors);
    writeChecked(saveWindowPosition_, options::saveWindowPos);
    // The reverse of the mapping in readSettings(): index 1 is stored as 1, anything else as 2, so
    // an unknown stored value such as 7 becomes 2.
    writeOption(options::newSetFormat, newSetFormat_->currentIndex() == 1 ? 1 : 2);
}

void PreferencesDialog::updateLabels() {
    const int memoryPosition = memorySlider_->value();
    // arg() replaces only %1 and leaves the last percent sign, so position 10 reads "50%".
    memoryPercentLabel_->setText(QStringLiteral("%1%").arg(memoryPosition * kPercentPerStep));
    memoryUsageLabel_->setText(
        QString::fromStdString(memoryUsageText(memoryPosition, totalMemory_)));
    intervalLabel_->setText(QStringLiteral("%1s").arg(intervalSlider_->value()));
}

// Stores before closing, so the new options are in place by the time exec() returns.
void PreferencesDialog::accept() {
    writeSettings();
    QDialog::accept();
}

// The result of exec() is not needed, since options are stored on Cancel too, by the constructor.
void runPreferencesDialog(QWidget* parent) {
    PreferencesDialog dialog(parent);
    dialog.exec();
}

} // namespace vorlan
