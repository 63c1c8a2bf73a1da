// SPDX-License-Identifier: MIT
// One operation of the window on a set, as a person starts it, in a process
// of its own so that bench/window.sh can time it beside vorlan-cli doing the
// same: load (no check on load), check (load, then Check) or repair (load,
// then Repair, which checks first). Message boxes are answered with their
// default button and counted on standard error; the operation's own time,
// without the toolkit's start-up, goes to standard output. Runs on any Qt
// platform; the script uses offscreen.
//   window_timing load|check|repair PARFILE

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/options.h"
#include "ui/main_dialog.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "load") != 0 && std::strcmp(argv[1], "check") != 0 &&
                      std::strcmp(argv[1], "repair") != 0)) {
        std::fprintf(stderr, "usage: window_timing load|check|repair PARFILE\n");
        return 2;
    }
    const std::string mode = argv[1];
    QApplication app(argc, argv);
    // Stored by the first run; later runs start as a person's window does,
    // its settings already there.
    vorlan::writeOptions({{vorlan::options::optionsSet, 1},
                          {vorlan::options::associatePAR, 0},
                          {vorlan::options::checkOnLoad, 0},
                          {vorlan::options::rememberStates, 0}});

    int boxes = 0;
    QTimer answerer;
    answerer.setInterval(10);
    QObject::connect(&answerer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            std::fprintf(stderr, "box: %s\n", box->text().toLocal8Bit().constData());
            QAbstractButton* answer = box->defaultButton();
            if (answer == nullptr) answer = box->buttons().value(0);
            if (answer != nullptr) answer->click();
        }
    });
    answerer.start();

    vorlan::MainDialog window;
    window.show();
    QTimer::singleShot(0, &window, [&] {
        // The operation alone, from the drop to the end, without the
        // toolkit's start-up.
        QElapsedTimer clock;
        clock.start();
        window.controller().dropFiles({argv[2]});
        if (mode == "check") window.controller().checkCommand();
        if (mode == "repair") window.controller().repairCommand();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const vorlan::StatusCounts counts = window.controller().countStatuses();
        std::fprintf(stderr, "%s: %u valid, %u corrupt, %u missing, %d boxes\n", mode.c_str(),
                     counts.valid, counts.corrupt, counts.missing, boxes);
        std::printf("operation seconds %.3f\n", seconds);
        app.quit();
    });
    return app.exec();
}
