// The view scale as a value: its steps and texts, the mapping between view and picture pixels,
// fitting, the view limit, and the area-averaged and pixel-square views it paints from.

#include "document/ViewScale.h"
#include "support/PictureWords.h"

#include <QTest>

using namespace morvane;
using morvane::test::randomPicture;

Q_DECLARE_METATYPE(morvane::ViewScale)

namespace
{

QImage scaledWhole(const QImage& picture, const ViewScale& s)
{
    QImage view(s.viewSize(picture.size()), QImage::Format_RGB32);
    scaleDownArea(picture, s, view, view.rect());
    return view;
}

} // namespace

class TestViewScaleMath : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void stepping();
    void stepsStopAtTheViewLimit();
    void mapping_data();
    void mapping();
    void fitting_data();
    void fitting();
    void areaAverage();
    void averagesMatchEachBox_data();
    void averagesMatchEachBox();
    void changedPartMatchesWholeRebuild_data();
    void changedPartMatchesWholeRebuild();
    void pixelSquares();
};

void TestViewScaleMath::texts_data()
{
    QTest::addColumn<ViewScale>("scale");
    QTest::addColumn<QString>("text");
    QTest::newRow("12.5") << ViewScale(1, 8) << "12.5 %";
    QTest::newRow("25") << ViewScale(1, 4) << "25 %";
    QTest::newRow("33") << ViewScale(1, 3) << "33 %";
    QTest::newRow("67") << ViewScale(2, 3) << "67 %";
    QTest::newRow("100") << ViewScale() << "100 %";
    QTest::newRow("1600") << ViewScale(16, 1) << "1600 %";
    QTest::newRow("fit 4/15") << ViewScale(4, 15) << "27 %";
    QTest::newRow("fit small") << ViewScale(1, 28) << "3.6 %";
    QTest::newRow("reduced") << ViewScale(50, 200) << "25 %";
    QTest::newRow("nonsense is 1:1") << ViewScale(0, 5) << "100 %";
}

void TestViewScaleMath::texts()
{
    QFETCH(ViewScale, scale);
    QFETCH(QString, text);
    QCOMPARE(scale.percentText(), text);
}

void TestViewScaleMath::stepping()
{
    const QSize picture(100, 80);
    QStringList up, down;
    ViewScale s;
    for (int i = 0; i < 7; ++i)
        up << (s = s.stepIn(picture)).percentText();
    s = ViewScale();
    for (int i = 0; i < 7; ++i)
        down << (s = s.stepOut(picture)).percentText();
    QCOMPARE(up, QStringList({"200 %", "300 %", "400 %", "800 %", "1600 %", "1600 %", "1600 %"}));
    QCOMPARE(down, QStringList({"67 %", "50 %", "33 %", "25 %", "12.5 %", "12.5 %", "12.5 %"}));
    // From a fitted scale between steps, each way goes to the neighbouring step.
    QCOMPARE(ViewScale(4, 15).stepIn(picture), ViewScale(1, 3));
    QCOMPARE(ViewScale(4, 15).stepOut(picture), ViewScale(1, 4));
}

void TestViewScaleMath::stepsStopAtTheViewLimit()
{
    // 4000 pixels at 1600 % would be 64000 view pixels, past what the scroll bars hold.
    const QSize photo(4000, 3000);
    QCOMPARE(ViewScale(8, 1).stepIn(photo), ViewScale(8, 1));
    QVERIFY(!ViewScale(16, 1).fitsLimit(photo));
    QCOMPARE(ViewScale(16, 1).clampedFor(photo), ViewScale(8, 1));
    QCOMPARE(ViewScale(16, 1).clampedFor(QSize(2000, 10)), ViewScale(16, 1));
    // The widest picture still has a scale.
    QVERIFY(ViewScale(1, 1).clampedFor(QSize(32767, 1)).fitsLimit(QSize(32767, 1)));
}

void TestViewScaleMath::mapping_data()
{
    QTest::addColumn<ViewScale>("scale");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("viewSide");
    QTest::newRow("12.5 %") << ViewScale(1, 8) << 37 << 5;
    QTest::newRow("25 %") << ViewScale(1, 4) << 40 << 10;
    QTest::newRow("33 %") << ViewScale(1, 3) << 31 << 11;
    QTest::newRow("67 %") << ViewScale(2, 3) << 31 << 21;
    QTest::newRow("fit 7/9") << ViewScale(7, 9) << 50 << 39;
    QTest::newRow("100 %") << ViewScale() << 30 << 30;
    QTest::newRow("fit 7/5") << ViewScale(7, 5) << 23 << 33;
    QTest::newRow("300 %") << ViewScale(3, 1) << 20 << 60;
    QTest::newRow("1600 %") << ViewScale(16, 1) << 9 << 144;
}

