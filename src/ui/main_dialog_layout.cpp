// SPDX-License-Identifier: MIT
// The main window's controls at their template places (dialog units), their
// tooltips, and the rules that move them when the width changes.

#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <array>

#include "ui/elided_label.h"
#include "ui/file_list_filter.h"
#include "ui/file_list_model.h"
#include "ui/file_list_view.h"
#include "ui/file_map_widget.h"
#include "ui/legend_swatch.h"
#include "ui/main_dialog.h"
#include "ui/monitor_bar.h"
#include "ui/screen_fit.h"
#include "ui/status_texts.h"

namespace vorlan {
namespace {

// The template, in dialog units.
constexpr int kTemplateWidth = 365;
constexpr int kTemplateHeight = 244;
constexpr int kSeparatorTop = 214;
// The list's heading and the list itself sit between the maps and the
// buttons; the buttons' template top, and the list's heights.
constexpr int kListHeadingTop = 172;
constexpr int kListTop = 186;
constexpr int kListGap = 6;
constexpr int kButtonsTop = 176;
constexpr int kListStartHeight = 110;
constexpr int kListLeastHeight = 40;
// The least outer width, in design pixels.
constexpr int kMinimumWidth = 550;
// Right margin of the width rules, in design pixels.
constexpr int kRightMargin = 11;

struct SwatchRow {
    FileStatus status;
    const char* label;
    int x;
    int y;
    const char* objectName;
};

// Left column, then right column, each top to bottom.
constexpr std::array<SwatchRow, 6> kSwatchRows{{
    {FileStatus::Valid, "Valid", 250, 41, "validSwatch"},
    {FileStatus::Unknown, "Unknown", 250, 52, "unknownSwatch"},
    {FileStatus::Missing, "Missing", 250, 64, "missingSwatch"},
    {FileStatus::Corrupt, "Corrupt", 305, 41, "corruptSwatch"},
    {FileStatus::Error, "Error", 305, 52, "errorSwatch"},
    {FileStatus::Misnamed, "Misnamed", 305, 64, "misnamedSwatch"},
}};

QPushButton* makeButton(QWidget* parent, const QString& text, const char* objectName,
                        const QRect& geometry) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

QLineEdit* makeReadOnlyEdit(QWidget* parent, const char* objectName, const QRect& geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setReadOnly(true);
    // Selectable with the mouse, skipped by the Tab key.
    edit->setFocusPolicy(Qt::ClickFocus);
    edit->setGeometry(geometry);
    return edit;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& geometry,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    return label;
}

void setRight(QWidget* widget, int right) {
    QRect geometry = widget->geometry();
    geometry.setRight(right - 1);
    widget->setGeometry(geometry);
}

void setLeftAndWidth(QWidget* widget, int left, int width) {
    QRect geometry = widget->geometry();
    widget->setGeometry(left, geometry.y(), width, geometry.height());
}

} // namespace

void MainDialog::buildControls() {
    const DialogUnits& u = units_;
    parFileLabel_ = makeLabel(this, QStringLiteral("PAR file:"), u.rect(7, 7, 29, 12),
                              Qt::AlignRight | Qt::AlignVCenter);
    parFileEdit_ = makeReadOnlyEdit(this, "parFileEdit", u.rect(39, 7, 319, 12));
    statusLabel_ = makeLabel(this, QStringLiteral("Status:"), u.rect(7, 22, 29, 12),
                             Qt::AlignRight | Qt::AlignVCenter);
    summaryEdit_ = makeReadOnlyEdit(this, "summaryEdit", u.rect(39, 22, 319, 12));

    legendFrame_ = new QFrame(this);
    legendFrame_->setFrameStyle(QFrame::Box | QFrame::Sunken);
    legendFrame_->setGeometry(u.rect(7, 36, 351, 41));
    legendText_ = makeLabel(this,
                            QStringLiteral("Use this legend to identify the state of your data "
                                           "and parity files in the maps below. Hover your mouse "
                                           "over a maplet for information on a file or "
                                           "right-click for actions."),
                            u.rect(13, 43, 192, 26), Qt::AlignLeft | Qt::AlignTop);
    legendText_->setWordWrap(true);
    for (const SwatchRow& row : kSwatchRows) {
        auto* swatch = new LegendSwatch(row.status, this);
        swatch->setObjectName(QString::fromLatin1(row.objectName));
        swatch->setGeometry(u.rect(row.x, row.y, 10, 10));
        swatches_.push_back(swatch);
        swatchLabels_.push_back(
            makeLabel(this, QString::fromLatin1(row.label), u.rect(row.x + 14, row.y, 37, 10)));
    }

    dataHeading_ = makeLabel(this, QStringLiteral("Data files"), u.rect(7, 81, 351, 12));
    dataHoverEdit_ = makeReadOnlyEdit(this, "dataHoverEdit", u.rect(7, 95, 351, 12));
    dataMap_ = new FileMapWidget(FileMap::Data, this);
    dataMap_->setObjectName(QStringLiteral("dataMap"));
    dataMap_->setGeometry(u.rect(7, 111, 351, 12));
    parityHeading_ = makeLabel(this, QStringLiteral("Parity files"), u.rect(7, 127, 351, 12));
    parityHoverEdit_ = makeReadOnlyEdit(this, "parityHoverEdit", u.rect(7, 140, 351, 12));
    parityMap_ = new FileMapWidget(FileMap::Parity, this);
    parityMap_->setObjectName(QStringLiteral("parityMap"));
    parityMap_->setGeometry(u.rect(7, 156, 351, 12));

    loadButton_ = makeButton(this, QStringLiteral("&Load"), "loadButton", u.rect(7, 176, 44, 12));
    createButton_ =
        makeButton(this, QStringLiteral("Cr&eate"), "createButton", u.rect(7, 192, 44, 12));
    checkButton_ =
        makeButton(this, QStringLiteral("&Check"), "checkButton", u.rect(53, 176, 44, 12));
    checkAllButton_ =
        makeButton(this, QStringLiteral("Check &all"), "checkAllButton", u.rect(53, 192, 44, 12));
    fixNamesButton_ =
        makeButton(this, QStringLiteral("Fix &names"), "fixNamesButton", u.rect(99, 176, 44, 12));
    repairButton_ =
        makeButton(this, QStringLiteral("&Repair"), "repairButton", u.rect(99, 192, 44, 12));
    helpButton_ = makeButton(this, QStringLiteral("&Help"), "helpButton", u.rect(145, 176, 44, 12));
    aboutButton_ =
        makeButton(this, QStringLiteral("A&bout"), "aboutButton", u.rect(145, 192, 44, 12));
    monitorButton_ = makeButton(this, QStringLiteral("Download\n&Monitor"), "monitorButton",
                                u.rect(191, 176, 41, 28));
    prefsButton_ =
        makeButton(this, QStringLiteral("&Prefs"), "prefsButton", u.rect(318, 176, 40, 12));
    closeButton_ =
        makeButton(this, QStringLiteral("Cl&ose"), "closeButton", u.rect(318, 192, 40, 12));
    closeButton_->setDefault(true);

    separator_ = new QFrame(this);
    separator_->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    separator_->setGeometry(u.x(7), u.y(kSeparatorTop), u.x(351), 2);
    progressText_ = makeLabel(this, QStringLiteral("Operation progression:"),
                              u.rect(7, 217, 303, 8));
    progressText_->setObjectName(QStringLiteral("progressText"));
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setTextVisible(false);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setGeometry(u.rect(7, 229, 283, 8));
    monitorBar_ = new MonitorBar(this);
    monitorBar_->setObjectName(QStringLiteral("monitorBar"));
    monitorBar_->setGeometry(progressBar_->geometry());
    monitorBar_->hide();
    pauseButton_ =
        makeButton(this, QStringLiteral("Pa&use"), "pauseButton", u.rect(295, 225, 30, 12));
    pauseButton_->setCheckable(true);
    stopButton_ = makeButton(this, QStringLiteral("&Stop"), "stopButton", u.rect(328, 225, 30, 12));

    for (QWidget* widget : std::initializer_list<QWidget*>{
             loadButton_, createButton_, checkButton_, checkAllButton_, fixNamesButton_,
             repairButton_, helpButton_, aboutButton_, monitorButton_, prefsButton_, closeButton_,
             separator_, progressText_, progressBar_, monitorBar_, pauseButton_, stopButton_}) {
        lowerControls_.emplace_back(widget, widget->y());
    }
    buildFileList();

    fixedHeight_ = u.y(kSeparatorTop) - u.y(kButtonsTop) + u.y(kListTop) + u.y(kListGap);
    bandHeight_ = u.y(kTemplateHeight) - u.y(kSeparatorTop);
    listHeight_ = u.y(kListStartHeight);
    updateMinimumHeight();
    resize(std::max(u.x(kTemplateWidth), summaryFitWidth()), idleHeight());
    layoutForHeight(idleHeight());
}

void MainDialog::buildFileList() {
    const DialogUnits& u = units_;
    fileListHeading_ = makeLabel(this, QStringLiteral("&Files"), u.rect(7, kListHeadingTop, 100, 12));
    onlyDamagedBox_ = new QCheckBox(QStringLiteral("Only &damaged"), this);
    onlyDamagedBox_->setObjectName(QStringLiteral("onlyDamagedBox"));
    onlyDamagedBox_->adjustSize();
    onlyDamagedBox_->move(u.x(7) + u.x(100), u.y(kListHeadingTop));
    confirmationLabel_ = new ElidedLabel(this);
    confirmationLabel_->setGeometry(u.rect(7 + 40, kListHeadingTop, 200, 12));
    confirmationLabel_->setObjectName(QStringLiteral("confirmationLabel"));
    fileModel_ = new FileListModel(this);
    fileList_ = new FileListView(fileModel_, this);
    fileList_->setObjectName(QStringLiteral("fileList"));
    fileList_->setGeometry(u.x(7), u.y(kListTop), u.x(351), u.y(kListStartHeight));
    fileListHeading_->setBuddy(fileList_);
}

int MainDialog::idleHeight() const { return fixedHeight_ + listHeight_; }

int MainDialog::busyHeight() const { return idleHeight() + bandHeight_; }

void MainDialog::updateMinimumHeight() {
    setMinimumHeight(fixedHeight_ + units_.y(kListLeastHeight) + (busyLayout_ ? bandHeight_ : 0));
}

// Raising and lowering go with the new height in one request, so that the
// window system never sees the window in between (and edge snapping never
// pulls it back); the least height is lowered before the window shrinks
// and raised after it grew.
void MainDialog::placeForBusyState(bool busy) {
    const QScreen* screen = this->screen();
    const bool placed = isVisible() && !isMinimized() && screen != nullptr;
    const bool entering = busy && !busyLayout_;
    const bool leaving = !busy && busyLayout_;
    int height = busy ? busyHeight() : idleHeight();
    QRect client(geometry().topLeft(), QSize(width(), height));
    if (entering) {
        idleListHeight_ = listHeight_;
        raisedForBand_ = 0;
        if (placed) {
            const BandRoom room = roomForBand(frameGeometry(), bandHeight_,
                                              listHeight_ - units_.y(kListLeastHeight),
                                              screen->availableGeometry());
            raisedForBand_ = room.raisedBy;
            height -= room.fromList;
            client = QRect(client.topLeft() - QPoint(0, room.raisedBy), QSize(width(), height));
        }
    } else if (leaving) {
        listHeight_ = idleListHeight_;
        height = idleHeight();
        client.setHeight(height);
        if (placed && raisedForBand_ > 0) {
            const QRect frame = frameGeometry();
            const QPoint clientOffset = geometry().topLeft() - frame.topLeft();
            const QRect lowered(frame.topLeft() + QPoint(0, raisedForBand_),
                                QSize(frame.width(), height + frame.height() - this->height()));
            client.moveTopLeft(fitIntoArea(lowered, screen->availableGeometry()).topLeft() +
                               clientOffset);
        }
        raisedForBand_ = 0;
    }
    busyLayout_ = busy;
    if (!busy) updateMinimumHeight();
    if (client.topLeft() != geometry().topLeft()) {
        setGeometry(client);
    } else {
        resize(client.size());
    }
    if (busy) updateMinimumHeight();
    layoutForHeight(height);
}

// Whatever height the window is given beyond its fixed parts goes to the
// list; the band, while shown, is taken off first.
void MainDialog::layoutForHeight(int clientHeight) {
    const DialogUnits& u = units_;
    listHeight_ = std::max(u.y(kListLeastHeight),
                           clientHeight - fixedHeight_ - (busyLayout_ ? bandHeight_ : 0));
    QRect list = fileList_->geometry();
    list.setHeight(listHeight_);
    fileList_->setGeometry(list);
    const int offset = u.y(kListTop) + listHeight_ + u.y(kListGap) - u.y(kButtonsTop);
    for (const auto& [widget, top] : lowerControls_) widget->move(widget->x(), top + offset);
}

// Reading order: the files first, then the buttons column by column, then
// the band.
void MainDialog::orderTabStops() {
    const std::vector<QWidget*> order{
        onlyDamagedBox_, fileList_,     dataMap_,       parityMap_,  loadButton_,
        createButton_,   checkButton_,  checkAllButton_, fixNamesButton_, repairButton_,
        helpButton_,     aboutButton_,  monitorButton_, prefsButton_, closeButton_,
        pauseButton_,    stopButton_};
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// The template's summary field is too narrow for the line once the counts
// have two digits in most fonts; the window starts as wide as a line of
// three-digit counts needs, a PAR 2.0 need in blocks included.
int MainDialog::summaryFitWidth() const {
    StatusCounts widest;
    widest.valid = widest.corrupt = widest.misnamed = widest.missing = 999;
    widest.unknown = widest.error = widest.need = 999;
    widest.recoverable = 0;  // 999 not recoverable
    const QString line = QString::fromStdString(summaryText(widest, 999, 1, true, true));
    // A line edit keeps its frame and a fixed 2-pixel margin on each side of
    // the text, and room for the cursor.
    constexpr int kEditTextMargin = 2;
    const int frame =
        summaryEdit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, summaryEdit_);
    const QMargins margins = summaryEdit_->textMargins();
    const int editWidth = summaryEdit_->fontMetrics().horizontalAdvance(line) + 2 * frame +
                          2 * kEditTextMargin + margins.left() + margins.right() + 1;
    return summaryEdit_->x() + editWidth + units_.scalePixels(kRightMargin);
}

void MainDialog::setToolTips() {
    parFileEdit_->setToolTip(QStringLiteral("Shows the currently loaded parity archive"));
    loadButton_->setToolTip(QStringLiteral("Load a new parity archive"));
    createButton_->setToolTip(
        QStringLiteral("Create a new parity archive from a set of data files"));
    checkButton_->setToolTip(QStringLiteral(
        "Validate all files (does not re-validate valid files -- use \"Check all\")"));
    checkAllButton_->setToolTip(
        QStringLiteral("Resets the status of all files to unknown and re-validates everything"));
    repairButton_->setToolTip(QStringLiteral("Repairs invalid data files"));
    fixNamesButton_->setToolTip(QStringLiteral("Scans the entire directory for any data or parity "
                                               "files with the wrong names and corrects them"));
    helpButton_->setToolTip(QStringLiteral("Got questions?"));
    closeButton_->setToolTip(QStringLiteral("Exit the application"));
    aboutButton_->setToolTip(QStringLiteral("Information about Vorlan"));
    prefsButton_->setToolTip(QStringLiteral("Set defaults and other options for the software"));
    dataHoverEdit_->setToolTip(QStringLiteral(
        "Hover your mouse over the data file map and you'll see information displayed here"));
    parityHoverEdit_->setToolTip(QStringLiteral(
        "Hover your mouse over the parity file map and you'll see information displayed here"));
    summaryEdit_->setToolTip(QStringLiteral("Shows the current status of the archive"));
    monitorButton_->setToolTip(QStringLiteral("Track the progress of a download on this dataset"));
}

// The controls that follow the right edge keep their tops and heights; the
// distances below are the layout's design pixels, scaled to the font.
void MainDialog::layoutForWidth(int clientWidth) {
    if (clientWidth <= 0) return;
    const DialogUnits& u = units_;
    const int right = clientWidth - u.scalePixels(kRightMargin);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             parFileEdit_, summaryEdit_, dataHoverEdit_, parityHoverEdit_, dataMap_, parityMap_,
             legendFrame_, separator_, fileList_}) {
        setRight(widget, right);
    }
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        const bool leftColumn = i < 3;
        setLeftAndWidth(swatchLabels_[i], right - u.scalePixels(leftColumn ? 151 : 66),
                        u.scalePixels(58));
        setLeftAndWidth(swatches_[i], right - u.scalePixels(leftColumn ? 172 : 87),
                        u.scalePixels(15));
    }
    // The legend text wraps in the room left of the swatches, down to the
    // frame's bottom: fonts wider than the template's need more than its
    // three lines.
    const QRect text = u.rect(13, 43, 192, 32);
    legendText_->setGeometry(text.x(), text.y(),
                             std::max(text.width(), swatches_.front()->x() - u.x(4) - text.x()),
                             text.height());
    setLeftAndWidth(onlyDamagedBox_, right - onlyDamagedBox_->width(), onlyDamagedBox_->width());
    setLeftAndWidth(confirmationLabel_, u.x(47),
                    std::max(0, onlyDamagedBox_->x() - u.x(4) - u.x(47)));
    setLeftAndWidth(prefsButton_, right - u.scalePixels(77), u.scalePixels(75));
    setLeftAndWidth(closeButton_, right - u.scalePixels(77), u.scalePixels(75));
    setLeftAndWidth(pauseButton_, right - u.scalePixels(94), u.scalePixels(45));
    setLeftAndWidth(stopButton_, right - u.scalePixels(45), u.scalePixels(45));
    setRight(progressBar_, right - u.scalePixels(101));
    monitorBar_->setGeometry(progressBar_->geometry());
}

