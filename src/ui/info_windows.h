// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vorlan {

class AboutBox;
class HelpDialog;

// The main window's About and Help windows: modeless, owned by the main
// window, at most one of each. A toggle opens the window when it is closed
// and closes it when it is open; a window closed by its own Close button,
// Escape or close box is forgotten at once. F1 in the About window toggles
// the Help window.
class InfoWindows : public QObject {
    Q_OBJECT

public:
    explicit InfoWindows(QWidget* owner);

    AboutBox* aboutBox() const { return about_; }
    HelpDialog* helpDialog() const { return help_; }

public slots:
    void toggleAbout();
    void toggleHelp();

private:
    QWidget* owner_;
    QPointer<AboutBox> about_;
    QPointer<HelpDialog> help_;
};

} // namespace vorlan
