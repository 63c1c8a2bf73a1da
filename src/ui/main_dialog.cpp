// SPDX-License-Identifier: MIT
#include "ui/main_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QUrl>

#include <algorithm>

#include "app/command_line.h"
#include "app/display_text.h"
#include "app/options.h"
#include "ui/about_box.h"
#include "ui/app_icon.h"
#include "ui/create_parity_dialog.h"
#include "ui/desktop_association.h"
#include "ui/elided_label.h"
#include "ui/help_dialog.h"
#include "ui/info_windows.h"
#include "ui/preferences_dialog.h"
#include "ui/edge_snapping.h"
#include "ui/file_list_filter.h"
#include "ui/file_list_model.h"
#include "ui/file_list_view.h"
#include "ui/file_map_widget.h"
#include "ui/legend_swatch.h"
#include "ui/menu_mnemonics.h"
#include "ui/message_boxes.h"
#include "ui/monitor_bar.h"
#include "ui/par_file_chooser.h"
#include "ui/rename_confirmation_dialog.h"
#include "ui/status_texts.h"

namespace vorlan {
namespace {

// The value of a window coordinate that was never stored.
constexpr std::uint32_t kNoPosition = 12345;
// Slices of a pause's sleep, so the window stays responsive meanwhile.
constexpr std::chrono::milliseconds kSleepSlice(10);

const char* const kShiftReset =
    "You were holding down the SHIFT key, so Vorlan\nhas reset your window position for you.";

QString toQString(const std::string& text) { return QString::fromStdString(text); }

void setEditText(QLineEdit* edit, const std::string& text) {
    edit->setText(toQString(text));
    // Setting a text leaves the cursor at its end, which would scroll a long line; back at 0 the
    // field shows its beginning.
    edit->setCursorPosition(0);
}

// A line that may be wider than its field: with its gaps narrowed, and cut
// with an ellipsis when still too wide; the whole line is the tooltip.
void setFittedEditText(QLineEdit* edit, const std::string& text, const QString& toolTip) {
    QString shown = toQString(text);
    // The field's frame and its text margins of 2 pixels each side.
    const int room = edit->contentsRect().width() - edit->textMargins().left() -
                     edit->textMargins().right() - 2 * 2 - 1;
    const QFontMetrics metrics = edit->fontMetrics();
    if (metrics.horizontalAdvance(shown) > room) {
        // Each run of four spaces becomes two, so a gap of eight becomes four. The elision after
        // it changes nothing if the narrowed line now fits.
        shown.replace(QStringLiteral("    "), QStringLiteral("  "));
        shown = metrics.elidedText(shown, Qt::ElideRight, room);
    }
    edit->setText(shown);
    edit->setCursorPosition(0);
    // The caller's tooltip stays only while the line is shown exactly as given; a narrowed or cut
    // line puts its full text there instead.
    edit->setToolTip(shown == toQString(text) ? toolTip : toQString(text));
}

} // namespace

// The steps depend on their order: buildControls creates the widgets that the later ones use, and
// the minimum width is set before restorePlacement compares the stored width with it. The
// controller gets this dialog as its view while the widgets do not exist yet, so it is first put
// to work at the end.
MainDialog::MainDialog(std::string commandLineFile, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      units_(font()),
      controller_(*this, std::move(commandLineFile)) {
    setWindowTitle(QStringLiteral("Vorlan"));
    setWindowIcon(applicationIcon());
    setObjectName(QStringLiteral("mainDialog"));
    buildControls();
    setToolTips();
    // Kept because setFittedEditText replaces the field's tooltip when the summary is cut;
    // refreshMaps passes this one back for when it fits again.
    summaryToolTip_ = summaryEdit_->toolTip();
    // The maps read the list's copy of the records: painting and hovering
    // never go back to the set.
    dataMap_->setSource([this] { return fileModel_->maplets(FileMap::Data); });
    parityMap_->setSource([this] { return fileModel_->maplets(FileMap::Parity); });
    orderTabStops();
    connectControls();
    updateMinimumWidth();
    restorePlacement();
    setAcceptDrops(true);
    parFileEdit_->setText(QStringLiteral("No file loaded"));
    // A hidden widget gets its resize event when it is shown, so the first layout is asked for
    // here.
    layoutForWidth(width());
    controller_.setBusy(false);
    loadButton_->setFocus();
}

MainDialog::~MainDialog() = default;

// The command buttons pass their command on to the controller, which answers through the
// UserInterface and ControllerView methods below. Signals from the maps and the list are joined
// here too, so that a file chosen in one place is marked in the others.
void MainDialog::connectControls() {
    connect(loadButton_, &QPushButton::clicked, this, [this] { controller_.loadCommand(); });
    connect(createButton_, &QPushButton::clicked, this, [this] { controller_.createCommand(); });
    connect(checkButton_, &QPushButton::clicked, this, [this] { controller_.checkCommand(); });
    connect(checkAllButton_, &QPushButton::clicked, this,
            [this] { controller_.checkAllCommand(); });
    connect(fixNamesButton_, &QPushButton::clicked, this,
            [this] { controller_.fixNamesCommand(); });
    connect(repairButton_, &QPushButton::clicked, this, [this] { controller_.repairCommand(); });
    connect(monitorButton_, &QPushButton::clicked, this,
            [this] { controller_.startMonitorCommand(); });
    connect(prefsButton_, &QPushButton::clicked, this, [this] { controller_.prefsCommand(); });
    // Goes through closeEvent like the title bar's close box, so the controller can refuse here as
    // well.
    connect(closeButton_, &QPushButton::clicked, this, [this] { close(); });
    connect(stopButton_, &QPushButton::clicked, this, [this] { controller_.stopCommand(); });
    // Connected to clicked, not toggled: setPauseChecked changes the button from code, which emits
    // toggled and so renames it, but sends no pause command back to the controller.
    connect(pauseButton_, &QPushButton::clicked, this,
            [this](bool checked) { controller_.pauseCommand(checked); });
    // The button says what pressing it does next.
    connect(pauseButton_, &QPushButton::toggled, this, [this](bool checked) {
        pauseButton_->setText(checked ? QStringLiteral("Res&ume") : QStringLiteral("Pa&use"));
    });
    // The button and the help key both emit helpRequested, which toggles one Help window: a second
    // request while it is open closes it.
    connect(helpButton_, &QPushButton::clicked, this, &MainDialog::helpRequested);
    connect(aboutButton_, &QPushButton::clicked, this, &MainDialog::aboutRequested);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &MainDialog::helpRequested);
    // A child of this dialog, which deletes it; no member has to hold it.
    auto* infoWindows = new InfoWindows(this);
    connect(this, &MainDialog::helpRequested, infoWindows, &InfoWindows::toggleHelp);
    connect(this, &MainDialog::aboutRequested, infoWindows, &InfoWindows::toggleAbout);

    // An index counts within one map, so each handler captures its map and passes map->map() along
    // with the index.
    for (FileMapWidget* map : {dataMap_, parityMap_}) {
        connect(map, &FileMapWidget::fileHovered, this,
                [this, map](std::size_t index) { showHoverText(map->map(), index); });
        connect(map, &FileMapWidget::fileMenuRequested, this,
                [this, map](std::size_t index, const QPoint& position) {
                    showFileMenu(map->map(), index, position);
                });
        // A choice on a map is marked and then selected in the list; a choice in the list comes
        // back through markFile, so that the maps and the list follow each other.
        connect(map, &FileMapWidget::fileSelected, this, [this, map](std::size_t index) {
            markFile(map->map(), index);
            fileList_->selectFile(map->map(), index);
        });
    }
    connect(fileList_, &FileListView::fileSelected, this, &MainDialog::markFile);
    connect(fileList_, &FileListView::fileMenuRequested, this, &MainDialog::showFileMenu);
    connect(onlyDamagedBox_, &QCheckBox::toggled, this, [this](bool only) {
        fileList_->filter()->setOnlyDamaged(only);
        // The first file shown is current, so the keyboard starts there.
        if (!fileList_->currentIndex().isValid() && fileList_->model()->rowCount() > 0) {
            fileList_->setCurrentIndex(fileList_->model()->index(0, 0));
        }
        fileList_->scrollTo(fileList_->currentIndex());
    });

    // Each tick has to be ordered anew through startMonitorTimer; a timer that has fired stays
    // idle.
    monitorTimer_.setSingleShot(true);
    connect(&monitorTimer_, &QTimer::timeout, this, [this] { controller_.monitorTick(); });
}

// Does nothing unless the saved position is wanted. The stored width is optional: with x and y
// alone the window moves and keeps its size.
void MainDialog::restorePlacement() {
    if (!readFlag(options::saveWindowPos)) return;
    // The three values are read unsigned, so that kNoPosition can be compared before the casts: a
    // window at -100 is stored as 4294967196 and becomes -100 again in move().
    std::uint32_t x = readOption(options::windowX);
    std::uint32_t y = readOption(options::windowY);
    std::uint32_t w = readOption(options::windowW);
    // Asks the window system for the keys held right now; the modifiers Qt remembers come from
    // events, and this runs before the dialog has received any.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) {
        showMessageBox(nullptr, kShiftReset, MessageIcon::Information);
        // Sends the code into the return below, so the window keeps its default place and size.
        // The stored options themselves are not changed here.
        x = y = w = kNoPosition;
    }
    // One missing coordinate is enough to leave the window where it is, and the stored width is
    // then ignored too.
    if (x == kNoPosition || y == kNoPosition) return;
    // Stored as unsigned 32-bit; a window left of or above the origin comes
    // back negative.
    move(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    if (w != kNoPosition) {
        // Taken as the client width until the frame is known (settleWidth).
        storedOuterWidth_ = static_cast<std::int32_t>(w);
        // A stored width below the minimum, even a negative one, ends up as the minimum.
        resize(std::max(minimumWidth(), *storedOuterWidth_), height());
    }
}

// `point` is in this dialog's coordinates, while fileAt expects the map's own, hence the mapping.
std::optional<std::size_t> MainDialog::hitTestDataMap(const QPoint& point) const {
    return dataMap_->fileAt(dataMap_->mapFrom(this, point));
}

std::optional<std::size_t> MainDialog::hitTestParityMap(const QPoint& point) const {
    return parityMap_->fileAt(parityMap_->mapFrom(this, point));
}

// --- UserInterface ---------------------------------------------------------

void MainDialog::showMessage(const std::string& text, MessageIcon icon) {
    showMessageBox(this, text, icon);
}

bool MainDialog::askYesNo(const std::string& text, MessageIcon icon) {
    return askYesNoBox(this, text, icon);
}

void MainDialog::setProgressRange(int low, int high) { progressBar_->setRange(low, high); }

void MainDialog::setProgressPosition(int position) {
    // A bar takes no position outside its range; the nearest end stands in.
    const int before = progressBar_->value();
    // With a range of 0 to 100, a position of 130 is shown as 100.
    progressBar_->setValue(std::clamp(position, progressBar_->minimum(), progressBar_->maximum()));
    // The title carries the percentage, so it is built again when the bar has really moved and not
    // for a repeated position.
    if (progressBar_->value() != before) updateTitle();
}

// Built from right to left: the program's name, the loaded set in front of it, and the percentage
// in front of both while an operation runs, as in "45% - name - Vorlan".
void MainDialog::updateTitle() {
    QString title = QStringLiteral("Vorlan");
    if (controller_.setLoaded()) {
        title = toQString(displayName(controller_.summary().baseName)) + QStringLiteral(" - ") + title;
    }
    const int span = progressBar_->maximum() - progressBar_->minimum();
    // A span of 0 would divide by zero below. At the range's start no percentage is shown, so the
    // title does not open with "0%".
    if (busyLayout_ && span > 0 && progressBar_->value() > progressBar_->minimum()) {
        // Multiplied before the integer division, which rounds down: 90 in a range of 0 to 200
        // gives 9000 / 200 = 45, and 100 appears only at the very end.
        const int percent = (progressBar_->value() - progressBar_->minimum()) * 100 / span;
        title = QStringLiteral("%1% - ").arg(percent) + title;
    }
    if (title != windowTitle()) setWindowTitle(title);
}

void MainDialog::setProgressText(const std::string& text) {
    progressText_->setText(toQString(text));
    // The bar paints as soon as it moves; the text would wait for the next
    // dispatch and show an older percentage over a newer bar. Painted at
    // once only when the bar moved, so that a text per file of a large set
    // costs no paint of its own.
    if (progressBar_->value() != barValueShown_) {
        // Works when the bar is moved before its text is set; in the other order the text would
        // wait for the next dispatch after all.
        barValueShown_ = progressBar_->value();
        progressText_->repaint();
    }
}

void MainDialog::setStopEnabled(bool enabled) { stopButton_->setEnabled(enabled); }

void MainDialog::setPauseChecked(bool checked) { pauseButton_->setChecked(checked); }

void MainDialog::dispatchEvents(int) {
    // Qt dispatches what is pending as one batch; the batch is bounded by
    // what arrived before the call.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void MainDialog::sleepFor(std::chrono::milliseconds duration) {
    // A pause of 25 milliseconds sleeps about 10, 10 and 5, with the pending events handled before
    // each slice. Time spent on events counts towards the pause.
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        // Clicks and key presses are handled inside this call, so a controller command such as
        // Stop can run before sleepFor returns.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const auto remaining = std::chrono::milliseconds(deadline.remainingTime());
        QThread::msleep(static_cast<unsigned long>(std::min(remaining, kSleepSlice).count()));
    }
}

