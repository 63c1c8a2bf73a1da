// SPDX-License-Identifier: MIT
#include "ui/info_windows.h"

#include <QScreen>

#include "ui/about_box.h"
#include "ui/beside_placement.h"
#include "ui/help_dialog.h"

namespace vorlan {
namespace {

// Open means on screen: a window that was closed is already on its way out
// (deleted when the event loop comes round) and counts as closed.
template <typename Window>
bool isOpen(const QPointer<Window>& window) {
    return window && window->isVisible();
}

// Beside the main window on its screen, so that both can be seen: narrowed
// down to half its width where the screen has no more room beside it, and
// never larger than that screen.
void placeBesideOwner(QWidget* window) {
    const QWidget* owner = window->parentWidget();
    const QScreen* screen = owner == nullptr ? nullptr : owner->screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // The frame is not known before the window shows; the owner's stands in.
    const QSize frame = owner->frameGeometry().size() - owner->size();
    const QSize inner = window->size().boundedTo(area.size() - frame);
    const QRect outer =
        besidePlacement(owner->frameGeometry(), inner + frame, area, (inner + frame).width() / 2);
    window->resize(outer.size() - frame);
    window->move(outer.topLeft());
}

} // namespace

InfoWindows::InfoWindows(QWidget* owner) : QObject(owner), owner_(owner) {}

void InfoWindows::toggleAbout() {
    if (isOpen(about_)) {
        about_->close();
        about_ = nullptr;
        return;
    }
    about_ = new AboutBox(owner_);
    about_->setAttribute(Qt::WA_DeleteOnClose);
    connect(about_, &AboutBox::helpRequested, this, &InfoWindows::toggleHelp);
    about_->show();
}

void InfoWindows::toggleHelp() {
    if (isOpen(help_)) {
        help_->close();
        help_ = nullptr;
        return;
    }
    help_ = new HelpDialog(owner_);
    help_->setAttribute(Qt::WA_DeleteOnClose);
    placeBesideOwner(help_);
    help_->show();
}

} // namespace vorlan
