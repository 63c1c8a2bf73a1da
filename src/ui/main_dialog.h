// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ops/controller_view.h"
#include "ops/set_controller.h"
#include "ui/dialog_units.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vorlan {

class FileListModel;
class FileListView;
class FileMapWidget;
class LegendSwatch;
class ElidedLabel;
class MonitorBar;

// The application's window: the loaded set's file maps and legend, the list
// of its files, the command buttons and the progress band that long
// operations use. It is the set controller's view: every command and rule
// lives in the controller, and this class only shows what it is told,
// forwards clicks, and paints. Laid out in dialog units of its font; the
// list takes whatever height the window is given above its least height
// (taller by the progress band while busy), and the width has a lower limit.
// The list's current file and the maps' mark follow each other.
//
// Long operations run inside the handlers that start them and dispatch
// events through dispatchEvents, so Pause, Stop, hover texts, context menus
// and close requests are handled while they run; closing is refused then.
class MainDialog : public QDialog, public ControllerView {
    Q_OBJECT

public:
    // `commandLineFile`: the PAR file to load once the window shows (empty:
    // none). Restores the stored window position unless SHIFT is held.
    explicit MainDialog(std::string commandLineFile = {}, QWidget* parent = nullptr);
    ~MainDialog() override;

    SetController& controller() { return controller_; }

    // Heights of the client area without and with the progress band, for
    // the list's present height.
    int idleHeight() const;
    int busyHeight() const;

    // The file under `point` (window client coordinates) on either map.
    std::optional<std::size_t> hitTestDataMap(const QPoint& point) const;
    std::optional<std::size_t> hitTestParityMap(const QPoint& point) const;

    // UserInterface
    void showMessage(const std::string& text, MessageIcon icon) override;
    bool askYesNo(const std::string& text, MessageIcon icon) override;
    void setProgressRange(int low, int high) override;
    void setProgressPosition(int position) override;
    void setProgressText(const std::string& text) override;
    void setStopEnabled(bool enabled) override;
    void setPauseChecked(bool checked) override;
    void dispatchEvents(int maxEvents) override;
    void sleepFor(std::chrono::milliseconds duration) override;

    // ControllerView
    void playSound(CompletionSound sound) override;
    void setPauseEnabled(bool enabled) override;
    void setCommandButtons(const CommandButtonStates& states) override;
    void setBusyLayout(bool busy) override;
    void setParFileText(const std::string& text) override;
    void refreshMaps() override;
    void setMonitorBarVisible(bool visible) override;
    void showMonitorProgress(float usableFraction, float receivedFraction) override;
    void startMonitorTimer(std::chrono::milliseconds delay) override;
    bool cancelMonitorTimer() override;
    std::optional<std::string> chooseParFile(const std::string& initialDirectory) override;
    std::optional<CreateRequest> runCreateDialog(const std::vector<std::string>& paths) override;
    std::optional<CreateRequest> reopenCreateDialog(const CreateRequest& failed) override;
    bool confirmRenames(const std::vector<std::string>& currentNames,
                        const std::vector<std::string>& newNames) override;
    void runPreferences() override;
    bool isAssociated() override;
    void associateFileTypes() override;
    bool setClipboardText(const std::string& text) override;
    bool openFolder(const std::string& folder) override;
    WindowPlacement windowPlacement() override;
    void showConfirmation(const std::string& text) override;

public slots:
    // Escape: nothing while idle (a stray key must not end the program);
    // while busy, the refusal that closing gets.
    void reject() override;

signals:
    // A completion sound played; the two kinds stay apart for whoever
    // listens (the beep itself is the same).
    void soundPlayed(vorlan::CompletionSound sound);
    // Help (button or F1) and About were pressed; the windows that answer
    // them connect here.
    void helpRequested();
    void aboutRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // main_dialog_layout.cpp: the controls at their template places, their
    // tooltips, and the placement rules that follow the width.
    void buildControls();
    void buildFileList();
    void setToolTips();
    void orderTabStops();
    void layoutForWidth(int clientWidth);
    // Places the list and everything below it for the client height.
    void layoutForHeight(int clientHeight);
    void updateMinimumHeight();
    // Takes the height of the busy state `busy` (with or without the band)
    // and lays the window out for it. A band that would cross the screen's
    // bottom takes its room from the list, then by raising the window; both
    // are given back at the end of the operation.
    void placeForBusyState(bool busy);
    // The client width at which the summary line shows whole with
    // three-digit counts.
    int summaryFitWidth() const;
    void updateMinimumWidth();
    // Meets the stored outer width once the frame the window system adds is
    // known, and then (or with `fitScreen`) keeps the window within the
    // screen's width and height, the list giving up rows. A person may
    // still make it larger by hand.
    void settleWidth(bool fitScreen = false);