// --- ControllerView ----------------------------------------------------------

void MainDialog::playSound(CompletionSound sound) {
    QApplication::beep();
    // The beep is the same for each sound; the signal tells its listeners which one was meant.
    emit soundPlayed(sound);
}

void MainDialog::setPauseEnabled(bool enabled) { pauseButton_->setEnabled(enabled); }

void MainDialog::setCommandButtons(const CommandButtonStates& states) {
    // Taken and cleared at once, so that one finished operation gives the focus back once.
    // setBusyLayout sets the flag, and the focus itself waits until the buttons are enabled below,
    // since a disabled button cannot take it.
    const bool restore = focusToRestore_;
    focusToRestore_ = false;
    loadButton_->setEnabled(states.load);
    createButton_->setEnabled(states.create);
    prefsButton_->setEnabled(states.prefs);
    closeButton_->setEnabled(states.close);
    checkButton_->setEnabled(states.check);
    checkAllButton_->setEnabled(states.checkAll);
    fixNamesButton_->setEnabled(states.fixNames);
    monitorButton_->setEnabled(states.downloadMonitor);
    repairButton_->setEnabled(states.repair);
    if (restore) restoreFocus();
}

void MainDialog::restoreFocus() {
    QWidget* target = focusBeforeBusy_.data();
    focusBeforeBusy_.clear();
    // The remembered widget may be gone, or be a button that the finished operation left disabled;
    // the file list then takes the focus.
    if (target == nullptr || !target->isEnabled() || !target->isVisible()) target = fileList_;
    target->setFocus(Qt::OtherFocusReason);
}

