#pragma once

#include <QDialog>

#include <string>

#include "ui/help_pages.h"

class QPushButton;
class QTextBrowser;

namespace vorlan {

// The Help window: the user guide with the logo and the picture of the main
// window, written to a private temporary directory while the window is open.
// Resizable: the browser keeps an 11-pixel margin and the Close button sits
// in the bottom-right corner. F1 inside it does nothing.
class HelpDialog : public QDialog {
    Q_OBJECT

public:
    explicit HelpDialog(QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }
    QPushButton* closeButton() const { return closeButton_; }
    const WrittenPages& pages() const { return pages_; }
    const std::string& failure() const { return failure_; }

public slots:
    // Every way out (Close, Escape, the close box) ends here: the written
    // files go before the window does.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();

    QTextBrowser* browser_;
    QPushButton* closeButton_;
    WrittenPages pages_;
    std::string failure_;
    bool failureShown_ = false;
};

// F1 in a modal dialog: one Help window over `parent`, returning once it
// has been closed.
void showModalHelp(QWidget* parent);

} // namespace vorlan
