// SPDX-License-Identifier: MIT
// The painted parts of the window: file maps in both colour schemes, the
// index file's border, the legend swatches, the monitor bar, the maps' hit
// test and the edge snapping of the window.

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <map>
#include <optional>

#include "app/options.h"
#include "par1/par1_records.h"
#include "par1/parity_set.h"
#include "ui/edge_snapping.h"
#include "ui/file_map_widget.h"
#include "ui/legend_swatch.h"
#include "ui/map_geometry.h"
#include "ui/monitor_bar.h"
#include "ui/status_colors.h"
#include "ui_test_support.h"

using namespace vorlan;
using vorlan::testing::PrivateSettings;

namespace {

// The map shows the PAR 1 set `set` (which outlives it).
void showSet(FileMapWidget& map, const ParitySet& set) {
    if (map.map() == FileMap::Data) {
        map.setSource([&set] { return mapletsOf(recordsOf(set.dataFiles)); });
    } else {
        map.setSource([&set] { return mapletsOf(recordsOf(set.parityFiles)); });
    }
}

constexpr int kMapHeight = 24;

QRgb rgb(int r, int g, int b) { return qRgb(r, g, b); }

DataFile dataFileWith(FileStatus status) {
    DataFile file;
    file.name = "f";
    file.status = status;
    return file;
}

ParityFile parityFileWith(std::uint32_t volume, FileStatus status) {
    ParityFile file;
    file.name = "p";
    file.volumeNumber = volume;
    file.status = status;
    return file;
}

QImage grabImage(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A map as wide as the main window's at `windowWidth`, placed in a window
// of that width as there: `count` files, all valid but those of `damage`.
struct WindowMap {
    WindowMap(int windowWidth, std::size_t count, const std::map<std::size_t, FileStatus>& damage) {
        window.resize(windowWidth, 2 * kMapHeight);
        map = new FileMapWidget(FileMap::Data, &window);
        map->setGeometry(11, kMapHeight / 2, windowWidth - 22, kMapHeight);
        maplets.resize(count);
        for (std::size_t i = 0; i < count; ++i) maplets[i] = Maplet{FileStatus::Valid, false, i};
        for (const auto& [file, status] : damage) maplets[file].status = status;
        map->setSource([this] { return maplets; });
    }
    // How many pixels of the middle row have `colour`.
    int pixelsOf(const QImage& image, const QColor& colour) const {
        int found = 0;
        for (int x = 0; x < image.width(); ++x) found += image.pixel(x, kMapHeight / 2) == colour.rgb();
        return found;
    }
    QWidget window;
    FileMapWidget* map = nullptr;
    std::vector<Maplet> maplets;
};

} // namespace

class MapsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { vorlan::testing::muteOffscreenPlatformNotices(); }
    void init() { settings_.emplace(); }
    void cleanup() { settings_.reset(); }

    void mapletColoursFollowStatusAndScheme_data();
    void mapletColoursFollowStatusAndScheme();
    void indexFileHasHalfIntensityBorderOnceKnown();
    void mapletsAreRaisedBlocksOnFloatSteps();
    void emptyMapIsOneRaisedPanel();
    void damagedFilesShowAtEveryCountAndWidth_data();
    void damagedFilesShowAtEveryCountAndWidth();
    void damagedStripesStandOutInBothSchemes();
    void legendSwatchesFrameTheirColour();
    void hitTestAtMapletEdges_data();
    void hitTestAtMapletEdges();
    void monitorBarDrawsBothShares();
    void snappingPullsNearEdgesFlush_data();
    void snappingPullsNearEdgesFlush();

private:
    std::optional<PrivateSettings> settings_;
};

// Seven maplets, one per status value (the last outside the known ones),
// each wide enough to have a clear centre.
void MapsTest::mapletColoursFollowStatusAndScheme_data() {
    QTest::addColumn<bool>("highContrast");
    QTest::addColumn<QList<QRgb>>("expected");
    QTest::newRow("normal") << false
                            << QList<QRgb>{rgb(224, 223, 227), rgb(0, 128, 0), rgb(128, 0, 0),
                                           rgb(228, 228, 0), rgb(45, 203, 184), rgb(255, 0, 0),
                                           rgb(255, 0, 0)};
    QTest::newRow("high contrast")
        << true
        << QList<QRgb>{rgb(224, 223, 227), rgb(195, 233, 175), rgb(128, 0, 0), rgb(227, 227, 51),
                       rgb(143, 184, 202), rgb(189, 0, 0), rgb(189, 0, 0)};
}