void MainDialog::setBusyLayout(bool busy) {
    // The confirmation of the previous operation stays visible until the next one starts.
    if (busy) confirmationLabel_->clear();
    // busyLayout_ still holds the former state here, so a second busy call in a row does not
    // overwrite the remembered widget. The same comparison below keeps a call for an already idle
    // window from moving the focus.
    if (busy && !busyLayout_) {
        // Disabling the buttons moves the focus on; where the person was is
        // kept for the end of the operation.
        focusBeforeBusy_ = focusWidget();
    }
    if (!busy && busyLayout_) focusToRestore_ = true;
    progressText_->setEnabled(busy);
    progressBar_->setEnabled(busy);
    placeForBusyState(busy);
    updateTitle();
    update();
    // An operation's start changes no file's state: the maps repaint in
    // their busy look, and the list of thousands is rebuilt only at its end.
    if (busy) {
        dataMap_->update();
        parityMap_->update();
    } else {
        refreshMaps();
    }
}

void MainDialog::setParFileText(const std::string& text) { setEditText(parFileEdit_, text); }

// Brings the maps, the list, the summary, the buttons and the title in line with the controller.
// The update() calls only schedule a paint, so the maps are drawn after the model further down has
// taken the new records.
void MainDialog::refreshMaps() {
    dataMap_->update();
    parityMap_->update();
    for (LegendSwatch* swatch : swatches_) swatch->update();
    const std::vector<MemberRecord> members = controller_.memberRecords();
    const std::vector<RecoveryFileRecord> recoveryFiles = controller_.recoveryFileRecords();
    fileModel_->update(members, recoveryFiles);
    setFittedEditText(summaryEdit_,
                      summaryText(controller_.countStatuses(), members.size(), recoveryFiles.size(),
                                  controller_.needCountsBlocks(), !controller_.hasUncheckedFiles()),
                      summaryToolTip_);
    // The old lines may describe files that have changed or left the set; markFile and
    // showHoverUnderCursor fill them again below.
    dataHoverEdit_->clear();
    parityHoverEdit_->clear();
    controller_.updateCommandButtons(true);
    updateTitle();
    // The list's current file decides the mark, and it is read after the model's update, which may
    // have changed it. markFile also writes that file's line, so showHoverUnderCursor comes last
    // and the file under the cursor wins.
    if (const auto current = fileList_->currentFile()) {
        markFile(current->first, current->second);
    } else {
        dataMap_->setMarkedFile(std::nullopt);
        parityMap_->setMarkedFile(std::nullopt);
    }
    showHoverUnderCursor();
}

