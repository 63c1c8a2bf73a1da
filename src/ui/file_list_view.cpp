// SPDX-License-Identifier: MIT
#include "ui/file_list_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

#include "ui/file_list_filter.h"
#include "ui/file_list_model.h"

namespace vorlan {

// Shows the file table through a sorting and filtering proxy and reports the user's choices as a
// map and an index in the set's order. The view's own indexes belong to filter_, so a method must
// cross with mapToSource before reading a row of model_, and with mapFromSource on the way back.
// Mouse and keyboard menu requests both end in requestMenu, and every change of the current cell
// passes through currentChanged.
FileListView::FileListView(FileListModel* model, QWidget* parent)
    : QTableView(parent), model_(model), filter_(new FileListFilter(this)) {
    filter_->setSourceModel(model_);
    setModel(filter_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(true);
    // Sets the starting order explicitly, so that it does not hang on the header's own default
    // sort indicator.
    sortByColumn(FileListModel::NameColumn, Qt::AscendingOrder);
    setWordWrap(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control instead of walking its cells.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Rows of one height let the view place thousands of them without
    // measuring each.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(FileListModel::NameColumn, QHeaderView::Stretch);
    for (const int column : {FileListModel::SizeColumn, FileListModel::StatusColumn,
                             FileListModel::DamagedColumn}) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        const QString title = model_->headerData(column, Qt::Horizontal).toString();
        // Wide enough for its title and for the widest size shown ("999.99MB").
        const int content = column == FileListModel::SizeColumn
                                ? fontMetrics().horizontalAdvance(QStringLiteral("999.99MB"))
                                : 0;
        // Six average characters are added to the wider of title and content, so the width follows
        // the font.
        header->resizeSection(column, std::max(fontMetrics().horizontalAdvance(title), content) +
                                          fontMetrics().averageCharWidth() * 6);
    }
    header->setHighlightSections(false);
}

bool FileListView::selectFile(FileMap map, std::size_t index) {
    const std::optional<int> row = model_->rowOf(map, index);
    if (!row) return false;
    // The index is invalid when the filter hides the row; the current row then stays as it was.
    const QModelIndex shown = filter_->mapFromSource(model_->index(*row, 0));
    if (!shown.isValid()) return false;
    // If this changes the current cell, currentChanged runs and fileSelected is emitted, just as
    // for a click. A slot of that signal that calls selectFile must allow for this.
    setCurrentIndex(shown);
    scrollTo(shown);
    return true;
}

std::optional<std::pair<FileMap, std::size_t>> FileListView::currentFile() const {
    const QModelIndex current = filter_->mapToSource(currentIndex());
    if (!current.isValid()) return std::nullopt;
    // The row number must come from the source index: once sorted or filtered, the same number in
    // the proxy can mean another file.
    const FileListModel::Row& row = model_->row(current.row());
    return std::pair{row.map, row.index};
}

void FileListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    const QModelIndex source = filter_->mapToSource(current);
    // When no row is current any more, nothing is emitted, so listeners are not told that the
    // selection ended. Moving between cells of one row does emit, with the same file again.
    if (!source.isValid()) return;
    const FileListModel::Row& row = model_->row(source.row());
    emit fileSelected(row.map, row.index);
}

void FileListView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard) {
        requestMenu(currentIndex());
    } else {
        // The event comes from the viewport in its coordinates, or from the
        // frame around it in the view's: the global position means the same
        // pixel either way. Outside the rows there is no file and no menu.
        const QPoint point = viewport()->mapFromGlobal(event->globalPos());
        const QModelIndex under =
            viewport()->rect().contains(point) ? indexAt(point) : QModelIndex();
        if (!under.isValid()) {
            // Accepting keeps the event from travelling on to the parent widget, which could open
            // a menu of its own.
            event->accept();
            return;
        }
        // The row becomes current before the menu is asked for, so fileSelected for a newly chosen
        // file precedes fileMenuRequested.
        setCurrentIndex(under);
        requestMenu(under, event->globalPos());
    }
    event->accept();
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    // F10 counts only with Shift as the sole modifier; other combinations go to the table's own
    // key handling.
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (!menuKey) {
        QTableView::keyPressEvent(event);
        return;
    }
    requestMenu(currentIndex());
    event->accept();
}

void FileListView::requestMenu(const QModelIndex& index, std::optional<QPoint> globalPosition) {
    const QModelIndex source = filter_->mapToSource(index);
    // With no current row, a menu key emits nothing, though the caller still accepts the event.
    if (!source.isValid()) return;
    const FileListModel::Row& row = model_->row(source.row());
    if (!globalPosition) {
        // visualRect works in viewport coordinates and on the view's own model, hence the proxy
        // index here and the viewport's mapping below.
        const QRect place = visualRect(index.siblingAtColumn(FileListModel::NameColumn));
        globalPosition = viewport()->mapToGlobal(place.center());
    }
    emit fileMenuRequested(row.map, row.index, *globalPosition);
}

} // namespace vorlan
