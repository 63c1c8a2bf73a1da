// SPDX-License-Identifier: MIT
#include "ui/create_parity_dialog.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QUrl>

#include <algorithm>
#include <filesystem>

#include "app/file_system.h"
#include "app/options.h"
#include "ops/create_parity_rules.h"
#include "ops/set_formats.h"
#include "ui/file_dialog_size.h"
#include "ui/help_dialog.h"
#include "ui/message_boxes.h"

namespace vorlan {
namespace {

namespace rules = create_parity;

// Builds the dialog in which a person picks files, a redundancy and a format, and turns them into
// a CreateRequest. The list's entry texts are the dialog's store of the files and their marks; the
// rules functions read, place and rewrite them. Changes to the files or the choices lead to
// updateRatioTexts, which works out the volume count, previews a PAR 2.0 layout and decides
// whether Create is enabled. accept then checks the entries, fills the request and saves the
// options. Positions are fixed once in dialog units, and resizing stretches the list and shifts
// what lies below it.
constexpr int kListTabStopUnits = 20;
// The band of the format and the PAR 2.0 choices, between the ratio and the
// names: every control below it moves down by its height.
constexpr int kFormatBandTop = 268;
constexpr int kFormatBandHeight = 34;
constexpr int kBelowBand = kFormatBandHeight;
// The template's width, the height of its scrolled part (down to the output
// directory) and the row of Create and Cancel below it, in dialog units.
constexpr int kTemplateWidth = 366;
// The band adds 34 units to 309, so the content is 343 units high and the whole dialog, with its
// button row, 366.
constexpr int kContentHeight = 309 + kBelowBand;
constexpr int kButtonRowHeight = 23;
// The least height of the scrolled part a person can shrink the dialog to.
constexpr int kLeastContentHeight = 120;

// Each hint names the slider's Alt key.
constexpr const char* kPar1Hint =
    "Use the recovery ra&tio to determine how many parity volumes to create. "
    "A 50% ratio will allow for as many as 50% of the data files to be "
    "recovered -- A good default is 10%";
constexpr const char* kPar2Hint =
    "Use the re&dundancy to determine how many recovery blocks to create. Each recovery "
    "block can stand in for any one damaged or missing block of the data files -- A good "
    "default is 10%";

// Seen with par2cmdline 0.8.1 and a build of it with faster kernels: both
// crash verifying a set with files outside its recovery set.
constexpr const char* kPar2NonRecoverableQuestion =
    "Files marked [N] will be checked but cannot be rebuilt.\n"
    "\n"
    "Some PAR 2.0 programs (par2cmdline 0.8.1 among them) crash when they\n"
    "verify a set holding such files. Mark every file [R] if others will\n"
    "use the set.\n"
    "\n"
    "Create the set with files marked [N]?";

// The block sizes offered besides the automatic choice (about 2000 blocks).
constexpr std::uint64_t kBlockSizes[] = {std::uint64_t{16} << 10,  std::uint64_t{64} << 10,
                                         std::uint64_t{256} << 10, std::uint64_t{512} << 10,
                                         std::uint64_t{1} << 20,   std::uint64_t{4} << 20,
                                         std::uint64_t{16} << 20};
constexpr int kDefaultRecoveryFiles = 4;
constexpr int kMaxRecoveryFiles = 99;

// In the units every other size in the window is shown in ("16KB", as
// "16.00KB" elsewhere), whole sizes without their decimals.
QString blockSizeLabel(std::uint64_t bytes) {
    std::string text = formatSize(bytes);
    // Only the three characters ".00" go, so the unit after them stays: "16.00KB" becomes "16KB",
    // while a text such as "1.50MB" is left as it is.
    if (const std::size_t zeros = text.find(".00"); zeros != std::string::npos) text.erase(zeros, 3);
    return QString::fromStdString(text);
}

// The length is passed along because a string_view need not end in a null character.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Asks without throwing: when the working directory cannot be read, callers hand an empty string
// to splitPickedPath instead.
std::string currentDirectory() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string() : current.string();
}

// Draws an entry's mark, then its path at the list's tab stop, so that the
// paths line up in a column whatever the mark.
class EntryDelegate : public QStyledItemDelegate {
public:
    EntryDelegate(int tabStopPixels, QObject* parent)
        : QStyledItemDelegate(parent), tabStop_(tabStopPixels) {}

    // Paints in two steps: the style draws the item without its text, which gives the background
    // and the selection, then the text is drawn by hand in two parts, split at the tab.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        // Cleared so that the style does not draw the raw text, tab included, beneath the two
        // parts drawn below.
        item.text.clear();
        QStyle* style = item.widget ? item.widget->style() : nullptr;
        if (style == nullptr) return;
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        const QPalette::ColorRole role =
            (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
        painter->save();
        painter->setPen(item.palette.color(role));
        // Without a tab the index is -1, and left(-1) returns the whole string: such an entry is
        // drawn in full from the left edge, with an empty second part.
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text.left(tab));
        painter->drawText(area.adjusted(tabStop_, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          tab < 0 ? QString() : text.mid(tab + 1));
        painter->restore();
    }