void MapsTest::mapletColoursFollowStatusAndScheme() {
    QFETCH(bool, highContrast);
    QFETCH(QList<QRgb>, expected);
    ParitySet set;
    for (std::uint32_t value : {0u, 1u, 2u, 3u, 4u, 5u, 9u}) {
        set.dataFiles.push_back(dataFileWith(static_cast<FileStatus>(value)));
    }
    FileMapWidget map(FileMap::Data);
    showSet(map, set);
    map.resize(7 * 30, kMapHeight);
    // The scheme is read at paint time: paint once in the other scheme first.
    writeOption(options::highContrastColors, highContrast ? 0 : 1);
    (void)grabImage(map);
    writeOption(options::highContrastColors, highContrast ? 1 : 0);
    const QImage image = grabImage(map);
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(image.pixel(i * 30 + 15, kMapHeight / 2), QColor(expected[i]).rgb());
    }
}

void MapsTest::indexFileHasHalfIntensityBorderOnceKnown() {
    ParitySet set;
    set.parityFiles = {parityFileWith(0, FileStatus::Corrupt), parityFileWith(1, FileStatus::Corrupt)};
    FileMapWidget map(FileMap::Parity);
    showSet(map, set);
    map.resize(200, kMapHeight);
    QImage image = grabImage(map);
    // Inside the two edge pixels: four pixels of half intensity, then the colour.
    for (int inset : {2, 5}) {
        QCOMPARE(image.pixel(50, inset), QColor(64, 0, 0).rgb());
        QCOMPARE(image.pixel(inset, kMapHeight / 2), QColor(64, 0, 0).rgb());
    }
    QCOMPARE(image.pixel(6, 6), QColor(128, 0, 0).rgb());
    QCOMPARE(image.pixel(50, kMapHeight / 2), QColor(128, 0, 0).rgb());
    // A volume has no border.
    QCOMPARE(image.pixel(150, 2), QColor(128, 0, 0).rgb());

    set.parityFiles[0].status = FileStatus::Unknown;
    image = grabImage(map);
    QCOMPARE(image.pixel(50, 2), QColor(224, 223, 227).rgb());
    QCOMPARE(image.pixel(50, kMapHeight / 2), QColor(224, 223, 227).rgb());
}

// 100 pixels for three files: the float steps put the edges at 33 and 66.
void MapsTest::mapletsAreRaisedBlocksOnFloatSteps() {
    ParitySet set;
    for (int i = 0; i < 3; ++i) set.dataFiles.push_back(dataFileWith(FileStatus::Valid));
    FileMapWidget map(FileMap::Data);
    showSet(map, set);
    map.resize(100, kMapHeight);
    const QImage image = grabImage(map);
    const QPalette& palette = map.palette();
    const int bottom = kMapHeight - 1;
    for (int left : {0, 33, 66}) {
        QCOMPARE(image.pixel(left, 0), QColor(palette.color(QPalette::Light)).rgb());
        QCOMPARE(image.pixel(left + 1, 1), QColor(palette.color(QPalette::Midlight)).rgb());
        QCOMPARE(image.pixel(left + 2, 2), QColor(0, 128, 0).rgb());
    }
    for (int right : {32, 65, 99}) {
        QCOMPARE(image.pixel(right, bottom), QColor(palette.color(QPalette::Shadow)).rgb());
        QCOMPARE(image.pixel(right - 1, bottom - 1), QColor(palette.color(QPalette::Dark)).rgb());
    }
    QCOMPARE(mapletEdges(0, 100, 3), (std::vector<int>{0, 33, 66, 100}));
    // More files than pixels: every file still gets an edge, some share one.
    const std::vector<int> crowded = mapletEdges(7, 17, 25);
    QCOMPARE(crowded.size(), std::size_t{26});
    QCOMPARE(crowded.front(), 7);
    QVERIFY(crowded.back() >= 16 && crowded.back() <= 17);
}

void MapsTest::emptyMapIsOneRaisedPanel() {
    FileMapWidget map(FileMap::Parity);
    map.resize(100, kMapHeight);
    const QImage image = grabImage(map);
    QCOMPARE(image.pixel(0, 0), QColor(map.palette().color(QPalette::Light)).rgb());
    QCOMPARE(image.pixel(99, kMapHeight - 1), QColor(map.palette().color(QPalette::Shadow)).rgb());
    QCOMPARE(image.pixel(50, kMapHeight / 2), QColor(map.palette().color(QPalette::Button)).rgb());
}

void MapsTest::damagedFilesShowAtEveryCountAndWidth_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("windowWidth");
    for (const int count : {2, 3, 60, 300, 517, 1500, 3000, 10000, 32768}) {
        for (const int width : {550, 1900, 3840}) {
            QTest::addRow("%d files at %d", count, width) << count << width;
        }
    }
}