    void connectControls();
    void restorePlacement();
    void showHoverText(FileMap map, std::size_t index);
    void showHoverUnderCursor();
    void showFileMenu(FileMap map, std::size_t index, const QPoint& globalPosition);
    // The file chosen in the list or on a map: its line and its mark.
    void markFile(FileMap map, std::size_t index);
    // The title names the loaded set and, during an operation, how far it
    // has come ("42% - set - Vorlan").
    void updateTitle();
    // After an operation the focus goes back where the person left it, or
    // to the list when that control is now disabled.
    void restoreFocus();

    DialogUnits units_;
    // Heights of the parts above and below the list, without the band.
    int fixedHeight_ = 0;
    int bandHeight_ = 0;
    int listHeight_ = 0;
    bool busyLayout_ = false;
    // While busy: the list's idle height, and how far the window was raised.
    int idleListHeight_ = 0;
    int raisedForBand_ = 0;
    // The controls below the list, with their template tops.
    std::vector<std::pair<QWidget*, int>> lowerControls_;
    QPointer<QWidget> focusBeforeBusy_;
    bool focusToRestore_ = false;

    QLabel* parFileLabel_ = nullptr;
    QLineEdit* parFileEdit_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLineEdit* summaryEdit_ = nullptr;
    QFrame* legendFrame_ = nullptr;
    QLabel* legendText_ = nullptr;
    std::vector<LegendSwatch*> swatches_;  // Valid, Unknown, Missing, Corrupt, Error, Misnamed
    std::vector<QLabel*> swatchLabels_;    // in the same order
    QLabel* dataHeading_ = nullptr;
    QLineEdit* dataHoverEdit_ = nullptr;
    FileMapWidget* dataMap_ = nullptr;
    QLabel* parityHeading_ = nullptr;
    QLineEdit* parityHoverEdit_ = nullptr;
    FileMapWidget* parityMap_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* createButton_ = nullptr;
    QPushButton* checkButton_ = nullptr;
    QPushButton* checkAllButton_ = nullptr;
    QPushButton* fixNamesButton_ = nullptr;
    QPushButton* repairButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPushButton* aboutButton_ = nullptr;
    QPushButton* monitorButton_ = nullptr;
    QPushButton* prefsButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QFrame* separator_ = nullptr;
    QLabel* progressText_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    MonitorBar* monitorBar_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QLabel* fileListHeading_ = nullptr;
    QCheckBox* onlyDamagedBox_ = nullptr;
    ElidedLabel* confirmationLabel_ = nullptr;
    FileListModel* fileModel_ = nullptr;
    FileListView* fileList_ = nullptr;

    // The status line's own tooltip, while the line shows whole.
    QString summaryToolTip_;
    // The bar's value when the progress text was last painted with it.
    int barValueShown_ = -1;
    QTimer monitorTimer_;
    bool startupDone_ = false;
    // The stored outer width, until the frame is known and it can be met.
    std::optional<int> storedOuterWidth_;
    bool settlingWidth_ = false;
    bool frameKnown_ = false;
    QRect lastNormalFrame_;

    // Last: it talks to the widgets above from its first call on.
    SetController controller_;
};

} // namespace vorlan
