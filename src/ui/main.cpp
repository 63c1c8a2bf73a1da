// The window front end: takes the PAR file from its arguments, moves the
// legacy settings, and runs the main window until it closes.

#include <QApplication>

#include <string>

#include "app/command_line.h"
#include "app/settings_store.h"
#include "ui/main_dialog.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorlan"));

    const std::string commandLineFile = vorlan::commandLineFileFromArguments(argc, argv);

    vorlan::SettingsStore legacy = vorlan::SettingsStore::legacyForCurrentUser();
    vorlan::SettingsStore current = vorlan::SettingsStore::forCurrentUser();
    vorlan::migrateLegacySettings(legacy, current);

    vorlan::MainDialog window(commandLineFile);
    window.exec();
    return 0;
}