// One Corrupt and one Missing file among valid ones: each shows in its
// colour where the map says it is, answers there to the pointer, and
// keeps its colour when it is the marked file.
void MapsTest::damagedFilesShowAtEveryCountAndWidth() {
    QFETCH(int, count);
    QFETCH(int, windowWidth);
    const auto files = static_cast<std::size_t>(count);
    const std::map<std::size_t, FileStatus> damage = {{files / 3, FileStatus::Corrupt},
                                                      {2 * files / 3, FileStatus::Missing}};
    QCOMPARE(damage.size(), std::size_t{2});
    WindowMap shown(windowWidth, files, damage);
    for (const std::optional<std::size_t> marked :
         {std::optional<std::size_t>(), std::optional<std::size_t>(files / 3),
          std::optional<std::size_t>(2 * files / 3)}) {
        shown.map->setMarkedFile(marked);
        const QImage image = grabImage(*shown.map);
        for (const auto& [file, status] : damage) {
            const QColor colour = statusColor(status, ColorScheme::Normal);
            const QRect place = shown.map->mapletRect(file);
            QVERIFY(place.isValid());
            QCOMPARE(QColor(image.pixel(place.center().x(), kMapHeight / 2)), colour);
            QVERIFY2(shown.pixelsOf(image, colour) >= 3, qPrintable(colour.name()));
            QCOMPARE(shown.map->fileAt(QPoint(place.center().x(), kMapHeight / 2)),
                     std::optional<std::size_t>(file));
        }
        if (files > 3) {
            QVERIFY(shown.pixelsOf(image, statusColor(FileStatus::Valid, ColorScheme::Normal)) > 0);
            QCOMPARE(shown.map->fileAt(QPoint(0, kMapHeight / 2)), std::optional<std::size_t>(0));
            // The right-most pixel is the last file's unless files share it.
            if (files <= static_cast<std::size_t>(shown.map->width())) {
                QCOMPARE(shown.map->fileAt(QPoint(shown.map->width() - 1, kMapHeight / 2)),
                         std::optional<std::size_t>(files - 1));
            }
        }
    }
}

// The window's 1,500 files with two corrupt and three missing, in either
// scheme: each damaged file is in a stripe at least three pixels wide, edged
// where it meets intact files in a colour far from its own, so the pale
// yellow of Missing shows even beside the pale green of Valid.
void MapsTest::damagedStripesStandOutInBothSchemes() {
    const std::map<std::size_t, FileStatus> damage = {
        {100, FileStatus::Corrupt}, {480, FileStatus::Missing}, {481, FileStatus::Missing},
        {902, FileStatus::Missing}, {1499, FileStatus::Corrupt}};
    WindowMap shown(1900, 1500, damage);
    const auto grey = [](const QColor& colour) { return qGray(colour.rgb()); };
    for (const bool highContrast : {false, true}) {
        writeOption(options::highContrastColors, highContrast ? 1 : 0);
        const ColorScheme scheme = highContrast ? ColorScheme::HighContrast : ColorScheme::Normal;
        const QColor valid = statusColor(FileStatus::Valid, scheme);
        const QImage image = grabImage(*shown.map);
        const int y = kMapHeight / 2;
        for (const auto& [file, status] : damage) {
            const QColor colour = statusColor(status, scheme);
            const QRect place = shown.map->mapletRect(file);
            // Its colour, alone or with a neighbour of the same status.
            int left = place.center().x();
            int right = left;
            while (left > 0 && image.pixel(left - 1, y) == colour.rgb()) --left;
            while (right + 1 < image.width() && image.pixel(right + 1, y) == colour.rgb()) ++right;
            QVERIFY2(right - left + 1 >= 3, qPrintable(QStringLiteral("file %1").arg(file)));
            // The stripe's edge toward intact files, on its right (on its
            // left for the last file, which ends the map).
            const int step = file == 1499 ? -1 : 1;
            int edgeX = place.center().x();
            while (QColor(image.pixel(edgeX + step, y)) != valid) edgeX += step;
            const QColor edge(image.pixel(edgeX, y));
            QVERIFY2(std::abs(grey(edge) - grey(colour)) >= 100, qPrintable(edge.name()));
            QVERIFY2(std::max(std::abs(grey(edge) - grey(valid)), std::abs(grey(colour) - grey(valid))) >= 100,
                     qPrintable(edge.name()));
        }
    }
}