    // Keeps the base class's height and replaces the width, which has to match what paint draws: a
    // tab stop of 40 pixels, a path 200 wide and an average character of 6 give 246. The last part
    // is a small margin at the right end.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString text = index.data().toString();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        const int pathWidth = option.fontMetrics.horizontalAdvance(text.mid(tab + 1));
        size.setWidth(tabStop_ + pathWidth + option.fontMetrics.averageCharWidth());
        return size;
    }

private:
    int tabStop_;
};

// A folder picked in a dialog starting at the last directory, which it
// becomes; none when cancelled.
std::optional<std::string> pickFolder(QWidget* parent, const char* title, const char* objectName) {
    QFileDialog dialog(parent, QString::fromUtf8(title));
    dialog.setObjectName(QString::fromLatin1(objectName));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const std::string lastDirectory = readLastDirectory();
    if (!lastDirectory.empty()) dialog.setDirectory(toQString(lastDirectory));
    sizeToShowColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const std::string picked = dialog.selectedFiles().front().toStdString();
    // Reached only once a folder was accepted, so cancelling leaves the stored directory as it
    // was.
    writeLastDirectory(create_parity::folderForSetting(picked));
    return picked;
}

// The parent widget owns the box, so a caller may ignore the returned pointer, as buildControls
// does.
QFrame* frame(QWidget* parent, QFrame::Shape shape, QFrame::Shadow shadow, const QRect& rect) {
    auto* box = new QFrame(parent);
    box->setFrameStyle(shape | shadow);
    box->setGeometry(rect);
    return box;
}

// With a buddy, the Alt key in the label's text moves the focus to that control. The control must
// therefore exist before its label, which is why buildControls creates the list, the slider, the
// combos and the edits ahead of the labels that name them.
QLabel* label(QWidget* parent, const char* text, Qt::Alignment alignment, const QRect& rect,
             QWidget* buddy = nullptr) {
    auto* result = new QLabel(QString::fromUtf8(text), parent);
    result->setAlignment(alignment);
    result->setGeometry(rect);
    if (buddy != nullptr) result->setBuddy(buddy);
    return result;
}

// Qt makes push buttons in a dialog auto-default, so that Enter would press whichever has the
// focus. Turning this off leaves Enter to the one button that buildControls makes the default,
// Create.
QPushButton* button(QWidget* parent, const char* name, const char* text, const QRect& rect) {
    auto* result = new QPushButton(QString::fromUtf8(text), parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setAutoDefault(false);
    result->setGeometry(rect);
    return result;
}

} // namespace

// The order matters: fitToScreen and connectControls use the controls that buildControls creates,
// and the stored options are applied last, when the slots they trigger find everything in place.
CreateParityDialog::CreateParityDialog(QWidget* parent) : QDialog(parent), units_(font()) {
    setObjectName(QStringLiteral("createParityDialog"));
    setWindowTitle(QStringLiteral("Create parity archive"));
    buildControls();
    fitToScreen();
    connectControls();

    formatCombo_->setCurrentIndex(readOption(options::newSetFormat) == 1 ? 1 : 0);
    // Called by hand because a combo box emits currentIndexChanged only when the index changes,
    // and adding the items has already set it to 0.
    applyFormat();
    ratioSlider_->setValue(static_cast<int>(readOption(options::recoveryRatio)));
    // setValue is silent when the slider already holds the stored ratio, so the texts are
    // refreshed here in any case.
    updateRatioTexts();
    updateButtons();
    setAcceptDrops(true);
}

