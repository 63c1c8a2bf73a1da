// SPDX-License-Identifier: MIT
#pragma once

#include "ui/page_dialog.h"

namespace vorlan {

// The About window: the About page with its logo, written to a private
// temporary directory while the window is open and shown in a browser
// above the Close button. Fixed size. Normally modeless and deleted when
// closed (see InfoWindows); F1 asks for the Help window.
class AboutBox : public PageDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);

signals:
    void helpRequested();
};

} // namespace vorlan
