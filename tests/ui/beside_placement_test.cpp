// SPDX-License-Identifier: MIT
// Where a window goes beside its owner on a screen area.

#include <QtTest>

#include "ui/beside_placement.h"

using namespace vorlan;

class BesidePlacementTest : public QObject {
    Q_OBJECT

private slots:
    void placements_data();
    void placements();
};

void BesidePlacementTest::placements_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<int>("leastWidth");
    QTest::addColumn<QRect>("expected");
    const QRect screen(0, 0, 1920, 1080);
    QTest::newRow("room on the right") << QRect(100, 50, 600, 400) << QSize(700, 500) << screen
                                       << 350 << QRect(700, 50, 700, 500);
    QTest::newRow("only the left has room")
        << QRect(1200, 50, 600, 400) << QSize(700, 500) << screen << 350
        << QRect(500, 50, 700, 500);
    QTest::newRow("neither side, more on the right: narrowed to the room")
        << QRect(500, 50, 600, 400) << QSize(1000, 500) << screen << 500
        << QRect(1100, 50, 820, 500);
    QTest::newRow("neither side, more on the left: narrowed to the room")
        << QRect(900, 50, 600, 400) << QSize(1000, 500) << screen << 500
        << QRect(0, 50, 900, 500);
    QTest::newRow("too little room: the least width, pushed into the screen")
        << QRect(700, 50, 600, 400) << QSize(1000, 500) << screen << 800
        << QRect(0, 50, 800, 500);
    QTest::newRow("low owner: moved up as far as needed")
        << QRect(100, 900, 600, 150) << QSize(700, 500) << screen << 350
        << QRect(700, 580, 700, 500);
    QTest::newRow("a second screen to the right")
        << QRect(2000, 100, 600, 400) << QSize(700, 500) << QRect(1920, 0, 2560, 1440) << 350
        << QRect(2600, 100, 700, 500);
    QTest::newRow("larger than the screen: its top-left corner")
        << QRect(100, 50, 600, 400) << QSize(3000, 2000) << screen << 3000
        << QRect(0, 0, 3000, 2000);
}

void BesidePlacementTest::placements() {
    QFETCH(QRect, owner);
    QFETCH(QSize, size);
    QFETCH(QRect, screen);
    QFETCH(int, leastWidth);
    QFETCH(QRect, expected);
    QCOMPARE(besidePlacement(owner, size, screen, leastWidth), expected);
}

QTEST_MAIN(BesidePlacementTest)
#include "beside_placement_test.moc"
