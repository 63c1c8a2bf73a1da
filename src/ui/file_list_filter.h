// SPDX-License-Identifier: MIT
#pragma once

#include <QSortFilterProxyModel>

namespace vorlan {

// The file list as shown: sorted by the column's own order (sizes as
// numbers, statuses by how much they ask for attention; files alike in it
// by name, A to Z either way) and, when asked, only the damaged files.
class FileListFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit FileListFilter(QObject* parent = nullptr);

    void setOnlyDamaged(bool onlyDamaged);
    bool onlyDamaged() const { return onlyDamaged_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool onlyDamaged_ = false;
};

} // namespace vorlan
