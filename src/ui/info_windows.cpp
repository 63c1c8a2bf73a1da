#include "ui/info_windows.h"

#include "ui/about_box.h"
#include "ui/help_dialog.h"

namespace vorlan {
namespace {

// Open means on screen: a window that was closed is already on its way out
// (deleted when the event loop comes round) and counts as closed.
template <typename Window>
bool isOpen(const QPointer<Window>& window) {
    return window && window->isVisible();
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
    help_->show();
}

} // namespace vorlan
