// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "ops/controller_view.h"
#include "ui/dialog_units.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;

namespace vorlan {

// The Create parity archive dialog: the person picks the files to protect,
// marks each recoverable ([R]) or not ([N]), chooses the format, sets the
// recovery ratio that decides the number of volumes (PAR 1) or of recovery
// blocks (PAR 2.0, with its block size and recovery files), and names the
// set and its directory. It creates nothing: Create checks the files (asking
// about empty ones, warning about very uneven sizes for PAR 1) and ends with
// the request; it stores the ratio, the format and the last directory used.
// Laid out in dialog units of its font, in a scrolled part above a row of
// Create and Cancel, so that it fits small screens; extra height goes to
// the file list.
class CreateParityDialog : public QDialog {
    Q_OBJECT

public:
    explicit CreateParityDialog(QWidget* parent = nullptr);

    // Valid after the dialog ended with Create.
    const CreateRequest& request() const { return request_; }

    // Adds the files `names` of `directory` as Add files and drops do:
    // directories are skipped, a path already listed keeps its entry and
    // mark, and the output directory and base name are filled when empty.
    void addFiles(const std::string& directory, const std::vector<std::string>& names);
    // Adds every regular file below `folder` but PAR files (told by their
    // first bytes; symbolic links to folders are not followed); the output directory and base name, when empty, become
    // the folder and its name, so that the files keep their paths below it.
    void addFolder(const std::string& folder);
    // Adds what the command line names (vorlan --create): each folder as
    // Add folder does, each file as a drop does.
    void addPaths(const std::vector<std::string>& paths);
    // Puts back what a request was made of (files with their marks, names,
    // format and choices), for a create that failed.
    void restoreRequest(const CreateRequest& request);
    // The list's entries ("[R]\t" or "[N]\t" and the path) in list order.
    std::vector<std::string> entries() const;

    QListWidget* fileList() const { return list_; }

public slots:
    void accept() override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void fitToScreen();
    void layoutForSize(const QSize& size);
    void connectControls();
    void chooseFiles();
    void removeSelected();
    void markSelected(bool recoverable);
    void clearList();
    void chooseFolder();
    void chooseFolderToAdd();
    void applyFormat();
    bool par2Chosen() const;
    Par2CreateChoices par2Choices() const;
    void updateRatioTexts();
    void updateButtons();

    DialogUnits units_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    // The scrolled controls with their template tops.
    std::vector<std::pair<QWidget*, int>> templateTops_;
    int listTemplateHeight_ = 0;
    QListWidget* list_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* addFolderButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* recoverableButton_ = nullptr;
    QPushButton* nonRecoverableButton_ = nullptr;
    QLineEdit* countsEdit_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QSlider* ratioSlider_ = nullptr;
    QLabel* ratioText_ = nullptr;
    QLabel* ratioHint_ = nullptr;
    QLabel* lowestRatioLabel_ = nullptr;
    QComboBox* formatCombo_ = nullptr;
    QComboBox* blockSizeCombo_ = nullptr;
    QSpinBox* recoveryFileCountSpin_ = nullptr;
    QComboBox* recoveryFileSizesCombo_ = nullptr;
    QLineEdit* baseNameEdit_ = nullptr;
    QLineEdit* outputDirectoryEdit_ = nullptr;
    QPushButton* folderButton_ = nullptr;
    QPushButton* createButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;

    std::uint32_t volumeCount_ = 0;
    // The PAR 2.0 choices make no set (the ratio text says why).
    bool layoutProblem_ = false;
    CreateRequest request_;
};

// Runs the dialog modally over `parent`, starting with what `earlier` held
// (a request that failed) and `paths` added; the request when it ended with
// Create.
std::optional<CreateRequest> runCreateParityDialog(QWidget* parent,
                                                   const std::vector<std::string>& paths = {},
                                                   const CreateRequest* earlier = nullptr);

} // namespace vorlan
