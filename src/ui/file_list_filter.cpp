// SPDX-License-Identifier: MIT
#include "ui/file_list_filter.h"

#include "ui/file_list_model.h"
#include "ui/status_severity.h"

namespace vorlan {

// Stands between the file table's model and its view: Qt calls lessThan to order rows by their
// SortRole values and filterAcceptsRow to drop undamaged ones while onlyDamaged_ is set. Both read
// the source model through its roles, so neither depends on the displayed text.
FileListFilter::FileListFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(FileListModel::SortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    // A status that changes during a check moves the row at once.
    setDynamicSortFilter(true);
}

void FileListFilter::setOnlyDamaged(bool onlyDamaged) {
    if (onlyDamaged == onlyDamaged_) return;
    onlyDamaged_ = onlyDamaged;
    invalidateRowsFilter();
}

bool FileListFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (!onlyDamaged_) return true;
    // The model gives the status for whichever column is asked, so column 0 will do.
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return isDamaged(static_cast<FileStatus>(index.data(FileListModel::StatusRole).toInt()));
}

bool FileListFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant leftValue = left.data(sortRole());
    const QVariant rightValue = right.data(sortRole());
    int order = 0;
    if (leftValue.typeId() == QMetaType::QString && rightValue.typeId() == QMetaType::QString) {
        order = QString::compare(leftValue.toString(), rightValue.toString(), sortCaseSensitivity());
    } else {
        // Values that cannot be ordered count as equal here and fall through to the name.
        const QPartialOrdering compared = QVariant::compare(leftValue, rightValue);
        order = compared == QPartialOrdering::Less ? -1 : compared == QPartialOrdering::Greater ? 1 : 0;
    }
    if (order != 0 || left.column() == FileListModel::NameColumn) return order < 0;
    const auto nameOf = [](const QModelIndex& index) {
        return index.sibling(index.row(), FileListModel::NameColumn).data(FileListModel::SortRole).toString();
    };
    // Sorting down with "a" and "b" of equal size, Qt asks lessThan(b, a); byName is positive, the
    // answer is true, and "a" stays on top.
    const int byName = QString::compare(nameOf(left), nameOf(right), Qt::CaseInsensitive);
    // A sort down asks whether right is less than left: names still run A to Z.
    return sortOrder() == Qt::AscendingOrder ? byName < 0 : byName > 0;
}

} // namespace vorlan
