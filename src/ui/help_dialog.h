// SPDX-License-Identifier: MIT
#pragma once

#include "ui/page_dialog.h"

namespace vorlan {

// The Help window: the user guide with the logo and the picture of the main
// window, written to a private temporary directory while the window is open.
// Resizable: the browser keeps an 11-pixel margin and the Close button sits
// in the bottom-right corner. F1 inside it does nothing.
class HelpDialog : public PageDialog {
    Q_OBJECT

public:
    explicit HelpDialog(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();
    // The pictures of the page are shown at most as wide as the browser's
    // page, keeping their proportions, so no label needs scrolling sideways.
    void fitPicturesToWidth();
};

// F1 in a modal dialog: one Help window over `parent`, returning once it
// has been closed.
void showModalHelp(QWidget* parent);

} // namespace vorlan
