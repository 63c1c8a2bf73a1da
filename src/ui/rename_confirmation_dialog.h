#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QTreeWidget;

namespace vorlan {

// Shows the renames Fix names worked out, current name beside new name, and
// asks whether to carry them out: accepted (Rename) allows them all, rejected
// (Cancel, Escape) none. It renames nothing itself. Lists of different
// lengths show no rows; the choice is still the person's.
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

private:
    QTreeWidget* list_;
};

} // namespace vorlan
