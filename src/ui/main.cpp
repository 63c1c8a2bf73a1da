// SPDX-License-Identifier: MIT
// The window front end: answers --help and --version without a window,
// otherwise takes the PAR file from its arguments, moves the legacy
// settings, and runs the main window until it closes.

#include <QApplication>

#include <cstdio>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/descriptor_limit.h"
#include "app/product.h"
#include "app/settings_store.h"
#include "ui/main_dialog.h"
#include "ui/window_options.h"

int main(int argc, char* argv[]) {
    if (const std::optional<std::string> text = vorlan::windowInformationText(argc, argv)) {
        std::fputs(text->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    vorlan::raiseDescriptorLimit();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorlan"));
    QApplication::setApplicationVersion(QString::fromLatin1(vorlan::kVersionText));
    // Lets the desktop match the window with the installed desktop entry.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(vorlan::kApplicationId));

    const std::string commandLineFile = vorlan::commandLineFileFromArguments(argc, argv);

    vorlan::SettingsStore legacy = vorlan::SettingsStore::legacyForCurrentUser();
    vorlan::SettingsStore current = vorlan::SettingsStore::forCurrentUser();
    vorlan::migrateLegacySettings(legacy, current);

    vorlan::MainDialog window(commandLineFile);
    window.exec();
    return 0;
}
