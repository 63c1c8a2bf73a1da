// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "ui/help_pages.h"

class QPushButton;
class QTextBrowser;

namespace vorlan {

// A window that shows pages written to a private temporary directory in a
// browser above a Close button: the common part of About and Help. The
// files live as long as the window is open; a failure to write them is told
// once the window is on screen, which stays open with what it has.
class PageDialog : public QDialog {
    Q_OBJECT

public:
    QTextBrowser* browser() const { return browser_; }
    QPushButton* closeButton() const { return closeButton_; }
    const WrittenPages& pages() const { return pages_; }
    // The failure text shown when the pages could not be written; empty
    // when they were.
    const std::string& failure() const { return failure_; }

public slots:
    // Every way out (Close, Escape, the close box) ends here: the written
    // files go before the window does.
    void done(int result) override;

protected:
    // The browser is named `browserName`.
    PageDialog(QWidget* parent, const char* browserName);
    // Writes `resources` and shows `shown`, one of them.
    void showPages(const std::vector<PageResource>& resources, const PageResource& shown);
    void showEvent(QShowEvent* event) override;

private:
    QTextBrowser* browser_;
    QPushButton* closeButton_;
    WrittenPages pages_;
    std::string failure_;
    bool failureShown_ = false;
};

} // namespace vorlan