// Every view pixel shows picture pixels of the picture, each picture pixel is shown by at least
// one view pixel, and the mappings, covers and pointer agree with each other.
void TestViewScaleMath::mapping()
{
    QFETCH(ViewScale, scale);
    QFETCH(int, side);
    QFETCH(int, viewSide);
    QCOMPARE(scale.viewSize(QSize(side, side)), QSize(viewSide, viewSide));
    auto boxEnd = [&](int v) { return std::max(scale.pictureOf(v) + 1, scale.pictureOf(v + 1)); };
    QCOMPARE(scale.pictureOf(0), 0);
    QVERIFY(scale.pictureOf(viewSide - 1) < side);
    QVERIFY(boxEnd(viewSide - 1) >= side); // the last view pixel reaches the picture's end
    for (int v = 0; v < viewSide; ++v) {
        const double at = scale.toPicture(QPointF(v + 0.25, v + 0.75)).x();
        QVERIFY2(at >= scale.pictureOf(v) && at < boxEnd(v), qPrintable(QString::number(v)));
    }
    for (int p = 0; p < side; ++p) {
        const int v = scale.viewOf(p);
        QVERIFY2(scale.pictureOf(v) <= p && p < boxEnd(v), qPrintable(QString::number(p)));
        const QRect one = scale.coverView(QRect(p, p, 1, 1));
        QVERIFY(!one.isEmpty());
        QVERIFY(scale.coverPicture(one).contains(QPoint(p, p)));
        // Zoomed in, the square of p starts at its edge and every pixel of it shows p.
        if (scale.zoomsIn())
            for (int x = scale.viewEdge(p); x < scale.viewEdge(p + 1); ++x)
                QCOMPARE(scale.pictureOf(x), p);
    }
    const QRect r(3, 2, 5, 4);
    QVERIFY(scale.coverPicture(scale.coverView(r)).contains(r));
    // Negative positions, as a drag past the canvas's edge gives, map below 0.
    QVERIFY(scale.toPicture(QPointF(-1, -1)).x() < 0);
}

void TestViewScaleMath::fitting_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("photo in 1200x800") << QSize(4000, 3000) << QSize(1200, 800) << QSize(1067, 800);
    QTest::newRow("wide photo") << QSize(4000, 1000) << QSize(1200, 800) << QSize(1200, 300);
    QTest::newRow("icon stops at 1600 %") << QSize(10, 8) << QSize(1200, 800) << QSize(160, 128);
    QTest::newRow("exact") << QSize(600, 400) << QSize(1200, 800) << QSize(1200, 800);
}

void TestViewScaleMath::fitting()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, area);
    QFETCH(QSize, shown);
    QCOMPARE(ViewScale::fit(picture, area).viewSize(picture), shown);
    QCOMPARE(ViewScale::fit(QSize(), area), ViewScale());
}

void TestViewScaleMath::areaAverage()
{
    // A checkerboard of black and white averages to one grey: no nearest-pixel shimmer.
    QImage board(12, 12, QImage::Format_RGB32);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            board.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    for (const ViewScale& s : {ViewScale(1, 2), ViewScale(1, 4)}) {
        const QImage view = scaledWhole(board, s);
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x)
                QCOMPARE(view.pixel(x, y), qRgb(128, 128, 128));
    }
    // Each channel is averaged on its own, over exactly its box.
    QImage two(3, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(255, 0, 30));
    two.setPixel(1, 0, qRgb(0, 255, 60));
    two.setPixel(2, 0, qRgb(9, 9, 9));
    const QImage view = scaledWhole(two, ViewScale(1, 3));
    QCOMPARE(view.size(), QSize(1, 1));
    QCOMPARE(view.pixel(0, 0), qRgb(88, 88, 33));
}

void TestViewScaleMath::averagesMatchEachBox_data()
{
    QTest::addColumn<ViewScale>("scale");
    QTest::addColumn<QSize>("size");
    QTest::newRow("67 %") << ViewScale(2, 3) << QSize(101, 67);
    QTest::newRow("50 %") << ViewScale(1, 2) << QSize(97, 33);
    QTest::newRow("33 %") << ViewScale(1, 3) << QSize(100, 80);
    QTest::newRow("12.5 %, white noise") << ViewScale(1, 8) << QSize(130, 70);
    QTest::newRow("fit 4/15") << ViewScale(4, 15) << QSize(151, 91);
    QTest::newRow("fit 1/16, the largest small box") << ViewScale(1, 16) << QSize(170, 50);
    QTest::newRow("fit 1/20, large boxes") << ViewScale(1, 20) << QSize(203, 61);
    QTest::newRow("fit 3/700") << ViewScale(3, 700) << QSize(1500, 710);
}