void MainDialog::setMonitorBarVisible(bool visible) {
    // The two bars take turns: showing one hides the other.
    progressBar_->setVisible(!visible);
    monitorBar_->setVisible(visible);
}

void MainDialog::showMonitorProgress(float usableFraction, float receivedFraction) {
    monitorBar_->setFractions(usableFraction, receivedFraction);
}

void MainDialog::startMonitorTimer(std::chrono::milliseconds delay) {
    // A timer that is already running starts over with the new delay, so at most one tick is
    // pending.
    monitorTimer_.start(delay);
}

bool MainDialog::cancelMonitorTimer() {
    // Read before stop(), which clears it. The result is true when a tick was still due, and false
    // when the timer had already fired or was not started.
    const bool pending = monitorTimer_.isActive();
    monitorTimer_.stop();
    return pending;
}

std::optional<std::string> MainDialog::chooseParFile(const std::string& initialDirectory) {
    return chooseParFileWithDialog(this, initialDirectory);
}

std::optional<CreateRequest> MainDialog::runCreateDialog(const std::vector<std::string>& paths) {
    return runCreateParityDialog(this, paths);
}

std::optional<CreateRequest> MainDialog::reopenCreateDialog(const CreateRequest& failed) {
    return runCreateParityDialog(this, {}, &failed);
}