// The limit is on the outer width; the frame the window system adds is known
// only once the window shows. A screen narrower than the limit (a large
// scale factor) lowers it to the screen's width.
void MainDialog::updateMinimumWidth() {
    const int frameWidth = std::max(0, frameGeometry().width() - geometry().width());
    int least = units_.scalePixels(kMinimumWidth) - frameWidth;
    if (const QScreen* screen = this->screen()) {
        least = std::min(least, screen->availableGeometry().width() - frameWidth);
    }
    setMinimumWidth(std::max(1, least));
}

void MainDialog::settleWidth(bool fitScreen) {
    if (settlingWidth_ || !isVisible() || isMinimized()) return;
    settlingWidth_ = true;
    updateMinimumWidth();
    const int frameWidth = std::max(0, frameGeometry().width() - geometry().width());
    // The window system adds its frame after the window shows: once it is
    // known, the window is fitted again, title bar and all.
    if (!frameKnown_ && frameGeometry().height() > geometry().height()) {
        frameKnown_ = true;
        fitScreen = true;
    }
    int wanted = width();
    // With a frame of no width the stored width is the client's already.
    if (storedOuterWidth_ && frameWidth > 0) {
        wanted = *storedOuterWidth_ - frameWidth;
        storedOuterWidth_.reset();
        fitScreen = true;
    }
    const QScreen* screen = this->screen();
    if (fitScreen && screen != nullptr) {
        wanted = std::min(wanted, screen->availableGeometry().width() - frameWidth);
    }
    wanted = std::max(wanted, minimumWidth());
    int wantedHeight = height();
    // A small screen takes rows off the list rather than the window's
    // bottom off the screen. The title bar may not be known yet: a usual
    // one is allowed for.
    if (fitScreen && screen != nullptr) {
        const int frameHeight =
            std::max(frameGeometry().height() - geometry().height(), units_.y(14));
        const int room = screen->availableGeometry().height() - frameHeight;
        wantedHeight = std::max(minimumHeight(), std::min(wantedHeight, room));
    }
    if (wanted != width() || wantedHeight != height()) resize(wanted, wantedHeight);
    // A position stored on another screen, or one the platform chose for a
    // window taller than the room: the whole window is moved onto the
    // screen its top-left corner is on.
    if (fitScreen && screen != nullptr) {
        const int frameHeight =
            std::max(frameGeometry().height() - geometry().height(), units_.y(14));
        const QRect frame(frameGeometry().topLeft(),
                          QSize(wanted + frameWidth, wantedHeight + frameHeight));
        const QRect fitted = fitIntoArea(frame, screen->availableGeometry());
        if (fitted.topLeft() != frame.topLeft()) move(fitted.topLeft());
    }
    settlingWidth_ = false;
}

} // namespace vorlan