// Every view pixel is the rounded mean of exactly the picture pixels of its box, each channel on
// its own, also for a part of the view written into a tile at an offset.
void TestViewScaleMath::averagesMatchEachBox()
{
    QFETCH(ViewScale, scale);
    QFETCH(QSize, size);
    const bool white = QTest::currentDataTag() == QByteArray("12.5 %, white noise");
    QImage picture = randomPicture(size.width(), size.height(), 3);
    // All white boxes: the largest sums a lane can hold.
    if (white) picture.fill(0xFFFFFFFF);
    const QSize view = scale.viewSize(size);
    QImage expected(view, QImage::Format_RGB32);
    for (int vy = 0; vy < view.height(); ++vy)
        for (int vx = 0; vx < view.width(); ++vx) {
            const QRect box = scale.coverPicture(QRect(vx, vy, 1, 1)).intersected(picture.rect());
            quint64 sum[3] = {};
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QRgb c = picture.pixel(x, y);
                    sum[0] += qRed(c);
                    sum[1] += qGreen(c);
                    sum[2] += qBlue(c);
                }
            const quint64 n = quint64(box.width()) * box.height();
            expected.setPixel(vx, vy,
                              qRgb(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n),
                                   int((sum[2] + n / 2) / n)));
        }
    MORVANE_COMPARE_PICTURES(scaledWhole(picture, scale), expected, Compare);
    // A tile over the middle of the view, filled for a part of it.
    const QPoint origin(view.width() / 3, view.height() / 4);
    QImage tile(view.width() / 2 + 1, view.height() / 2 + 1, QImage::Format_RGB32);
    tile.fill(0xFF123456);
    const QRect part = QRect(origin, tile.size()).adjusted(1, 1, -1, 0);
    scaleDownArea(picture, scale, tile, part, origin);
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x) {
            const QPoint v = origin + QPoint(x, y);
            QCOMPARE(tile.pixel(x, y), part.contains(v) ? expected.pixel(v) : 0xFF123456u);
        }
}

void TestViewScaleMath::changedPartMatchesWholeRebuild_data()
{
    QTest::addColumn<ViewScale>("scale");
    QTest::addColumn<QRect>("changed");
    QTest::newRow("25 % inside") << ViewScale(1, 4) << QRect(13, 7, 9, 5);
    QTest::newRow("33 % one pixel") << ViewScale(1, 3) << QRect(40, 40, 1, 1);
    QTest::newRow("67 % at the edge") << ViewScale(2, 3) << QRect(90, 60, 10, 20);
    QTest::newRow("fit 5/17") << ViewScale(5, 17) << QRect(0, 0, 30, 3);
}

// Bringing the copy up to date where the picture changed gives the copy built anew.
void TestViewScaleMath::changedPartMatchesWholeRebuild()
{
    QFETCH(ViewScale, scale);
    QFETCH(QRect, changed);
    QImage picture = randomPicture(100, 80, 7);
    QImage view = scaledWhole(picture, scale);
    const QImage patch = randomPicture(changed.width(), changed.height(), 9);
    for (int y = 0; y < changed.height(); ++y)
        for (int x = 0; x < changed.width(); ++x)
            if (picture.rect().contains(changed.topLeft() + QPoint(x, y)))
                picture.setPixel(changed.x() + x, changed.y() + y, patch.pixel(x, y));
    scaleDownArea(picture, scale, view, scale.coverView(changed));
    MORVANE_COMPARE_PICTURES(view, scaledWhole(picture, scale), Compare);
}

void TestViewScaleMath::pixelSquares()
{
    QImage picture(3, 2, QImage::Format_RGB32);
    const QRgb colours[6] = {qRgb(1, 0, 0), qRgb(2, 0, 0), qRgb(3, 0, 0),
                             qRgb(4, 0, 0), qRgb(5, 0, 0), qRgb(6, 0, 0)};
    for (int i = 0; i < 6; ++i)
        picture.setPixel(i % 3, i / 3, colours[i]);
    const ViewScale s(3, 1);
    // A part of the view that starts inside a square.
    const QRect part(2, 1, 6, 5);
    QImage target(part.size(), QImage::Format_RGB32);
    scaleUpNearest(picture, s, target, part);
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            const int px = (part.x() + x) / 3, py = (part.y() + y) / 3;
            QCOMPARE(target.pixel(x, y), colours[py * 3 + px]);
        }
}

QTEST_GUILESS_MAIN(TestViewScaleMath)
#include "test_viewscale_math.moc"
