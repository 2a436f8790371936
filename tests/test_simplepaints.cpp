// The spray can's arithmetic and dab, and the brush's line strokes, on plain surfaces.

#include "document/DrawingSurface.h"
#include "support/PictureDiff.h"
#include "tools/SimplePaints.h"

#include <QTest>

using namespace morvane;

namespace
{

// Checks the spray and brush code against hand-worked pixel values, from the mix of one pixel with
// the drawing colour, through the radius taken from a width, to whole dabs and strokes on small
// white surfaces. The dab tests rest on the same mixing rule as the table of single pixels, so a
// change to its rounding can show up in both. The tests that paint build their own surfaces, so no
// pixels or pen settings pass from one to another.
constexpr Rgb24 kBlack = rgb24(0, 0, 0);
constexpr Rgb24 kWhite = rgb24(255, 255, 255);

} // namespace

class TestSimplePaints : public QObject
{
    Q_OBJECT
private slots:
    void fadeToFore_data();
    void fadeToFore();
    void sprayRadius_data();
    void sprayRadius();
    void dabRings_data();
    void dabRings();
    void dabOfRadiusZeroChangesOnlyCentre();
    void overlappingDabsPullFurther();
    void dabAtEdgeLosesOuterPart();
    void strokeSegmentsJoin();
};

// For t above 0 the rows fit (fore * (t - k) + pixel * k) / t on each channel, with halves rounded
// to even and the result held in 0 to 255. Red over blue with t 4 and k 1 gives red 255 * 3 / 4 =
// 191.25, so 191, and blue 255 / 4 = 63.75, so 64.
void TestSimplePaints::fadeToFore_data()
{
    QTest::addColumn<Rgb24>("fore");
    QTest::addColumn<Rgb24>("pixel");
    QTest::addColumn<int>("t");
    QTest::addColumn<int>("k");
    QTest::addColumn<Rgb24>("expected");
    // Black over white in ten steps: 25.5 per step.
    QTest::newRow("t 0 keeps pixel") << kBlack << rgb24(1, 2, 3) << 0 << 5 << rgb24(1, 2, 3);
    // With t at zero or below there is no span to divide by, so the pixel has to come back as it
    // was, whatever k is.
    QTest::newRow("t negative keeps pixel")
        << kBlack << rgb24(1, 2, 3) << -4 << 1 << rgb24(1, 2, 3);
    QTest::newRow("k 0 is fore") << rgb24(9, 8, 7) << kWhite << 10 << 0 << rgb24(9, 8, 7);
    QTest::newRow("k t is pixel") << kBlack << rgb24(40, 50, 60) << 10 << 10 << rgb24(40, 50, 60);
    QTest::newRow("25.5 to even 26") << kBlack << kWhite << 10 << 1 << rgb24(26, 26, 26);
    QTest::newRow("76.5 to even 76") << kBlack << kWhite << 10 << 3 << rgb24(76, 76, 76);
    QTest::newRow("127.5 to even 128") << kBlack << kWhite << 2 << 1 << rgb24(128, 128, 128);
    // Red over blue: each channel on its own; equal channels stay.
    QTest::newRow("channels apart")
        << rgb24(255, 0, 0) << rgb24(0, 0, 255) << 4 << 1 << rgb24(191, 0, 64);
    // Before the clamp this is 255 * 12 / 10 = 306; the two rows after it reach -51 and 306.
    QTest::newRow("k past t clamps high") << kBlack << kWhite << 10 << 12 << kWhite;
    QTest::newRow("negative k clamps low") << kBlack << kWhite << 10 << -2 << kBlack;
    QTest::newRow("negative k clamps high") << kWhite << kBlack << 10 << -2 << kWhite;
    // Pressure 50, steps 10: k from 51 over t = 60.
    QTest::newRow("pressure 50 first ring") << kBlack << kWhite << 60 << 51 << rgb24(217, 217, 217);
}

void TestSimplePaints::fadeToFore()
{
    QFETCH(Rgb24, fore);
    QFETCH(Rgb24, pixel);
    QFETCH(int, t);
    QFETCH(int, k);
    QFETCH(Rgb24, expected);
    QCOMPARE(FadeToFore(fore, pixel, t, k), expected);
}

// The radius is half the width with halves going to the even number: 3 gives 1.5 and so 2, 5 gives
// 2.5 and also 2, 7 gives 3.5 and so 4.
void TestSimplePaints::sprayRadius_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("radius");
    QTest::newRow("1") << 1.0 << 0;
    QTest::newRow("2") << 2.0 << 1;
    QTest::newRow("3") << 3.0 << 2;
    QTest::newRow("5") << 5.0 << 2;
    QTest::newRow("7") << 7.0 << 4;
    QTest::newRow("30") << 30.0 << 15;
    QTest::newRow("50") << 50.0 << 25;
}