void MapsTest::legendSwatchesFrameTheirColour() {
    LegendSwatch swatch(FileStatus::Misnamed);
    swatch.resize(15, 15);
    QImage image = grabImage(swatch);
    QCOMPARE(image.pixel(0, 0), QColor(Qt::black).rgb());
    QCOMPARE(image.pixel(14, 14), QColor(Qt::black).rgb());
    QCOMPARE(image.pixel(1, 1), QColor(45, 203, 184).rgb());
    writeOption(options::highContrastColors, 1);
    image = grabImage(swatch);
    QCOMPARE(image.pixel(7, 7), QColor(143, 184, 202).rgb());
}

void MapsTest::hitTestAtMapletEdges_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("expected");  // -1: no file
    QTest::newRow("left edge") << QPoint(0, 0) << 0;
    QTest::newRow("last pixel of the first third") << QPoint(33, 5) << 0;
    QTest::newRow("first pixel of the second") << QPoint(34, 5) << 1;
    QTest::newRow("last pixel of the second") << QPoint(66, 5) << 1;
    QTest::newRow("first pixel of the third") << QPoint(67, 5) << 2;
    QTest::newRow("right-most pixel") << QPoint(99, kMapHeight - 1) << 2;
    QTest::newRow("past the right edge") << QPoint(100, 5) << -1;
    QTest::newRow("left of the map") << QPoint(-1, 5) << -1;
    QTest::newRow("below the map") << QPoint(50, kMapHeight) << -1;
}

void MapsTest::hitTestAtMapletEdges() {
    QFETCH(QPoint, point);
    QFETCH(int, expected);
    ParitySet set;
    for (int i = 0; i < 3; ++i) set.dataFiles.push_back(dataFileWith(FileStatus::Valid));
    FileMapWidget map(FileMap::Data);
    showSet(map, set);
    map.resize(100, kMapHeight);
    const std::optional<std::size_t> hit = map.fileAt(point);
    QCOMPARE(hit ? static_cast<int>(*hit) : -1, expected);

    set.dataFiles.clear();
    QVERIFY(!map.fileAt(QPoint(50, 5)));
}

// A bar of 106 x 20 pixels leaves an inner area 101 pixels wide from x = 2.
void MapsTest::monitorBarDrawsBothShares() {
    MonitorBar bar;
    bar.resize(106, 20);
    const QColor dark(72, 79, 132);
    const QColor light(110, 120, 201);
    const QColor face = bar.palette().color(QPalette::Button);
    struct Case {
        float usable;
        float received;
        std::vector<std::pair<int, QColor>> pixels;
    };
    const std::vector<Case> cases = {
        {0.25f, 0.5f, {{2, dark}, {26, dark}, {27, light}, {51, light}, {52, face}, {101, face}}},
        // The light part is never shorter than the dark one.
        {0.5f, 0.1f, {{51, dark}, {52, face}}},
        // Shares are capped at the whole bar; nothing below zero.
        {2.0f, 3.0f, {{2, dark}, {102, dark}}},
        {-1.0f, 0.0f, {{2, face}}},
    };
    for (const Case& c : cases) {
        bar.setFractions(c.usable, c.received);
        const QImage image = grabImage(bar);
        for (const auto& [x, colour] : c.pixels) {
            QCOMPARE(image.pixel(x, 10), QColor(colour).rgb());
        }
    }
}

void MapsTest::snappingPullsNearEdgesFlush_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QPoint>("expected");
    // Reference: 0,0 .. 1000 x 700.
    QTest::newRow("9 from the top") << QRect(300, 9, 500, 300) << QPoint(300, 0);
    QTest::newRow("10 from the top") << QRect(300, 10, 500, 300) << QPoint(300, 10);
    QTest::newRow("9 above the top") << QRect(300, -9, 500, 300) << QPoint(300, 0);
    QTest::newRow("9 from the left") << QRect(9, 100, 500, 300) << QPoint(0, 100);
    QTest::newRow("9 from the bottom") << QRect(300, 391, 500, 300) << QPoint(300, 400);
    QTest::newRow("9 from the right") << QRect(491, 100, 500, 300) << QPoint(500, 100);
    QTest::newRow("10 from the right") << QRect(490, 100, 500, 300) << QPoint(490, 100);
    // As tall as the area: the bottom snap comes after the top one and wins.
    QTest::newRow("as tall as the area") << QRect(0, 5, 500, 700) << QPoint(0, 0);
    QTest::newRow("bottom wins over top") << QRect(0, 5, 500, 695) << QPoint(0, 5);
}

void MapsTest::snappingPullsNearEdgesFlush() {
    QFETCH(QRect, window);
    QFETCH(QPoint, expected);
    QCOMPARE(snapToEdges(window, QRect(0, 0, 1000, 700)), expected);
}

QTEST_MAIN(MapsTest)
#include "maps_test.moc"
