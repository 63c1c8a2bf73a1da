// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "set/set_records.h"
#include "ui/file_map_widget.h"

namespace vorlan {

// The loaded set's files as table rows: its data files, then its PAR files,
// each with name (folders included), size, status and damaged blocks. It
// keeps a copy of the records it was last given, so that painting, hovering
// and sorting never go back to the set.
//
// update() keeps the rows when the set's file list is the same and reports
// only the row ranges whose contents changed, so a view over thousands of
// files keeps its selection, scroll position and sort through a check.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn, SizeColumn, StatusColumn, DamagedColumn, ColumnCount };
    // The value each column sorts by (numbers for size, severity, blocks).
    static constexpr int SortRole = Qt::UserRole;
    // FileStatus as an integer.
    static constexpr int StatusRole = Qt::UserRole + 1;

    struct Row {
        FileMap map = FileMap::Data;
        std::size_t index = 0;  // in the set's own order
        std::string name;
        QString sortName;  // the name as the sort compares it, converted once
        std::optional<std::uint64_t> size;
        FileStatus status = FileStatus::Unknown;
        std::string statusText;
        std::optional<std::uint32_t> damagedBlocks;
        // What else the maps' line for the file tells.
        bool recoverable = true;
        std::uint32_t volumeNumber = 0;
        std::optional<std::uint32_t> recoveryBlocks;
        bool operator==(const Row&) const = default;

        // The maps' line for this file, made when it is shown: a list of
        // thousands is rebuilt after every check.
        std::string hoverText() const;
    };

    explicit FileListModel(QObject* parent = nullptr);

    void update(const std::vector<MemberRecord>& members,
                const std::vector<RecoveryFileRecord>& recoveryFiles);

    const Row& row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // The row of file `index` of `map`, if the set has it.
    std::optional<int> rowOf(FileMap map, std::size_t index) const;
    // One map's files in name order, as its maplets.
    const std::vector<Maplet>& maplets(FileMap map) const {
        return map == FileMap::Data ? dataMaplets_ : parityMaplets_;
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<Row> rows_;
    std::size_t memberRows_ = 0;
    std::vector<Maplet> dataMaplets_;
    std::vector<Maplet> parityMaplets_;
};

} // namespace vorlan
