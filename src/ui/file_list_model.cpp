// SPDX-License-Identifier: MIT
#include "ui/file_list_model.h"

#include <algorithm>

#include "app/display_text.h"
#include "app/file_system.h"
#include "ui/status_severity.h"
#include "ui/status_texts.h"

namespace vorlan {
namespace {

// Turns the set's records into table rows and answers the views' questions from that copy. Rows
// lie in a fixed order, data files first and PAR files after them, which lets rowOf compute a
// position from memberRows_ alone. An update builds a fresh list and compares it with the stored
// one: a different list of files resets the model, while the same files are patched in place and
// reported by range. The maplets are rebuilt from the same records whenever a row differs.
QString toQString(const std::string& text) { return QString::fromStdString(text); }

FileListModel::Row listRow(const MemberRecord& file, std::size_t index) {
    FileListModel::Row row;
    row.map = FileMap::Data;
    row.index = index;
    row.name = file.name;
    row.sortName = toQString(file.name);
    row.size = file.size;
    row.status = file.status;
    row.statusText = file.statusText;
    // A missing file counts all its blocks as damaged. Without block counts, or with a status none
    // of these branches takes, the field stays empty and its cell blank, which differs from a
    // shown 0.
    if (file.status == FileStatus::Missing && file.blocks) {
        row.damagedBlocks = file.blocks->total;
    } else if (file.blocks && isDamaged(file.status)) {
        // With 40 blocks and 37 intact this gives 3. The min keeps the unsigned subtraction from
        // wrapping if intact exceeds total: 45 of 40 gives 0.
        row.damagedBlocks = file.blocks->total - std::min(file.blocks->intact, file.blocks->total);
    } else if (file.blocks && file.status == FileStatus::Valid) {
        row.damagedBlocks = 0;
    }
    row.recoverable = file.recoverable;
    return row;
}

// Size and damagedBlocks stay empty for a PAR file, so those cells are blank and sort as 0.
FileListModel::Row listRow(const RecoveryFileRecord& file, std::size_t index) {
    FileListModel::Row row;
    row.map = FileMap::Parity;
    row.index = index;
    row.name = file.name;
    row.sortName = toQString(file.name);
    row.status = file.status;
    row.statusText = file.statusText;
    row.volumeNumber = file.volumeNumber;
    row.recoveryBlocks = file.recoveryBlocks;
    return row;
}

// Identity only: status and size are left out, so a file whose state changed still counts as the
// same one and causes no reset.
bool sameFile(const FileListModel::Row& a, const FileListModel::Row& b) {
    return a.map == b.map && a.index == b.index && a.name == b.name;
}

} // namespace

// Rebuilds a record holding just the fields copied below, so the row needs no link to the set.
std::string FileListModel::Row::hoverText() const {
    if (map == FileMap::Data) {
        MemberRecord file;
        file.name = name;
        file.size = size.value_or(0);
        file.recoverable = recoverable;
        file.statusText = statusText;
        return dataFileHoverText(file);
    }
    RecoveryFileRecord file;
    file.name = name;
    file.statusText = statusText;
    file.volumeNumber = volumeNumber;
    file.recoveryBlocks = recoveryBlocks;
    return parityFileHoverText(file);
}

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Both vectors must be in the set's own order, since a file's position there becomes the index by
// which rowOf and the view's signals name it.
void FileListModel::update(const std::vector<MemberRecord>& members,
                           const std::vector<RecoveryFileRecord>& recoveryFiles) {
    std::vector<Row> rows;
    rows.reserve(members.size() + recoveryFiles.size());
    for (std::size_t i = 0; i < members.size(); ++i) rows.push_back(listRow(members[i], i));
    for (std::size_t i = 0; i < recoveryFiles.size(); ++i) {
        rows.push_back(listRow(recoveryFiles[i], i));
    }

    // The sizes must be compared first: std::equal takes its length from rows alone and would read
    // past the end of a shorter rows_.
    const bool sameFiles = rows.size() == rows_.size() &&
                           std::equal(rows.begin(), rows.end(), rows_.begin(), sameFile);
    if (!sameFiles) {
        beginResetModel();
        rows_ = std::move(rows);
        // Set before endResetModel, whose listeners may already call rowOf or maplets.
        memberRows_ = members.size();
        dataMaplets_ = mapletsOf(members);
        parityMaplets_ = mapletsOf(recoveryFiles);
        endResetModel();
        return;
    }
    // One signal per run of changed rows: a check that changed three files
    // of five thousand touches three rows.
    std::size_t i = 0;
    bool anyChanged = false;
    while (i < rows.size()) {
        if (rows[i] == rows_[i]) {
            ++i;
            continue;
        }
        const std::size_t first = i;
        // If rows 4, 5 and 6 differ, first is 4, i stops at 7 and one signal covers 4 to 6. Each
        // row is compared before it is moved from and not looked at again.
        while (i < rows.size() && !(rows[i] == rows_[i])) {
            rows_[i] = std::move(rows[i]);
            ++i;
        }
        anyChanged = true;
        // The new contents are already stored, because a sorting proxy reads them back while it
        // handles this signal. It covers all columns, as the comparison does not tell which field
        // changed.
        emit dataChanged(index(static_cast<int>(first), 0),
                         index(static_cast<int>(i - 1), ColumnCount - 1));
    }
    if (anyChanged) {
        dataMaplets_ = mapletsOf(members);
        parityMaplets_ = mapletsOf(recoveryFiles);
    }
}

std::optional<int> FileListModel::rowOf(FileMap map, std::size_t index) const {
    // With 3 data files and 2 PAR files, Parity 1 is row 4. Data 3 is refused because its end is
    // 3; otherwise it would land on the first PAR file.
    const std::size_t row = map == FileMap::Data ? index : memberRows_ + index;
    const std::size_t end = map == FileMap::Data ? memberRows_ : rows_.size();
    if (row >= end) return std::nullopt;
    return static_cast<int>(row);
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invalid root index has rows, and no cell has children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& file = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        // Names come from strangers' files: shown escaped, never raw.
        case NameColumn: return toQString(displayName(file.name));
        case SizeColumn: return file.size ? toQString(formatSize(*file.size)) : QString();
        // The status itself; its detail is in the row's hover line.
        case StatusColumn: return QString::fromLatin1(statusLabel(file.status));
        case DamagedColumn:
            return file.damagedBlocks ? QString::number(*file.damagedBlocks) : QString();
        }
        return {};
    // Numbers go out as numbers, since as text "10" would sort before "9". An absent size or block
    // count sorts with a real 0.
    case SortRole:
        switch (index.column()) {
        case NameColumn: return file.sortName;
        case SizeColumn: return static_cast<qulonglong>(file.size.value_or(0));
        case StatusColumn: return statusSeverity(file.status);
        case DamagedColumn: return static_cast<qulonglong>(file.damagedBlocks.value_or(0));
        }
        return {};
    case StatusRole: return static_cast<int>(file.status);
    case Qt::ToolTipRole: return toQString(file.hoverText());
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn || index.column() == DamagedColumn) {
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    }
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // A first click on Status or Blocks damaged puts the files that need
    // attention on top.
    if (role == Qt::InitialSortOrderRole) {
        return section == StatusColumn || section == DamagedColumn ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case NameColumn: return QStringLiteral("Name");
    case SizeColumn: return QStringLiteral("Size");
    case StatusColumn: return QStringLiteral("Status");
    case DamagedColumn: return QStringLiteral("Blocks damaged");
    }
    return {};
}

} // namespace vorlan
