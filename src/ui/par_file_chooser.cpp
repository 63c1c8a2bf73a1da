// SPDX-License-Identifier: MIT
#include "ui/par_file_chooser.h"

#include <QFileDialog>
#include <QStringList>

#include "ops/controller_view.h"
#include "ui/file_dialog_size.h"

namespace vorlan {
namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A filter as the dialog takes it: the shown name, then the patterns in
// parentheses, which the dialog hides. "*.*" matches only names with a dot
// here, so every file is "*".
QStringList nameFilters() {
    QStringList parPatterns;
    for (const std::string& pattern : par_file_dialog::parFilesPatterns()) {
        parPatterns << QString::fromStdString(pattern);
    }
    return {fromView(par_file_dialog::parFilesFilterName) + " (" + parPatterns.join(' ') + ")",
            fromView(par_file_dialog::allFilesFilterName) + " (*)"};
}

} // namespace

std::optional<std::string> chooseParFileWithDialog(QWidget* parent,
                                                   const std::string& initialDirectory) {
    QFileDialog dialog(parent, fromView(par_file_dialog::title));
    dialog.setObjectName(QStringLiteral("parFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(nameFilters());
    dialog.setDefaultSuffix(fromView(par_file_dialog::defaultExtension));
    if (!initialDirectory.empty()) dialog.setDirectory(QString::fromStdString(initialDirectory));
    sizeToShowColumns(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front().toStdString();
}

} // namespace vorlan
