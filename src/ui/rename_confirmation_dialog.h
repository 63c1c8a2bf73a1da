// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vorlan {

// Shows the renames Fix names worked out, current name beside new name, and
// asks whether to carry them out: accepted (Rename) allows them all, rejected
// (Cancel, Escape) none. It renames nothing itself. Lists of different
// lengths show no rows; the choice is still the person's. It opens at its
// template size and may be made larger to read long names, which also show
// whole as tooltips.
class RenameConfirmationDialog : public QDialog {
    Q_OBJECT

public:
    RenameConfirmationDialog(const std::vector<std::string>& currentNames,
                             const std::vector<std::string>& newNames,
                             QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }

signals:
    // F1 was pressed: the window's help is wanted.
    void helpRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The text and the list follow the width, the list the height too; the
    // buttons keep to the bottom-right corner; each column takes half the
    // list, as at the start.
    void layoutControls();

    QLabel* text_;
    QTreeWidget* list_;
    QPushButton* rename_;
    QPushButton* cancel_;
};

} // namespace vorlan
