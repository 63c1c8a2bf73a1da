// SPDX-License-Identifier: MIT
#include "ui/page_dialog.h"

#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

#include "ui/message_boxes.h"

namespace vorlan {

// Shows pages from files on disk and removes them when the dialog finishes. showPages writes them
// and points the browser at one, keeping the text of a runtime_error in failure_, which showEvent
// later reports.
PageDialog::PageDialog(QWidget* parent, const char* browserName)
    : QDialog(parent), browser_(new QTextBrowser(this)), closeButton_(new QPushButton(this)) {
    browser_->setObjectName(QString::fromLatin1(browserName));
    browser_->setOpenExternalLinks(true);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setText(QStringLiteral("Close"));
    closeButton_->setDefault(true);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
}

void PageDialog::showPages(const std::vector<PageResource>& resources, const PageResource& shown) {
    try {
        // The files must exist before setSource, which loads the page from disk; a throw here
        // skips that call.
        pages_.write(resources);
        browser_->setSource(
            QUrl::fromLocalFile(QString::fromStdString(pages_.pathOf(shown.fileName).string())));
    } catch (const std::runtime_error& error) {
        failure_ = error.what();
    }
}

void PageDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog hidden and shown again gets another show event, so failureShown_ limits the message
    // to one showing.
    if (failure_.empty() || failureShown_) return;
    failureShown_ = true;
    // The zero timer lets this show event finish before the modal box starts its own event loop.
    QTimer::singleShot(0, this, [this] { showMessageBox(this, failure_, MessageIcon::Warning); });
}

void PageDialog::done(int result) {
    pages_.remove();
    QDialog::done(result);
}

} // namespace vorlan
