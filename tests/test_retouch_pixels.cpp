// The retouch brushes' pixel work on plain surfaces: the soften dab, the clone stamp, the glitter
// points, and the small commits the strokes make after every dab.

#include "base/Rounding.h"
#include "document/DrawingSurface.h"
#include "support/PictureWords.h"
#include "tools/RetouchPixels.h"
#include "tools/SimplePaints.h"

#include <QTest>
#include <functional>
#include <set>
#include <vector>

using namespace morvane;
using SurfaceChange = std::function<void(DrawingSurface&)>;
Q_DECLARE_METATYPE(SurfaceChange)

namespace
{

using Grid = QList<QList<int>>;

// A surface whose red channel is the grid (rows top to bottom), green 100 and blue 200, committed.
DrawingSurface* redGrid(const Grid& rows, QObject* parent)
{
    auto* s = new DrawingSurface(int(rows[0].size()), int(rows.size()), parent);
    s->Cls();
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            s->setPixelV(x, y, rgb24(rows[y][x], 100, 200));
    s->commit();
    return s;
}

Grid redsOf(const DrawingSurface& s)
{
    Grid rows;
    for (int y = 0; y < s.height(); ++y) {
        rows.append(QList<int>());
        for (int x = 0; x < s.width(); ++x)
            rows.back().append(s.Point(x, y) & 0xFF);
    }
    return rows;
}

// A picture in which every pixel differs: red x, green y, blue 7.
QImage numbered(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x, y, 7));
    return image;
}

// The soften dab walked position by position exactly as written: a table of visited flags, every
// ring scanning its whole square, each pixel read through Point (-1 outside) and written through
// setPixelV (nothing outside).
void softenByTheRules(DrawingSurface& s, int x, int y, int r, int S)
{
    const int side = 2 * r + 1;
    std::vector<bool> visited(size_t(side) * side, false);
    for (int d = 1; d <= S; ++d) {
        const int e = int(roundHalfEven(double(r) / S * d));
        for (int dx = -e; dx <= e; ++dx)
            for (int dy = -e; dy <= e; ++dy) {
                const size_t flag = size_t(dx + r) * side + size_t(dy + r);
                if (visited[flag] || dx * dx + dy * dy > e * e) continue;
                const QPoint quad[4] = {{x + dx, y + dy},
                                        {x + dx, y + dy - 1},
                                        {x + dx - 1, y + dy - 1},
                                        {x + dx - 1, y + dy}};
                int sum[3] = {0, 0, 0};
                for (QPoint p : quad) {
                    const Channels c = splitColor(s.Point(p.x(), p.y()));
                    sum[0] += c.red;
                    sum[1] += c.green;
                    sum[2] += c.blue;
                }
                int mean[3];
                for (int i = 0; i < 3; ++i)
                    mean[i] = int(std::clamp<long long>(roundHalfEven(sum[i] / 4.0), 0, 255));
                for (QPoint p : quad)
                    s.setPixelV(p.x(), p.y(), rgb24(mean[0], mean[1], mean[2]));
                visited[flag] = true;
            }
    }
}

} // namespace

class TestRetouchPixels : public QObject
{
    Q_OBJECT
private slots:
    void softenWorkedByHand();
    void softenBlockOfWidthOne_data();
    void softenBlockOfWidthOne();
    void softenOutsideThePicture();
    void softenFollowsTheRules_data();
    void softenFollowsTheRules();
    void cloneStampCopiesOnlyWhatIsInside_data();
    void cloneStampCopiesOnlyWhatIsInside();
    void glitterPointsStayInTheirBox_data();
    void glitterPointsStayInTheirBox();
    void glitterSeedTakesFractionOfSecond();
    void commitTouchedLeavesHeldPicturesAlone();
    void commitTouchedAfterOtherDrawing_data();
    void commitTouchedAfterOtherDrawing();
};

// Radius 1, one ring, centre (2, 2): the positions (-1, 0), (0, -1), (0, 0), (0, 1), (1, 0) in
// that order, each averaging the block reaching up and left of it. Worked by hand:
//   (-1, 0): 20 20 10 10          -> 15
//   (0, -1): 30 30 20 15 = 95     -> 23.75 -> 24
//   (0, 0):  27 24 24 15 = 90     -> 22.5  -> 22 (half to even)
//   (0, 1):  30 22 22 20 = 94     -> 23.5  -> 24
//   (1, 0):  40 40 22 24 = 126    -> 31.5  -> 32
void TestRetouchPixels::softenWorkedByHand()
{
    QObject owner;
    DrawingSurface* s =
        redGrid({{10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 27, 40}, {10, 20, 30, 41}}, &owner);
    const QRect written = SoftenPaint(*s, 2, 2, 1, 1);
    const Grid expected = {{10, 24, 24, 40}, {15, 22, 32, 32}, {15, 24, 32, 32}, {10, 24, 24, 41}};
    QCOMPARE(redsOf(*s), expected);
    QVERIFY(written.contains(QRect(0, 0, 4, 4)));
    // Equal channels average to themselves.
    QCOMPARE(s->Point(1, 1) >> 8, rgb24(100, 200, 0));
}