// Creates the controls at their template positions, then records the tops of those in the scrolled
// part and chains the Tab order. The positions are plain geometry with no layout object behind
// them, so a control that changes height needs the ones below it moved by hand.
void CreateParityDialog::buildControls() {
    const DialogUnits& u = units_;
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("createScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // layoutForSize sizes the content itself. Were the content resizable, the scroll area would
    // fit it to the viewport and nothing would be left to scroll.
    scroll_->setWidgetResizable(false);
    content_ = new QWidget;
    content_->resize(u.x(kTemplateWidth), u.y(kContentHeight));
    scroll_->setWidget(content_);
    frame(content_, QFrame::Box, QFrame::Sunken, u.rect(7, 7, 352, 32));
    list_ = new QListWidget(content_);
    // Every control has an Alt key: a label's goes to the control it names.
    label(content_,
          "&Files preceded with [R] will be recoverable.\n"
          "Files preceded with [N] will not (this is useful for README files, NFO files, etc.)",
          Qt::AlignLeft | Qt::AlignTop, u.rect(14, 14, 338, 18), list_);

    list_->setObjectName(QStringLiteral("fileList"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // setItemDelegate takes no ownership, so the list is also given as the delegate's parent and
    // deletes it. The tab stop is turned into pixels here, as the delegate works in pixels.
    list_->setItemDelegate(new EntryDelegate(u.x(kListTabStopUnits), list_));
    list_->setGeometry(u.rect(7, 42, 352, 92));

    addButton_ = button(content_, "addFilesButton", "&Add files...", u.rect(7, 138, 76, 12));
    addFolderButton_ = button(content_, "addFolderButton", "Add f&older...", u.rect(87, 138, 53, 12));
    removeButton_ = button(content_, "removeSelectedButton", "Re&move selected", u.rect(7, 153, 76, 12));
    recoverableButton_ =
        button(content_, "setRecoverableButton", "Set reco&verable", u.rect(144, 138, 76, 12));
    nonRecoverableButton_ =
        button(content_, "setNonRecoverableButton", "Set &non-recoverable", u.rect(144, 153, 76, 12));
    countsEdit_ = new QLineEdit(content_);
    countsEdit_->setObjectName(QStringLiteral("countsEdit"));
    countsEdit_->setReadOnly(true);
    // Focus by click alone keeps this read-only field out of the Tab order, while its text can
    // still be selected and copied.
    countsEdit_->setFocusPolicy(Qt::ClickFocus);
    countsEdit_->setGeometry(u.rect(283, 138, 76, 12));
    clearButton_ = button(content_, "clearListButton", "C&lear list", u.rect(283, 153, 76, 12));

    frame(content_, QFrame::Box, QFrame::Sunken, u.rect(7, 176, 352, 88));
    frame(content_, QFrame::Box, QFrame::Plain, u.rect(14, 182, 338, 20));
    // The slider scrolls with the rest of the dialog.
    ratioSlider_ = new QSlider(Qt::Horizontal, content_);
    ratioHint_ = label(content_, kPar1Hint, Qt::AlignLeft | Qt::AlignTop, u.rect(17, 184, 333, 17),
                       ratioSlider_);
    ratioHint_->setObjectName(QStringLiteral("ratioHint"));
    ratioHint_->setWordWrap(true);
    lowestRatioLabel_ = label(content_, "0%", Qt::AlignLeft | Qt::AlignTop, u.rect(34, 206, 15, 10));
    label(content_, "100%", Qt::AlignRight | Qt::AlignTop, u.rect(317, 206, 22, 10));
    ratioSlider_->setObjectName(QStringLiteral("ratioSlider"));
    ratioSlider_->setRange(0, 100);
    ratioSlider_->setTickPosition(QSlider::TicksBelow);
    ratioSlider_->setTickInterval(1);
    ratioSlider_->setGeometry(u.rect(27, 216, 311, 23));
    // Two lines, for why a layout cannot be made.
    ratioText_ = label(content_, "", Qt::AlignRight | Qt::AlignTop, u.rect(17, 241, 333, 21));
    ratioText_->setObjectName(QStringLiteral("ratioText"));
    ratioText_->setWordWrap(true);

    // The format, and what only a PAR 2.0 set has.
    const int band = kFormatBandTop;
    frame(content_, QFrame::Box, QFrame::Sunken, u.rect(7, band, 352, kFormatBandHeight - 3));
    formatCombo_ = new QComboBox(content_);
    label(content_, "Fo&rmat", Qt::AlignRight | Qt::AlignVCenter, u.rect(12, band + 3, 50, 12),
          formatCombo_);
    formatCombo_->setObjectName(QStringLiteral("formatCombo"));
    // The order is fixed: par2Chosen, the constructor and restoreRequest go by position, with 0
    // for PAR 2.0 and 1 for PAR 1.
    formatCombo_->addItems({QStringLiteral("PAR 2.0"), QStringLiteral("PAR 1")});
    formatCombo_->setGeometry(u.rect(66, band + 3, 70, 12));
    blockSizeCombo_ = new QComboBox(content_);
    label(content_, "Bloc&k size", Qt::AlignRight | Qt::AlignVCenter, u.rect(12, band + 16, 50, 12),
          blockSizeCombo_);
    blockSizeCombo_->setObjectName(QStringLiteral("blockSizeCombo"));
    // The item data carries the size in bytes, and 0 means automatic. par2Choices reads this data
    // and never the label; restoreRequest searches for it with the same qulonglong type.
    blockSizeCombo_->addItem(QStringLiteral("Automatic"), QVariant::fromValue<qulonglong>(0));
    for (const std::uint64_t size : kBlockSizes) {
        blockSizeCombo_->addItem(blockSizeLabel(size), QVariant::fromValue<qulonglong>(size));
    }
    blockSizeCombo_->setGeometry(u.rect(66, band + 16, 70, 12));
    recoveryFileCountSpin_ = new QSpinBox(content_);
    label(content_, "Recovery f&iles", Qt::AlignRight | Qt::AlignVCenter,
          u.rect(150, band + 3, 60, 12), recoveryFileCountSpin_);
    recoveryFileCountSpin_->setObjectName(QStringLiteral("recoveryFileCountSpin"));
    recoveryFileCountSpin_->setRange(1, kMaxRecoveryFiles);
    recoveryFileCountSpin_->setValue(kDefaultRecoveryFiles);
    recoveryFileCountSpin_->setGeometry(u.rect(214, band + 3, 36, 12));
    recoveryFileSizesCombo_ = new QComboBox(content_);
    label(content_, "Si&zes", Qt::AlignRight | Qt::AlignVCenter, u.rect(150, band + 16, 60, 12),
          recoveryFileSizesCombo_);
    recoveryFileSizesCombo_->setObjectName(QStringLiteral("recoveryFileSizesCombo"));
    // par2Choices takes index 1 as uniform sizes, so these two must keep their order.
    recoveryFileSizesCombo_->addItems({QStringLiteral("Doubling"), QStringLiteral("Uniform")});
    recoveryFileSizesCombo_->setGeometry(u.rect(214, band + 16, 70, 12));

    const int below = kBelowBand;
    baseNameEdit_ = new QLineEdit(content_);
    label(content_, "&Base filename for parity set", Qt::AlignRight | Qt::AlignVCenter,
          u.rect(7, 275 + below, 95, 12), baseNameEdit_);
    baseNameEdit_->setObjectName(QStringLiteral("baseNameEdit"));
    baseNameEdit_->setGeometry(u.rect(107, 275 + below, 231, 12));
    outputDirectoryEdit_ = new QLineEdit(content_);
    label(content_, "O&utput directory", Qt::AlignRight | Qt::AlignVCenter,
          u.rect(7, 291 + below, 95, 12), outputDirectoryEdit_);
    outputDirectoryEdit_->setObjectName(QStringLiteral("outputDirectoryEdit"));
    outputDirectoryEdit_->setGeometry(u.rect(107, 291 + below, 231, 12));
    folderButton_ = button(content_, "chooseFolderButton", "&...", u.rect(342, 291 + below, 17, 12));

    // Create and Cancel stay below the scrolled part, always on screen.
    createButton_ = button(this, "createButton", "&Create", u.rect(254, 313 + below, 50, 12));
    createButton_->setDefault(true);
    cancelButton_ = button(this, "cancelButton", "Canc&el", u.rect(309, 313 + below, 50, 12));

    // Runs after all the content's controls are placed, because a control created later would be
    // missing from the record and stay put when the list grows. Create and Cancel are children of
    // the dialog itself and so are not in it.
    for (QWidget* child : content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        templateTops_.emplace_back(child, child->y());
    }
    listTemplateHeight_ = list_->height();

    // Each call puts the second control right after the first, so the calls must follow the chain
    // from its start. A new control goes in by splitting one pair into two.
    setTabOrder(list_, addButton_);
    setTabOrder(addButton_, addFolderButton_);
    setTabOrder(addFolderButton_, removeButton_);
    setTabOrder(removeButton_, recoverableButton_);
    setTabOrder(recoverableButton_, nonRecoverableButton_);
    setTabOrder(nonRecoverableButton_, clearButton_);
    setTabOrder(clearButton_, ratioSlider_);
    setTabOrder(ratioSlider_, formatCombo_);
    setTabOrder(formatCombo_, blockSizeCombo_);
    setTabOrder(blockSizeCombo_, recoveryFileCountSpin_);
    setTabOrder(recoveryFileCountSpin_, recoveryFileSizesCombo_);
    setTabOrder(recoveryFileSizesCombo_, baseNameEdit_);
    setTabOrder(baseNameEdit_, outputDirectoryEdit_);
    setTabOrder(outputDirectoryEdit_, folderButton_);
    setTabOrder(folderButton_, createButton_);
    setTabOrder(createButton_, cancelButton_);
}

// The dialog starts at its template size unless the screen is smaller; it
// can be resized down to a least size (the scrolled part then scrolls) and
// up, the file list taking the extra height.
void CreateParityDialog::fitToScreen() {
    const DialogUnits& u = units_;
    // The scroll bar's width is added so that the full template width stays visible when the
    // vertical bar appears.
    const QSize full(u.x(kTemplateWidth) + scroll_->verticalScrollBar()->sizeHint().width(),
                     u.y(kContentHeight) + u.y(kButtonRowHeight));
    QSize least(std::min(full.width(), u.x(200)), u.y(kLeastContentHeight) + u.y(kButtonRowHeight));
    QSize start = full;
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
        // The frame's title bar and borders are not known before showing:
        // leave room for a usual one.
        const QSize room = screen->availableGeometry().size() - QSize(u.x(4), u.y(20));
        start = start.boundedTo(room);
        // The least size is cut as well: a minimum larger than the room would force the dialog
        // back over the size just limited.
        least = least.boundedTo(room);
    }
    setMinimumSize(least);
    resize(start);
    // A hidden widget gets its resize event only when it is shown, so the first layout is done
    // directly.
    layoutForSize(start);
}

void CreateParityDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutForSize(event->size());
}

// Gives the scroll area everything but the button row and spends height beyond the template on the
// list. If the viewport is 40 pixels higher than the template content, the list grows by 40 and
// the controls under it move down by 40. If it is lower, extra is 0, the content keeps its
// template height and the area scrolls.
void CreateParityDialog::layoutForSize(const QSize& size) {
    const DialogUnits& u = units_;
    const int buttonRow = u.y(kButtonRowHeight);
    scroll_->setGeometry(0, 0, size.width(), std::max(0, size.height() - buttonRow));
    const int viewport = std::max(0, size.height() - buttonRow);
    const int extra = std::max(0, viewport - u.y(kContentHeight));
    // Uses the template height, not the current one, so the dividing line stays the same however
    // far the list has been stretched. The list's own top lies above it, so the list is not moved.
    const int listBottom = list_->y() + listTemplateHeight_;
    for (const auto& [child, top] : templateTops_) {
        // Starts from the recorded top, not the present one; otherwise the extra height would add
        // up with each resize.
        if (top >= listBottom) child->move(child->x(), top + extra);
    }
    list_->resize(list_->width(), listTemplateHeight_ + extra);
    content_->resize(u.x(kTemplateWidth), u.y(kContentHeight) + extra);
    const int buttonTop = size.height() - buttonRow + u.y(5);
    const int right = std::max(size.width(), u.x(kTemplateWidth)) - u.x(7);
    cancelButton_->move(right - cancelButton_->width(), buttonTop);
    // Placed from Cancel's new position, so Cancel has to be moved first.
    createButton_->move(cancelButton_->x() - u.x(5) - createButton_->width(), buttonTop);
}

// The PAR 2.0 choices and the slider go straight to updateRatioTexts, while the format goes
// through applyFormat, which ends there too. A selection change needs only updateButtons;
// addFiles, removeSelected and clearList call that themselves, because they change the number of
// entries.
void CreateParityDialog::connectControls() {
    connect(addButton_, &QPushButton::clicked, this, &CreateParityDialog::chooseFiles);
    connect(addFolderButton_, &QPushButton::clicked, this, &CreateParityDialog::chooseFolderToAdd);
    connect(formatCombo_, &QComboBox::currentIndexChanged, this, &CreateParityDialog::applyFormat);
    connect(blockSizeCombo_, &QComboBox::currentIndexChanged, this,
            &CreateParityDialog::updateRatioTexts);
    connect(recoveryFileCountSpin_, &QSpinBox::valueChanged, this,
            &CreateParityDialog::updateRatioTexts);
    connect(recoveryFileSizesCombo_, &QComboBox::currentIndexChanged, this,
            &CreateParityDialog::updateRatioTexts);
    connect(removeButton_, &QPushButton::clicked, this, &CreateParityDialog::removeSelected);
    connect(recoverableButton_, &QPushButton::clicked, this, [this] { markSelected(true); });
    connect(nonRecoverableButton_, &QPushButton::clicked, this, [this] { markSelected(false); });
    connect(clearButton_, &QPushButton::clicked, this, &CreateParityDialog::clearList);
    connect(folderButton_, &QPushButton::clicked, this, &CreateParityDialog::chooseFolder);
    connect(createButton_, &QPushButton::clicked, this, &CreateParityDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &CreateParityDialog::reject);
    connect(list_, &QListWidget::itemSelectionChanged, this, &CreateParityDialog::updateButtons);
    connect(ratioSlider_, &QSlider::valueChanged, this, &CreateParityDialog::updateRatioTexts);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { showModalHelp(this); });
}

