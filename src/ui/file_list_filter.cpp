// SPDX-License-Identifier: MIT
#include "ui/file_list_filter.h"

#include "ui/file_list_model.h"
#include "ui/status_severity.h"

namespace vorlan {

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
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return isDamaged(static_cast<FileStatus>(index.data(FileListModel::StatusRole).toInt()));
}

} // namespace vorlan