void TestRetouchPixels::softenBlockOfWidthOne_data()
{
    QTest::addColumn<int>("steps");
    QTest::newRow("one step") << 1;
    QTest::newRow("a hundred steps") << 100;
}

// Radius 0: whatever the steps, only the 2 x 2 block whose bottom-right pixel is the centre.
void TestRetouchPixels::softenBlockOfWidthOne()
{
    QFETCH(int, steps);
    QObject owner;
    DrawingSurface* s = redGrid({{0, 0, 0, 0}, {0, 1, 2, 0}, {0, 4, 6, 0}, {0, 0, 0, 0}}, &owner);
    SoftenPaint(*s, 2, 2, 0, steps);
    // 13 / 4 = 3.25 -> 3
    QCOMPARE(redsOf(*s), (Grid{{0, 0, 0, 0}, {0, 3, 3, 0}, {0, 3, 3, 0}, {0, 0, 0, 0}}));
}

// Blocks that leave the picture mix in the invalid colour -1 (red -1, green and blue 0), the
// means kept to 0..255, and nothing is written outside. Worked by hand on an even grey 100 at the
// bottom-right corner of a 6 x 5 picture, radius 1:
//   (0, 1): A, D outside; B, C 100      -> red 198 / 4 = 49.5 -> 50, green, blue 50
//   (1, 0): A, B outside; C 100, D 50   -> red 148 / 4 = 37, green, blue 37.5 -> 38
void TestRetouchPixels::softenOutsideThePicture()
{
    QObject owner;
    auto* s = new DrawingSurface(6, 5, &owner);
    s->setBackColor(rgb24(100, 100, 100));
    s->Cls();
    const QRect written = SoftenPaint(*s, 5, 4, 1, 1);
    QCOMPARE(s->Point(5, 4), rgb24(37, 38, 38));
    QCOMPARE(s->Point(5, 3), rgb24(37, 38, 38));
    QCOMPARE(s->Point(4, 4), rgb24(50, 50, 50));
    for (const QPoint p : {QPoint(4, 3), QPoint(3, 4), QPoint(3, 3), QPoint(5, 2), QPoint(4, 2)})
        QCOMPARE(s->Point(p.x(), p.y()), rgb24(100, 100, 100));
    QVERIFY(s->rect().contains(written));

    // At the top-left corner a black pixel's red would go below 0: it stays black.
    s->setBackColor(rgb24(0, 0, 0));
    s->Cls();
    s->setPixelV(0, 0, rgb24(0, 40, 255));
    SoftenPaint(*s, 0, 0, 0, 1);
    // red (0 - 3) / 4 -> -1 -> 0; green 10; blue 63.75 -> 64
    QCOMPARE(s->Point(0, 0), rgb24(0, 10, 64));
    QCOMPARE(s->Point(1, 0), rgb24(0, 0, 0));
    QCOMPARE(s->Point(0, 1), rgb24(0, 0, 0));

    // A dab wholly outside does nothing.
    QVERIFY(SoftenPaint(*s, -20, -20, 5, 10).isEmpty());
    QVERIFY(SoftenPaint(*s, 40, 3, 5, 10).isEmpty());
}

void TestRetouchPixels::cloneStampCopiesOnlyWhatIsInside_data()
{
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRect>("written");
    QTest::addColumn<QPoint>("sourceOfWritten");
    QTest::newRow("inside") << QRect(5, 6, 10, 10) << QPoint(30, 20) << QRect(30, 20, 10, 10)
                            << QPoint(5, 6);
    QTest::newRow("source past top-left")
        << QRect(-3, -4, 10, 10) << QPoint(30, 20) << QRect(33, 24, 7, 6) << QPoint(0, 0);
    QTest::newRow("source past bottom-right")
        << QRect(55, 36, 10, 10) << QPoint(10, 10) << QRect(10, 10, 5, 4) << QPoint(55, 36);
    QTest::newRow("destination past top-left")
        << QRect(20, 20, 10, 10) << QPoint(-6, -2) << QRect(0, 0, 4, 8) << QPoint(26, 22);
    QTest::newRow("destination past bottom-right")
        << QRect(20, 20, 10, 10) << QPoint(55, 35) << QRect(55, 35, 5, 5) << QPoint(20, 20);
    QTest::newRow("source wholly outside")
        << QRect(70, 10, 10, 10) << QPoint(10, 10) << QRect() << QPoint();
    QTest::newRow("source overlaps destination")
        << QRect(10, 10, 10, 10) << QPoint(14, 13) << QRect(14, 13, 10, 10) << QPoint(10, 10);
}