// Returns a snapshot of the rows in display order, each with its mark as well as its path. It does
// not follow later changes to the list, so code that inserts must fetch it again.
std::vector<std::string> CreateParityDialog::entries() const {
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(list_->count()));
    for (int row = 0; row < list_->count(); ++row) {
        result.push_back(list_->item(row)->text().toStdString());
    }
    return result;
}

// Lists the names as recoverable entries, leaving out directories and paths already present. The
// output directory and the base name are filled only while their fields are empty, so text typed
// or restored earlier is kept.
void CreateParityDialog::addFiles(const std::string& directory,
                                  const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const std::string path = rules::joinPickedPath(directory, name);
        if (isDirectory(path)) continue;
        // Read again for each name, so that the duplicate check and the insertion index take in
        // what this loop has just added: the same name given twice yields one entry.
        const std::vector<std::string> current = entries();
        if (rules::containsPath(current, path)) continue;
        const std::string entry = rules::entryText(true, path);
        list_->insertItem(static_cast<int>(rules::insertionIndex(current, entry)), toQString(entry));
    }
    if (outputDirectoryEdit_->text().isEmpty()) {
        outputDirectoryEdit_->setText(toQString(rules::folderForField(directory)));
    }
    if (baseNameEdit_->text().isEmpty() && !names.empty()) {
        baseNameEdit_->setText(toQString(rules::baseNameFromFileName(names.front())));
    }
    updateRatioTexts();
    updateButtons();
}

