// SPDX-License-Identifier: MIT
#pragma once

#include <QTableView>

#include <cstddef>
#include <optional>
#include <utility>

#include "set/set_records.h"

namespace vorlan {

class FileListFilter;
class FileListModel;

// The list of the set's files beside the maps: a table over FileListModel
// through FileListFilter, one row selected at a time. The context menu comes
// on the right button for the row under the pointer, and on the Menu key
// and Shift+F10 for the current row.
class FileListView : public QTableView {
    Q_OBJECT

public:
    explicit FileListView(FileListModel* model, QWidget* parent = nullptr);

    FileListFilter* filter() const { return filter_; }
    // Makes file `index` of `map` the current row, when the filter shows it.
    // False when it is filtered out or unknown.
    bool selectFile(FileMap map, std::size_t index);
    // The file of the current row, if any.
    std::optional<std::pair<FileMap, std::size_t>> currentFile() const;

signals:
    void fileSelected(vorlan::FileMap map, std::size_t index);
    void fileMenuRequested(vorlan::FileMap map, std::size_t index, const QPoint& globalPosition);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The menu of the file at `index`, shown at `globalPosition` (the
    // pointer), or without one at the middle of the row's name.
    void requestMenu(const QModelIndex& index, std::optional<QPoint> globalPosition = std::nullopt);

    FileListModel* model_;
    FileListFilter* filter_;
};

} // namespace vorlan