void TestRetouchPixels::cloneStampCopiesOnlyWhatIsInside()
{
    QFETCH(QRect, clip);
    QFETCH(QPoint, at);
    QFETCH(QRect, written);
    QFETCH(QPoint, sourceOfWritten);
    QObject owner;
    auto* canvas = new DrawingSurface(60, 40, &owner);
    canvas->setBackColor(rgb24(1, 2, 3));
    canvas->Cls();
    // The source is the canvas's own committed picture, as during a clone stroke.
    const QImage source = numbered(60, 40);
    canvas->setPicture(source);
    canvas->commit();
    const QRect got = cloneStamp(*canvas, canvas->picture(), clip, at);
    QCOMPARE(got, written);
    const QPoint shift = sourceOfWritten - written.topLeft();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const QPoint from = written.contains(x, y) ? QPoint(x, y) + shift : QPoint(x, y);
            QCOMPARE(canvas->Point(x, y), fromQRgb(source.pixel(from)));
        }
}

void TestRetouchPixels::glitterPointsStayInTheirBox_data()
{
    using R = std::array<double, 6>;
    QTest::addColumn<R>("r");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::newRow("all 0") << R{0, 0, 0, 0, 0, 0} << QList<QPoint>{{11, 21}, {11, 21}, {11, 21}};
    QTest::newRow("nearly 1") << R{0.99999, 0.99999, 0.99999, 0.99999, 0.99999, 0.99999}
                              << QList<QPoint>{{27, 31}, {17, 28}, {16, 25}};
    // The numbers go out in their order: r1, r2 to the first pixel, r3, r4 the second...
    QTest::newRow("order") << R{0.5, 0.1, 0.5, 0.0, 0.2, 0.5}
                           << QList<QPoint>{{19, 22}, {14, 21}, {12, 23}};
}

void TestRetouchPixels::glitterPointsStayInTheirBox()
{
    using R = std::array<double, 6>;
    QFETCH(R, r);
    QFETCH(QList<QPoint>, points);
    const auto got = glitterPoints(10, 20, r);
    QCOMPARE(QList<QPoint>(got.begin(), got.end()), points);
}

void TestRetouchPixels::glitterSeedTakesFractionOfSecond()
{
    GlitterRandom random;
    auto six = [&](double seed) {
        random.seed(seed);
        QList<double> r;
        for (int i = 0; i < 6; ++i) {
            r.append(random.next());
            if (r.back() < 0 || r.back() >= 1) return QList<double>();
        }
        return r;
    };
    const QList<double> a = six(3600.25);
    QVERIFY(!a.isEmpty());
    QCOMPARE(six(3600.25), a);  // the same moment scatters the same way
    QVERIFY(six(3600.75) != a); // later within the same second, differently
    const double now = GlitterRandom::timeOfDay();
    QVERIFY(now >= 0 && now < 86400);
}

// A committed picture someone else holds (the history, the clipboard) must keep its pixels when
// the canvas commits a dab; one only the canvas holds takes the dab in place.
void TestRetouchPixels::commitTouchedLeavesHeldPicturesAlone()
{
    QObject owner;
    auto* s = new DrawingSurface(50, 40, &owner);
    s->Cls();
    s->commit();
    const QImage held = s->picture();
    const QImage heldBefore = held.copy();
    s->setDrawWidth(1);
    s->PSet(3, 4, rgb24(255, 0, 0));
    s->commitTouched();
    MORVANE_COMPARE_PICTURES(s->picture(), s->image(), Compare);
    MORVANE_COMPARE_PICTURES(held, heldBefore, Compare);

    // Now nothing else holds the picture: the next dabs are copied in.
    for (int i = 0; i < 5; ++i) {
        SoftenPaint(*s, 10 + 5 * i, 20, 3, 3);
        s->PSet(40, 5 + i, rgb24(0, 0, 255 - i));
        s->commitTouched();
        MORVANE_COMPARE_PICTURES(s->picture(), s->image(), Compare);
    }
    // A whole-picture change between dabs is committed whole.
    s->setBackColor(rgb24(9, 9, 9));
    s->setPicture(QImage());
    s->commitTouched();
    MORVANE_COMPARE_PICTURES(s->picture(), s->image(), Compare);
    MORVANE_COMPARE_PICTURES(held, heldBefore, Compare);
}

