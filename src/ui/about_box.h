#pragma once

#include <QDialog>

#include <string>

#include "ui/help_pages.h"

class QPushButton;
class QTextBrowser;

namespace vorlan {

// The About window: the About page with its logo, written to a private
// temporary directory while the window is open and shown in a browser
// above the Close button. Fixed size. Normally modeless and deleted when
// closed (see InfoWindows); F1 asks for the Help window.
class AboutBox : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }
    const WrittenPages& pages() const { return pages_; }
    // The failure text shown when the page could not be written; empty
    // when it was.
    const std::string& failure() const { return failure_; }

signals:
    void helpRequested();

public slots:
    // Every way out (Close, Escape, the close box) ends here: the written
    // files go before the window does.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTextBrowser* browser_;
    QPushButton* closeButton_;
    WrittenPages pages_;
    std::string failure_;
    bool failureShown_ = false;
};

} // namespace vorlan