bool MainDialog::confirmRenames(const std::vector<std::string>& currentNames,
                                const std::vector<std::string>& newNames) {
    RenameConfirmationDialog dialog(currentNames, newNames, this);
    // The modal dialog blocks the main window's modeless Help, so its help request opens a modal
    // Help window on top of it.
    connect(&dialog, &RenameConfirmationDialog::helpRequested, &dialog,
            [&dialog] { showModalHelp(&dialog); });
    // Leaving the dialog in a way that does not accept it, such as Escape, counts as a refusal.
    return dialog.exec() == QDialog::Accepted;
}

void MainDialog::runPreferences() { runPreferencesDialog(this); }

// The association names the running executable, so a moved installation is
// noticed and registered again.
bool MainDialog::isAssociated() { return ::vorlan::isAssociated(currentExecutablePath()); }

// The qualified name reaches the free function; the bare name would find this member, which takes
// no argument.
void MainDialog::associateFileTypes() { ::vorlan::associateFileTypes(currentExecutablePath()); }

bool MainDialog::setClipboardText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    clipboard->setText(toQString(text));
    return true;
}

// The desktop's own handler of folders (xdg-open), never a shell.
bool MainDialog::openFolder(const std::string& folder) {
    // fromLocalFile takes the text as a path, so a "#" or "%" in a folder's name is not read as
    // URL syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(folder)));
}

void MainDialog::showConfirmation(const std::string& text) {
    confirmationLabel_->setText(toQString(text));
}

WindowPlacement MainDialog::windowPlacement() {
    // A minimized window does not report a useful frame, so the last one recorded by resizeEvent
    // or moveEvent stands in. Position and width include the frame, as move() and
    // storedOuterWidth_ expect when they are restored; the height is not passed on.
    const QRect frame = isMinimized() && lastNormalFrame_.isValid() ? lastNormalFrame_
                                                                     : frameGeometry();
    return {frame.x(), frame.y(), frame.width()};
}

// --- Window events -------------------------------------------------------------

void MainDialog::reject() {
    // Escape would otherwise hide the dialog. Here it does nothing while idle, and during an
    // operation it asks the controller through closeEvent.
    if (controller_.busy()) close();
}

void MainDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    settleWidth(true);
    // A window can be shown more than once, so the flag limits the startup actions to the first
    // time. The zero timer runs them from the event loop, after this event has been handled.
    if (!startupDone_) {
        startupDone_ = true;
        QTimer::singleShot(0, this, [this] { controller_.runStartupActions(); });
    }
}

// The window system's frame is known only after the window shows, by the
// time the window is first activated; settling again then fits it whole.
void MainDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The same event arrives when the window loses its activation; that case is passed over.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) settleWidth();
}

void MainDialog::closeEvent(QCloseEvent* event) {
    // A refusal from the controller keeps the window open.
    if (!controller_.closeCommand()) {
        event->ignore();
        return;
    }
    event->accept();
    // Ends the exec() that main waits in. The base class's closeEvent is not called, as it would
    // go through reject(), which here does nothing or closes again.
    done(QDialog::Accepted);
}

void MainDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    settleWidth();
    // Remembered for windowPlacement, which needs it while the window is minimized.
    if (!isMinimized()) lastNormalFrame_ = frameGeometry();
    // Uses the width as settleWidth left it, not the one the event carries.
    layoutForWidth(width());
    layoutForHeight(height());
    update();
    // The summary is cut to the width of its field, so a new width needs the text fitted again and
    // not just repainted.
    refreshMaps();
}

void MainDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // The move made by restorePlacement comes before the window is visible, so it is not snapped.
    if (isMinimized() || !isVisible()) return;
    settleWidth();
    if (readFlag(options::snapToDesktopEdges)) {
        if (QScreen* screen = this->screen()) {
            const QRect frame = frameGeometry();
            const QPoint snapped = snapToEdges(frame, screen->availableGeometry());
            if (snapped != frame.topLeft()) {
                // This move brings another moveEvent, which finds the frame already at the edge
                // and records it below. Returning here keeps the unsnapped place from being
                // recorded.
                move(snapped);
                return;
            }
        }
    }
    lastNormalFrame_ = frameGeometry();
}

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainDialog::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    // A drop may mix local files with web links; the links are left out, and a drop of links alone
    // ends without loading anything.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    }
    event->acceptProposedAction();
    if (paths.empty()) return;
    // Loaded once the drag has finished, not inside the drop.
    QTimer::singleShot(0, this, [this, paths] { controller_.dropFiles(paths); });
}

// --- Maps -------------------------------------------------------------------------

void MainDialog::showHoverText(FileMap map, std::size_t index) {
    const std::optional<int> row = fileModel_->rowOf(map, index);
    // The model may no longer have the file; the line then stays as it was.
    if (!row) return;
    setEditText(map == FileMap::Data ? dataHoverEdit_ : parityHoverEdit_,
                fileModel_->row(*row).hoverText());
}

// After a repaint the line of a maplet under a still cursor comes back at once.
void MainDialog::showHoverUnderCursor() {
    const QPoint cursor = QCursor::pos();
    for (FileMapWidget* map : {dataMap_, parityMap_}) {
        if (const auto index = map->fileAt(map->mapFromGlobal(cursor))) {
            showHoverText(map->map(), *index);
            // The maps are separate widgets, so once a file is found under the cursor the other
            // map need not be asked.
            return;
        }
    }
}

// There is one mark for both maps together, so marking a file on one clears the other.
void MainDialog::markFile(FileMap map, std::size_t index) {
    FileMapWidget* marked = map == FileMap::Data ? dataMap_ : parityMap_;
    FileMapWidget* other = map == FileMap::Data ? parityMap_ : dataMap_;
    marked->setMarkedFile(index);
    other->setMarkedFile(std::nullopt);
    showHoverText(map, index);
}

void MainDialog::showFileMenu(FileMap map, std::size_t index, const QPoint& globalPosition) {
    // Tells the controller which file is meant; runFileMenuCommand at the end receives the command
    // alone. No items means no menu.
    const std::vector<FileMenuItem> items = controller_.openFileMenu(map, index);
    if (items.empty()) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("fileMenu"));
    MenuMnemonics mnemonics;
    for (const FileMenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        // The text is the file's name for the first item: no accelerators.
        QString text = toQString(item.text);
        // Qt reads a single "&" as an accelerator mark, so a file named "R&D" is passed as "R&&D"
        // and shown as it is.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Commands are marked from their original text, not the one with doubled signs. One
        // MenuMnemonics serves the whole menu, so it sees the commands in menu order.
        QAction* action = menu.addAction(item.command ? mnemonics.mark(toQString(item.text)) : text);
        action->setEnabled(item.enabled);
        // Items without a command carry no data, which is how choosing one is told apart below.
        if (item.command) action->setData(static_cast<int>(*item.command));
    }
    raise();
    activateWindow();
    // Measured after all the items are in, since they decide the width: a menu 200 pixels wide
    // asked for at x = 500 opens at x = 400.
    const QPoint centred(globalPosition.x() - menu.sizeHint().width() / 2, globalPosition.y());
    QAction* chosen = menu.exec(centred);
    // A null action means the menu was dismissed without a choice.
    if (chosen == nullptr || !chosen->data().isValid()) return;
    controller_.runFileMenuCommand(static_cast<FileMenuCommand>(chosen->data().toInt()));
}

} // namespace vorlan