// Passes addFiles one directory, that of the first chosen file, with the bare names of all of
// them; the names are thus taken to share that directory.
void CreateParityDialog::chooseFiles() {
    QFileDialog dialog(this, QStringLiteral("Select files for archive"));
    dialog.setObjectName(QStringLiteral("addFilesDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The dialog shows a filter without its last parenthesised part, which
    // holds the patterns it uses: "*.*" would match only names with a dot
    // here, so every file is "*".
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(
        {QStringLiteral("All files (*.*) (*)"), QStringLiteral("RAR files (*.r*) (*.r*)")});
    const std::string lastDirectory = readLastDirectory();
    if (!lastDirectory.empty()) dialog.setDirectory(toQString(lastDirectory));
    sizeToShowColumns(dialog);
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return;

    const std::string working = currentDirectory();
    const rules::SplitPath first = rules::splitPickedPath(chosen.front().toStdString(), working);
    std::vector<std::string> names;
    for (const QString& path : chosen) {
        names.push_back(rules::splitPickedPath(path.toStdString(), working).name);
    }
    writeLastDirectory(first.directory);
    addFiles(first.directory, names);
}

// Collects the regular files of the folder and its subfolders before touching the list, then adds
// them one by one, since each may lie in a different subfolder.
void CreateParityDialog::addFolder(const std::string& folder) {
    const rules::SplitPath split = rules::splitPickedPath(folder, currentDirectory());
    const std::string whole = rules::joinPickedPath(split.directory, split.name);
    // Both fields are filled from the folder itself before any file is added. Left to addFiles,
    // they would come from the first file, which may sit deep in a subfolder.
    if (outputDirectoryEdit_->text().isEmpty()) {
        outputDirectoryEdit_->setText(toQString(rules::folderForField(whole)));
    }
    if (baseNameEdit_->text().isEmpty()) baseNameEdit_->setText(toQString(split.name));
    std::vector<std::string> found;
    std::error_code failure;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    // The error_code forms end the walk on a failure instead of throwing, and the files found up
    // to then are still added. Folders that may not be read are skipped and do not count as a
    // failure.
    for (std::filesystem::recursive_directory_iterator it(whole, options, failure), end;
         !failure && it != end; it.increment(failure)) {
        // A separate error variable, so that an entry whose type cannot be read is left out
        // without ending the walk.
        std::error_code typeFailure;
        if (it->is_regular_file(typeFailure)) found.push_back(it->path().string());
    }
    // Directory iteration has no fixed order; sorting makes the files arrive in the same order
    // each time.
    std::sort(found.begin(), found.end());
    // PAR files in the folder belong to a set, not to the data: a set made
    // from them would protect the old set's recovery data.
    std::erase_if(found, [](const std::string& path) { return isParFile(path); });
    for (const std::string& path : found) {
        const rules::SplitPath file = rules::splitPickedPath(path, whole);
        addFiles(file.directory, {file.name});
    }
}

// Folders are expanded through addFolder. Other paths go to addFiles singly, because each may have
// a directory of its own.
void CreateParityDialog::addPaths(const std::vector<std::string>& paths) {
    const std::string working = currentDirectory();
    for (const std::string& path : paths) {
        if (isDirectory(path)) {
            addFolder(path);
            continue;
        }
        const rules::SplitPath split = rules::splitPickedPath(path, working);
        addFiles(split.directory, {split.name});
    }
}

void CreateParityDialog::chooseFolderToAdd() {
    if (const std::optional<std::string> picked =
            pickFolder(this, "Select a folder to add", "addFolderDialog")) {
        addFolder(*picked);
    }
}

// Qt delivers the drop only if the drag was accepted on entry. Any URLs are let in here, and
// dropEvent passes over those that are not local.
void CreateParityDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CreateParityDialog::dropEvent(QDropEvent* event) {
    const std::string working = currentDirectory();
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        const rules::SplitPath split = rules::splitPickedPath(url.toLocalFile().toStdString(), working);
        addFiles(split.directory, {split.name});
    }
    event->acceptProposedAction();
}

void CreateParityDialog::removeSelected() {
    if (list_->count() == 0) return;
    // Deleting an item also takes it out of its list widget. selectedItems returns its own list of
    // pointers, so the deletions do not disturb the loop over it.
    qDeleteAll(list_->selectedItems());
    updateRatioTexts();
    // Removing the last entry counts as clearing the list: the base name and the output directory
    // are emptied too, and the next files added fill them afresh.
    if (list_->count() == 0) clearList();
    updateButtons();
}

// Rewrites the entry text in place, so the rows keep their position and selection and the buttons
// need no update. The texts do, because the recoverable count and the protected blocks depend on
// the marks.
void CreateParityDialog::markSelected(bool recoverable) {
    for (QListWidgetItem* item : list_->selectedItems()) {
        item->setText(toQString(rules::remarkedEntry(item->text().toStdString(), recoverable)));
    }
    updateRatioTexts();
}

void CreateParityDialog::clearList() {
    list_->clear();
    baseNameEdit_->clear();
    outputDirectoryEdit_->clear();
    updateRatioTexts();
    updateButtons();
}

void CreateParityDialog::chooseFolder() {
    if (const std::optional<std::string> picked =
            pickFolder(this, "Select output folder", "outputFolderDialog")) {
        // An explicit choice replaces what the field holds, whereas addFiles fills it only when
        // empty.
        outputDirectoryEdit_->setText(toQString(rules::folderForField(*picked)));
    }
}

bool CreateParityDialog::par2Chosen() const { return formatCombo_->currentIndex() == 0; }

// Reads the controls as they stand, even disabled ones: accept calls this for a PAR 1 request too.
// With "64KB" chosen blockSize is 65536, and with "Automatic" it is 0.
Par2CreateChoices CreateParityDialog::par2Choices() const {
    Par2CreateChoices choices;
    choices.recoveryPercent = static_cast<std::uint32_t>(ratioSlider_->value());
    choices.blockSize = blockSizeCombo_->currentData().toULongLong();
    choices.recoveryFileCount = static_cast<std::uint32_t>(recoveryFileCountSpin_->value());
    choices.uniformSizes = recoveryFileSizesCombo_->currentIndex() == 1;
    return choices;
}

// PAR 1 asks for volumes in percent of the files (0: the index file alone);
// PAR 2.0 for recovery blocks in percent of the blocks, at least 1 %.
void CreateParityDialog::applyFormat() {
    const bool par2 = par2Chosen();
    for (QWidget* control : std::initializer_list<QWidget*>{
             blockSizeCombo_, recoveryFileCountSpin_, recoveryFileSizesCombo_}) {
        control->setEnabled(par2);
    }
    ratioHint_->setText(QString::fromUtf8(par2 ? kPar2Hint : kPar1Hint));
    lowestRatioLabel_->setText(par2 ? QStringLiteral("1%") : QStringLiteral("0%"));
    // Raising the minimum moves a slider at 0 up to 1, which already runs updateRatioTexts through
    // valueChanged. Going back to PAR 1 leaves the value at 1.
    ratioSlider_->setMinimum(par2 ? 1 : 0);
    // Needed even when the slider did not move, because the same ratio is worked out differently
    // in the other format.
    updateRatioTexts();
}

// Recomputes the volume count, the counts field and the line under the slider from the present
// entries and choices. Anything that alters these must end up here, since accept relies on the
// results kept in volumeCount_ and layoutProblem_.
void CreateParityDialog::updateRatioTexts() {
    // Reset before anything else, so that the early returns below cannot leave Create disabled by
    // a problem that has since been solved.
    layoutProblem_ = false;
    createButton_->setEnabled(true);
    ratioText_->setToolTip(QString());
    const std::vector<std::string> current = entries();
    const std::size_t recoverable = static_cast<std::size_t>(
        std::count_if(current.begin(), current.end(),
                      [](const std::string& entry) { return rules::isRecoverableEntry(entry); }));
    const int ratio = ratioSlider_->value();
    // Worked out for both formats, as accept copies it into the request whichever is chosen.
    volumeCount_ = rules::volumeCount(ratio, current.size(), recoverable);
    countsEdit_->setText(toQString(rules::countsText(recoverable, current.size())));
    if (!par2Chosen()) {
        ratioText_->setText(toQString(rules::ratioText(ratio, volumeCount_)));
        return;
    }
    // The blocks as the set would be shaped now: files without data have none.
    std::vector<std::uint64_t> lengths;
    // Runs parallel to lengths: an entry adds to both or to neither, so the same index means the
    // same file in each.
    std::vector<bool> protect;
    for (const std::string& entry : current) {
        const std::uint64_t length = fileLength64(std::string(rules::entryPath(entry)));
        if (length == 0) continue;
        lengths.push_back(length);
        protect.push_back(rules::isRecoverableEntry(entry));
    }
    // With no data there is nothing to preview. Zeros are shown and Create stays enabled; accept
    // still puts the entries through checkCreateEntries.
    if (lengths.empty()) {
        ratioText_->setText(toQString(rules::par2RatioText(ratio, 0, 0)));
        return;
    }
    const Par2CreateChoices choices = par2Choices();
    std::string error;
    if (const std::optional<BlockShape> shape = previewBlockShape(lengths, protect, choices, error)) {
        ratioText_->setText(
            toQString(rules::par2RatioText(ratio, shape->recoveryBlocks, shape->blockSize)));
        return;
    }
    // What the redundancy gives in one recovery file tells which choice is
    // at fault; Create waits until the person changes it.
    Par2CreateChoices oneFile = choices;
    // One uniform file takes the file count and the size pattern out of the question. If this
    // preview yields 3 blocks, say, the message can set them against the 4 files asked for; if it
    // fails as well, par2LayoutProblem receives no block count.
    oneFile.recoveryFileCount = 1;
    oneFile.uniformSizes = true;
    std::string ignored;
    const std::optional<BlockShape> given = previewBlockShape(lengths, protect, oneFile, ignored);
    const std::string problem = rules::par2LayoutProblem(
        given ? std::optional<std::uint32_t>(given->recoveryBlocks) : std::nullopt,
        choices.blockSize, choices.recoveryFileCount.value_or(1), !choices.uniformSizes, error);
    layoutProblem_ = true;
    createButton_->setEnabled(false);
    ratioText_->setText(toQString(problem));
    // The label has room for only two lines, so the tool tip carries the whole message as well.
    ratioText_->setToolTip(ratioText_->text());
}

// Clearing needs entries, the other three buttons need a selection. Create is left alone, because
// updateRatioTexts decides on it.
void CreateParityDialog::updateButtons() {
    const bool anySelected = !list_->selectedItems().isEmpty();
    clearButton_->setEnabled(list_->count() > 0);
    removeButton_->setEnabled(anySelected);
    recoverableButton_->setEnabled(anySelected);
    nonRecoverableButton_->setEnabled(anySelected);
}

// Goes through the checks before storing anything: each refusal returns with the dialog open,
// request_ untouched and the options unsaved. Only when all have passed is the request stored and
// the dialog closed.
void CreateParityDialog::accept() {
    // Enter reaches here with Create disabled.
    if (layoutProblem_) return;
    CreateRequest request;
    request.baseFileName = baseNameEdit_->text().toStdString();
    request.outputDirectory = rules::trimmedOutputDirectory(outputDirectoryEdit_->text().toStdString());

    rules::CreateCheckPrompts prompts;
    // checkCreateEntries gets its questions, messages and file lengths through these callbacks, so
    // the boxes it opens have this dialog as their parent.
    prompts.askYesNo = [this](const std::string& text) {
        return askYesNoBox(this, text, MessageIcon::Warning);
    };
    prompts.showMessage = [this](const std::string& text) {
        showMessageBox(this, text, MessageIcon::Information);
    };
    prompts.fileLength = [](const std::string& path) { return fileLength64(path); };
    const bool par2 = par2Chosen();
    std::optional<rules::CreateFileLists> lists = rules::checkCreateEntries(entries(), prompts, !par2);
    if (!lists) return;

    // Asked after the general checks, on the lists they returned, and only for a PAR 2.0 set with
    // files marked [N]. Answering no goes back to the dialog, where the marks can be changed.
    if (par2 && !lists->nonRecoverableFiles.empty() &&
        !askYesNoBox(this, kPar2NonRecoverableQuestion, MessageIcon::Warning)) {
        return;
    }
    request.recoverableFiles = std::move(lists->recoverableFiles);
    request.nonRecoverableFiles = std::move(lists->nonRecoverableFiles);
    // The value left by the last updateRatioTexts, not a fresh one.
    request.volumeCount = volumeCount_;
    request.format = par2 ? SetFormat::Par2 : SetFormat::Par1;
    request.par2 = par2Choices();
    request_ = std::move(request);
    writeOption(options::recoveryRatio, static_cast<std::uint32_t>(ratioSlider_->value()));
    // Stored as 2 or 1, not as the combo's index. The constructor takes 1 as PAR 1 and any other
    // value as PAR 2.0.
    writeOption(options::newSetFormat, par2 ? 2 : 1);
    // Comes last because it ends exec, after which runCreateParityDialog reads the request.
    QDialog::accept();
}

// Puts an earlier request back into the controls. Entries are placed by the same rules as in
// addFiles, but keep the mark their list gives them, and the name and directory fields are
// overwritten.
void CreateParityDialog::restoreRequest(const CreateRequest& request) {
    for (const auto* files : {&request.recoverableFiles, &request.nonRecoverableFiles}) {
        // Compares addresses, not contents, to tell which of the two lists this pass handles; two
        // empty lists would compare equal.
        const bool recoverable = files == &request.recoverableFiles;
        for (const std::string& path : *files) {
            const std::vector<std::string> current = entries();
            if (rules::containsPath(current, path)) continue;
            const std::string entry = rules::entryText(recoverable, path);
            list_->insertItem(static_cast<int>(rules::insertionIndex(current, entry)),
                              toQString(entry));
        }
    }
    baseNameEdit_->setText(toQString(request.baseFileName));
    outputDirectoryEdit_->setText(toQString(rules::folderForField(request.outputDirectory)));
    const bool par2 = request.format == SetFormat::Par2;
    formatCombo_->setCurrentIndex(par2 ? 0 : 1);
    // The ratio is restored for PAR 2.0 only. For PAR 1 the request holds a volume count and not
    // the percentage behind it, so the slider keeps the value it has.
    if (par2) {
        ratioSlider_->setValue(static_cast<int>(request.par2.recoveryPercent));
        const int blockSize =
            blockSizeCombo_->findData(QVariant::fromValue<qulonglong>(request.par2.blockSize));
        // findData gives -1 for a size that is not among those offered, and the combo then keeps
        // its present choice.
        if (blockSize >= 0) blockSizeCombo_->setCurrentIndex(blockSize);
        recoveryFileCountSpin_->setValue(
            static_cast<int>(request.par2.recoveryFileCount.value_or(kDefaultRecoveryFiles)));
        recoveryFileSizesCombo_->setCurrentIndex(request.par2.uniformSizes ? 1 : 0);
    }
    // Inserting rows triggers no recount, so this call brings the texts up to date even when none
    // of the choices changed.
    applyFormat();
    updateButtons();
}

// The earlier request, if there is one, goes in before the paths, so it takes precedence: addFiles
// skips paths already listed and fills only empty fields. A file restored as [N] stays [N] even
// when it is also among the paths. Cancelling gives no request.
std::optional<CreateRequest> runCreateParityDialog(QWidget* parent,
                                                   const std::vector<std::string>& paths,
                                                   const CreateRequest* earlier) {
    CreateParityDialog dialog(parent);
    if (earlier != nullptr) dialog.restoreRequest(*earlier);
    dialog.addPaths(paths);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.request();
}

} // namespace vorlan
