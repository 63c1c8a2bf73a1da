// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "ui/dialog_units.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace vorlan {

// "%s will be used (of %s total)": the share `memoryPosition` × 5 % of
// `totalMemory`, computed as (total / 100) × percent so the remainder of
// the division is dropped, in the size texts of formatSize.
std::string memoryUsageText(int memoryPosition, std::uint64_t totalMemory);

// The preferences dialog. Every setting of section "Options" it edits is
// read into its control when the dialog opens and written back from the
// controls at once, normalised by them (a memory share of 7 % becomes 5 %,
// an interval of 0 s becomes 1 s), even if the person then cancels; OK
// writes them again, Cancel writes nothing more. Flush states empties the
// archive state memory at once. The SFV box is kept hidden and disabled.
class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    // `totalMemory`: bytes of physical memory shown beside the memory share.
    explicit PreferencesDialog(QWidget* parent = nullptr);
    PreferencesDialog(std::uint64_t totalMemory, QWidget* parent);

    // Writes every setting from the controls, in a fixed order.
    void writeSettings() const;

public slots:
    void accept() override;

private:
    void buildControls();
    void connectControls();
    void readSettings();
    void updateLabels();

    DialogUnits units_;
    std::uint64_t totalMemory_;

    QCheckBox* fixAfterCheck_ = nullptr;
    QCheckBox* fixBeforeRepair_ = nullptr;
    QCheckBox* loadAfterCreate_ = nullptr;
    QCheckBox* rememberStates_ = nullptr;
    QPushButton* flushButton_ = nullptr;
    QCheckBox* disableOverlappingIO_ = nullptr;
    QCheckBox* highContrast_ = nullptr;
    QCheckBox* saveWindowPosition_ = nullptr;
    QLabel* intervalLabel_ = nullptr;
    QSlider* intervalSlider_ = nullptr;
    QCheckBox* checkOnLoad_ = nullptr;
    QCheckBox* repairAfterLoad_ = nullptr;
    QLabel* memoryPercentLabel_ = nullptr;
    QSlider* memorySlider_ = nullptr;
    QLabel* memoryUsageLabel_ = nullptr;
    QCheckBox* associatePar_ = nullptr;
    QCheckBox* associateSfv_ = nullptr;
    QComboBox* newSetFormat_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// Runs the dialog modally over `parent`; it writes the settings itself.
void runPreferencesDialog(QWidget* parent);

} // namespace vorlan