void TestRetouchPixels::softenFollowsTheRules_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("steps");
    QTest::newRow("inside, more steps than radius") << QPoint(30, 25) << 7 << 20;
    QTest::newRow("inside, fewer steps than radius") << QPoint(30, 25) << 12 << 5;
    QTest::newRow("inside, width 50 and 100 steps") << QPoint(30, 30) << 25 << 100;
    QTest::newRow("one step") << QPoint(20, 20) << 9 << 1;
    QTest::newRow("top-left corner") << QPoint(0, 0) << 6 << 6;
    QTest::newRow("left edge") << QPoint(1, 30) << 8 << 13;
    QTest::newRow("top edge") << QPoint(30, 2) << 8 << 3;
    QTest::newRow("bottom-right corner") << QPoint(59, 54) << 9 << 4;
    QTest::newRow("centre outside the picture") << QPoint(-4, 20) << 10 << 10;
}

// On a picture of random colours the dab gives exactly what the rules give walked one position
// at a time, near the edges too.
void TestRetouchPixels::softenFollowsTheRules()
{
    QFETCH(QPoint, at);
    QFETCH(int, r);
    QFETCH(int, steps);
    QObject owner;
    auto* fast = new DrawingSurface(60, 55, &owner);
    auto* rules = new DrawingSurface(60, 55, &owner);
    const QImage start = morvane::test::randomPicture(60, 55, 11);
    fast->setPicture(start);
    rules->setPicture(start);
    SoftenPaint(*fast, at.x(), at.y(), r, steps);
    softenByTheRules(*rules, at.x(), at.y(), r, steps);
    MORVANE_PICTURES_DIFFER(rules->image(), start, Words);
    MORVANE_COMPARE_PICTURES(fast->image(), rules->image(), Words);
}

void TestRetouchPixels::commitTouchedAfterOtherDrawing_data()
{
    using Change = SurfaceChange;
    QTest::addColumn<Change>("change");
    QTest::newRow("grown") << Change([](DrawingSurface& s) { s.resize(70, 45); });
    QTest::newRow("shrunk") << Change([](DrawingSurface& s) { s.resize(30, 30); });
    QTest::newRow("shrunk and grown back") << Change([](DrawingSurface& s) {
        s.resize(20, 20);
        s.resize(50, 40);
    });
    QTest::newRow("picture set") << Change([](DrawingSurface& s) {
        QImage other(50, 40, QImage::Format_RGB32);
        other.fill(qRgb(1, 2, 3));
        s.setPicture(other);
    });
    QTest::newRow("image adopted") << Change([](DrawingSurface& s) {
        QImage other(50, 40, QImage::Format_RGB32);
        other.fill(qRgb(4, 5, 6));
        s.adoptImage(other);
    });
    QTest::newRow("bits written") << Change(
        [](DrawingSurface& s) { s.setBitmapBits(QByteArray(50 * 4 * 7, char(0x40))); });
    QTest::newRow("cleared after drawing") << Change([](DrawingSurface& s) {
        s.Line(0, 0, 49, 39, rgb24(0, 255, 0));
        s.Cls();
    });
    QTest::newRow("text") << Change([](DrawingSurface& s) {
        s.setCurrentX(2);
        s.setCurrentY(25);
        s.Print(QStringLiteral("Wg|"));
    });
    QTest::newRow("flood fill") << Change(
        [](DrawingSurface& s) { s.floodFillSurface(45, 35, s.Point(45, 35), rgb24(7, 8, 9)); });
    QTest::newRow("ellipse") << Change([](DrawingSurface& s) {
        s.setDrawWidth(5);
        s.Circle(40, 30, 12, rgb24(200, 0, 0));
    });
}

// However the working image changed since the last commit, committing a later dab leaves the
// committed picture equal to what the canvas shows.
void TestRetouchPixels::commitTouchedAfterOtherDrawing()
{
    using Change = SurfaceChange;
    QFETCH(Change, change);
    QObject owner;
    auto* s = new DrawingSurface(50, 40, &owner);
    s->Cls();
    s->commit();
    // A first dab committed in place: from here on only the canvas holds its picture.
    s->setDrawWidth(1);
    s->PSet(1, 1, rgb24(255, 0, 0));
    s->commitTouched();
    s->PSet(2, 1, rgb24(255, 0, 0));
    s->commitTouched();
    change(*s);
    SoftenPaint(*s, 10, 10, 3, 3);
    s->commitTouched();
    QCOMPARE(s->picture().size(), s->image().size());
    MORVANE_COMPARE_PICTURES(s->picture(), s->image(), Words);
}

QTEST_MAIN(TestRetouchPixels)
#include "test_retouch_pixels.moc"