void TestSimplePaints::sprayRadius()
{
    QFETCH(double, width);
    QFETCH(int, radius);
    // The namespace is spelled out because the slot of the same name hides the function inside
    // this class.
    QCOMPARE(morvane::sprayRadius(width), radius);
}

void TestSimplePaints::dabRings_data()
{
    // Radius 3 in 3 steps: rings of radius 1, 2 and 3, grey levels by the ring that owns a pixel.
    QTest::addColumn<double>("pressure");
    // At pressure 100, k runs 1, 2, 3 over t = 3. At pressure 50 both grow by 15, so the inner
    // ring is 255 * 16 / 18 = 226.67, or 227, and the middle one 255 * 17 / 18 = 240.83, or 241.
    QTest::addColumn<QList<int>>("levels"); // inner ring, middle ring, outer ring
    QTest::newRow("pressure 100") << 100.0 << QList<int>{85, 170, 255};
    // k = 15 + i over t = 18.
    QTest::newRow("pressure 50") << 50.0 << QList<int>{227, 241, 255};
}

void TestSimplePaints::dabRings()
{
    QFETCH(double, pressure);
    QFETCH(QList<int>, levels);
    DrawingSurface s(15, 15); // white
    QRect reported;
    connect(&s, &DrawingSurface::changed, [&](const QRect& r) { reported |= r; });
    const QRect area = SprayPaint(s, 7, 7, {3, 3, pressure, kBlack});
    // The full square of side 2 * 3 + 1 is returned and reported, even though the outer ring has k
    // equal to t and leaves white as it was.
    QCOMPARE(area, QRect(4, 4, 7, 7));
    QCOMPARE(reported, area);
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 15; ++x) {
            // Squared distances settle the ring: (9, 7) has 4 and is in the middle ring, (9, 8)
            // has 5 and is in the outer one.
            const int d2 = (x - 7) * (x - 7) + (y - 7) * (y - 7);
            const int level = d2 <= 1 ? levels[0] : d2 <= 4 ? levels[1] : d2 <= 9 ? levels[2] : 255;
            QCOMPARE(s.Point(x, y), rgb24(level, level, level));
        }
    }
}

void TestSimplePaints::dabOfRadiusZeroChangesOnlyCentre()
{
    DrawingSurface s(5, 5); // white
    SprayPaint(s, 2, 2, {morvane::sprayRadius(1), 10, 50, kBlack});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            QCOMPARE(s.Point(x, y), x == 2 && y == 2 ? FadeToFore(kBlack, kWhite, 60, 51) : kWhite);
}

void TestSimplePaints::overlappingDabsPullFurther()
{
    DrawingSurface s(9, 9); // white
    SprayPaint(s, 4, 4, {3, 3, 100, kBlack});
    // This dab has to start from the pixels the first one left, not from white.
    SprayPaint(s, 4, 4, {3, 3, 100, kBlack});
    // The centre went 255 -> 85 -> 28.33; a middle-ring pixel 255 -> 170 -> 113.33 (k 2 of 3).
    QCOMPARE(s.Point(4, 4), rgb24(28, 28, 28));
    QCOMPARE(s.Point(6, 4), rgb24(113, 113, 113));
}

void TestSimplePaints::dabAtEdgeLosesOuterPart()
{
    DrawingSurface s(10, 10); // white
    // The square from -3 to 3 is cut to 0 to 3 on both axes, while the rings still count from the
    // true centre.
    QCOMPARE(SprayPaint(s, 0, 0, {3, 3, 100, kBlack}), QRect(0, 0, 4, 4));
    QCOMPARE(s.Point(0, 0), rgb24(85, 85, 85));
    QCOMPARE(s.Point(2, 0), rgb24(170, 170, 170));
    QCOMPARE(s.Point(9, 9), kWhite);
    // Wholly outside: nothing to do.
    const QImage before = s.image().copy();
    QVERIFY(SprayPaint(s, -10, 4, {3, 3, 100, kBlack}).isEmpty());
    MORVANE_COMPARE_PICTURES(s.image(), before, Compare);
}

void TestSimplePaints::strokeSegmentsJoin()
{
    DrawingSurface s(60, 20); // white
    strokeStart(s, 5, 10, 3, kBlack);
    // strokeSegment() is given no width, so the pen width has to stay on the surface between the
    // two calls.
    QCOMPARE(s.drawWidth(), 3);
    QCOMPARE(s.Point(5, 10), kBlack);
    strokeSegment(s, 5, 10, 50, 10, kBlack);
    for (int x = 5; x <= 50; ++x)
        QCOMPARE(s.Point(x, 10), kBlack);
    QCOMPARE(s.Point(30, 2), kWhite);
}

QTEST_GUILESS_MAIN(TestSimplePaints)
#include "test_simplepaints.moc"
