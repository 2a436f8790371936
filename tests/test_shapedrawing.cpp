// The pixel side of the line, shape, fill, magnifier and text tools, without windows.

#include "document/DrawingSurface.h"
#include "document/Magnify.h"
#include "support/PictureWords.h"
#include "support/SurfaceChecks.h"
#include "tools/PrintMultiline.h"
#include "tools/ShapeDrawing.h"

#include <QTest>

using namespace morvane;

namespace
{

// White reads the same in either channel order, so it is written as a plain number. The checks
// below treat any pixel that differs from it as painted, so a surface must be cleared to white
// before a figure is drawn on it.
constexpr Rgb24 kWhite = 0xFFFFFF;
constexpr Rgb24 kRed = rgb24(255, 0, 0);

using morvane::test::paintedBounds;

// Bounds of the ink inside one band of rows.
QRect inkInRows(const DrawingSurface& s, int top, int bottom)
{
    // Starts as a null rectangle. Uniting it with the first inked pixel gives just that pixel, and
    // a band without ink returns it unchanged, which callers test with isEmpty(). The row range is
    // clamped to the surface, so a band may reach past its edges.
    QRect r;
    for (int y = std::max(0, top); y < std::min(bottom, s.height()); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.Point(x, y) != kWhite) r |= QRect(x, y, 1, 1);
    return r;
}

// Clears after resizing, so the whole new area is white and not only what was there before.
void whiteSurface(DrawingSurface& s, int w, int h)
{
    s.resize(w, h);
    s.Cls();
}

} // namespace

// Qt Test finds the private slots by name and runs each test once per row of the slot of the same
// name ending in _data; a QFETCH name and type must match a column there. The class holds no
// state: tests build their surfaces and images locally, so they can run singly or in any order.
class TestShapeDrawing : public QObject
{
    Q_OBJECT
private slots:
    void bands_data();
    void bands();
    void ellipseFigure_data();
    void ellipseFigure();
    void degenerateEllipse_data();
    void degenerateEllipse();
    void boxFromReleasePoint_data();
    void boxFromReleasePoint();
    void floodFillAtRounding();
    void magnifyFactors_data();
    void magnifyFactors();
    void foldBackIsExact_data();
    void foldBackIsExact();
    void foldBackKeepsPainting();
    void foldBackOfResizedView_data();
    void foldBackOfResizedView();
    void printMultiline_data();
    void printMultiline();
};

void TestShapeDrawing::bands_data()
{
    QTest::addColumn<bool>("ellipse");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QRect>("band");
    // A rectangle's band runs from the smaller x and y, whichever way the pointer was dragged, and
    // its size is the plain difference: 50 - 20 = 30, not the 31 pixels from edge to edge.
    QTest::newRow("rect up-left") << false << QPointF(50, 40) << QPointF(20, 10)
                                  << QRect(20, 10, 30, 30);
    QTest::newRow("rect down-right")
        << false << QPointF(20, 10) << QPointF(50, 45) << QRect(20, 10, 30, 35);
    QTest::newRow("rect up-right")
        << false << QPointF(20, 40) << QPointF(35, 10) << QRect(20, 10, 15, 30);
    QTest::newRow("rect no size") << false << QPointF(7, 8) << QPointF(7, 8) << QRect(7, 8, 0, 0);
    // For an ellipse the start is the centre and the pointer gives the radii: 130 - 100 = 30 and
    // 110 - 100 = 10, so the band is 60 x 20 with its corner at (100 - 30, 100 - 10) = (70, 90).
    QTest::newRow("ellipse 60 x 20")
        << true << QPointF(100, 100) << QPointF(130, 110) << QRect(70, 90, 60, 20);
    QTest::newRow("ellipse up-left")
        << true << QPointF(100, 100) << QPointF(90, 80) << QRect(90, 80, 20, 40);
    QTest::newRow("ellipse vertical")
        << true << QPointF(100, 100) << QPointF(100, 70) << QRect(100, 70, 0, 60);
    // Bands are not clipped to the picture: radii 15 and 4 around (5, 5) put the left edge at -10.
    QTest::newRow("ellipse past the picture")
        << true << QPointF(5, 5) << QPointF(20, 9) << QRect(-10, 1, 30, 8);
}

void TestShapeDrawing::bands()
{
    QFETCH(bool, ellipse);
    QFETCH(QPointF, start);
    QFETCH(QPointF, pointer);
    QFETCH(QRect, band);
    QCOMPARE(ellipse ? ellipseBand(start, pointer) : rectangleBand(start, pointer), band);
}

void TestShapeDrawing::ellipseFigure_data()
{
    QTest::addColumn<bool>("filled");
    QTest::newRow("outlined") << false;
    QTest::newRow("filled") << true;
}

// The 60 x 20 band centred on (100, 100): radii 30 and 10, filled in the border colour or not,
// and the fill style transparent afterwards either way.
void TestShapeDrawing::ellipseFigure()
{
    QFETCH(bool, filled);
    DrawingSurface s;
    whiteSurface(s, 200, 200);
    s.setFillStyle(FillStyle::Solid); // whatever came before, the ellipse leaves it transparent
    s.setFillColor(rgb24(0, 0, 255));
    drawEllipseFigure(s, QPointF(100, 100), QSize(60, 20), kRed, filled);

    QCOMPARE(s.fillStyle(), FillStyle::Transparent);
    // One pixel more than the band each way, because both ends are painted: x from 70 to 130 is 61
    // pixels, y from 90 to 110 is 21.
    QCOMPARE(paintedBounds(s), QRect(70, 90, 61, 21));
    for (QPoint p : {QPoint(70, 100), QPoint(130, 100), QPoint(100, 90), QPoint(100, 110)})
        QCOMPARE(s.Point(p.x(), p.y()), kRed);
    QCOMPARE(s.Point(100, 100), filled ? kRed : kWhite);
    // An off-centre point well inside the curve: (20/30)² + (2/10)² is about 0.48, below 1. It
    // shows that the fill spreads beyond the centre and that the outline stays thin.
    QCOMPARE(s.Point(120, 98), filled ? kRed : kWhite);
    // The fill colour is the border colour, never the surface's earlier fill colour.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            QVERIFY(s.Point(x, y) == kRed || s.Point(x, y) == kWhite);
}

void TestShapeDrawing::degenerateEllipse_data()
{
    QTest::addColumn<QSize>("band");
    QTest::addColumn<int>("width");
    QTest::addColumn<QRect>("painted");
    // Centred on (50, 50), a height of 40 reaches 20 rows each way, from 30 to 70, which makes 41
    // painted rows.
    QTest::newRow("no width: vertical line") << QSize(0, 40) << 1 << QRect(50, 30, 1, 41);
    QTest::newRow("no height: horizontal line") << QSize(30, 0) << 1 << QRect(35, 50, 31, 1);
    QTest::newRow("no size: dot") << QSize(0, 0) << 1 << QRect(50, 50, 1, 1);
    // Without any size only the pen leaves a mark, so width 5 covers 48 to 52 in both directions.
    QTest::newRow("no size, width 5: round dot") << QSize(0, 0) << 5 << QRect(48, 48, 5, 5);
}

// Height over width has no value for these bands; the release still draws, never fails.
void TestShapeDrawing::degenerateEllipse()
{
    QFETCH(QSize, band);
    QFETCH(int, width);
    QFETCH(QRect, painted);
    // Filling must make no difference to these bands, so both modes share one expected rectangle.
    // Each pass needs a fresh surface, or the second would also measure the first one's ink.
    for (bool filled : {false, true}) {
        DrawingSurface s;
        whiteSurface(s, 100, 100);
        s.setDrawWidth(width);
        drawEllipseFigure(s, QPointF(50, 50), band, kRed, filled);
        QCOMPARE(paintedBounds(s), painted);
        QCOMPARE(s.fillStyle(), FillStyle::Transparent);
    }
}

void TestShapeDrawing::boxFromReleasePoint_data()
{
    QTest::addColumn<bool>("filled");
    QTest::newRow("outlined") << false;
    QTest::newRow("filled") << true;
}

void TestShapeDrawing::boxFromReleasePoint()
{
    QFETCH(bool, filled);
    DrawingSurface s;
    whiteSurface(s, 80, 80);
    drawBoxFigure(s, QPointF(50, 40), QPointF(20, 10), kRed, filled);
    // A QRect made from two corner points includes both, so this is 31 x 31 pixels: the start and
    // the release point are both painted.
    QCOMPARE(paintedBounds(s), QRect(QPoint(20, 10), QPoint(50, 40)));
    QCOMPARE(s.Point(20, 10), kRed);
    QCOMPARE(s.Point(50, 40), kRed);
    QCOMPARE(s.Point(35, 25), filled ? kRed : kWhite);
}

// Whole-valued points are the rule; a half lands on the even neighbour.
void TestShapeDrawing::floodFillAtRounding()
{
    DrawingSurface s;
    whiteSurface(s, 10, 3);
    s.Line(5, 0, 5, 2, 0);                      // wall at x = 5
    // Five columns of three rows make 15 pixels. Rounding the half up would give x = 5, the wall
    // itself, and the count would show it.
    QCOMPARE(floodFillAt(s, 4.5, 1, kRed), 15); // 4.5 -> 4: the left part
    QCOMPARE(s.Point(0, 0), kRed);
    QCOMPARE(s.Point(9, 0), kWhite);
    // Columns 6 to 9 by three rows make 12. Here rounding down would hit the wall, so the two
    // calls together pin rounding to even.
    QCOMPARE(floodFillAt(s, 5.5, 1, kRed), 12); // 5.5 -> 6: the right part
    QCOMPARE(s.Point(9, 2), kRed);
    QCOMPARE(s.fillStyle(), FillStyle::Transparent);
}

void TestShapeDrawing::magnifyFactors_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("button");
    QTest::addColumn<double>("next");
    // A factor of 0 counts as 1 on the first press: left goes on to 2, right stays at 1.
    QTest::newRow("first left press") << 0.0 << 1 << 2.0;
    QTest::newRow("2 left") << 2.0 << 1 << 3.0;
    QTest::newRow("3 left stays") << 3.0 << 1 << 3.0;
    QTest::newRow("3 right") << 3.0 << 2 << 2.0;
    QTest::newRow("2 right") << 2.0 << 2 << 1.0;
    QTest::newRow("1 right stays") << 1.0 << 2 << 1.0;
    QTest::newRow("first right press") << 0.0 << 2 << 1.0;
    // Only button 1 steps up; the middle button takes the same downward path as the right one.
    QTest::newRow("middle steps down") << 3.0 << 4 << 2.0;
}

void TestShapeDrawing::magnifyFactors()
{
    QFETCH(double, factor);
    QFETCH(int, button);
    QFETCH(double, next);
    QCOMPARE(nextMagnifyFactor(factor, button), next);
}

void TestShapeDrawing::foldBackIsExact_data()
{
    QTest::addColumn<double>("factor");
    for (double f : {1.0, 2.0, 3.0})
        QTest::addRow("factor %g", f) << f;
}

// Magnifying and folding back an untouched view gives the picture back pixel for pixel, so the
// fold-back before every rebuild costs nothing in quality.
void TestShapeDrawing::foldBackIsExact()
{
    QFETCH(double, factor);
    const QImage picture = test::randomPicture(37, 23, 5);
    DrawingSurface canvas, orig;
    const QSize view = magnifiedSize(picture.size(), factor);
    QCOMPARE(view, picture.size() * int(factor));
    canvas.resize(view.width(), view.height());
    showMagnified(canvas, picture, factor);
    // The view's last pixel must come from the picture's last one, (36, 22), so the magnified
    // picture reaches the far corner with no uncovered edge.
    QCOMPARE(canvas.picture().pixel(view.width() - 1, view.height() - 1), picture.pixel(36, 22));
    orig.resize(37, 23);
    foldBackInto(orig, canvas.picture(), factor);
    MORVANE_COMPARE_PICTURES(orig.picture(), picture, Compare);
}

void TestShapeDrawing::foldBackKeepsPainting()
{
    const QImage picture = test::randomPicture(20, 10, 9);
    DrawingSurface canvas, orig;
    canvas.resize(60, 30);
    showMagnified(canvas, picture, 3);
    canvas.setDrawWidth(1);
    canvas.Line(0, 15, 59, 15, kRed, LineMode::BoxFilled); // a stripe through the middle row
    // With the line above this covers view rows 15 to 17, which at factor 3 are exactly picture
    // row 5 (15 / 3).
    canvas.Line(0, 16, 59, 17, kRed, LineMode::BoxFilled);
    // The fold-back below reads picture(), the committed pixels, so the stripe has to be committed
    // first.
    canvas.commit();
    orig.resize(20, 10);
    foldBackInto(orig, canvas.picture(), 3);
    for (int x = 0; x < 20; ++x) {
        QCOMPARE(orig.Point(x, 5), kRed);
        // Row 4 comes from view rows 12 to 14, right above the stripe, so any bleeding between
        // neighbouring rows would show here.
        QCOMPARE(orig.picture().pixel(x, 4), picture.pixel(x, 4));
    }
}

void TestShapeDrawing::foldBackOfResizedView_data()
{
    QTest::addColumn<QSize>("view");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QSize>("picture");
    QTest::newRow("view of the picture") << QSize(80, 60) << 2.0 << QSize(40, 30);
    QTest::newRow("canvas made larger") << QSize(200, 90) << 2.0 << QSize(100, 45);
    QTest::newRow("canvas made smaller") << QSize(30, 12) << 3.0 << QSize(10, 4);
    // 61 / 2 = 30.5 goes to 30 and 31 / 2 = 15.5 goes to 16.
    QTest::newRow("odd sides, halves to even") << QSize(61, 31) << 2.0 << QSize(30, 16);
    // 1 / 3 would round to 0; a side never drops below one pixel.
    QTest::newRow("one pixel") << QSize(1, 1) << 3.0 << QSize(1, 1);
}

// A canvas resized while magnified is a view of a picture of its own size divided by the factor:
// folding it back never squeezes it into the size the picture had before.
void TestShapeDrawing::foldBackOfResizedView()
{
    QFETCH(QSize, view);
    QFETCH(double, factor);
    QFETCH(QSize, picture);
    QImage shown(view, QImage::Format_RGB32);
    shown.fill(Qt::white);
    const int f = int(factor);
    // Set before the black block: in the 1 x 1 view both are the same pixel, and black has to win
    // for the check of (0, 0).
    shown.setPixel(view.width() - 1, view.height() - 1, qRgb(255, 0, 0));
    for (int y = 0; y < qMin(f, view.height()); ++y)
        for (int x = 0; x < qMin(f, view.width()); ++x)
            shown.setPixel(x, y, qRgb(0, 0, 0));
    DrawingSurface orig;
    // The size the picture had before. Except in the first row it differs from the expected one,
    // so a fold-back that kept it would fail.
    orig.resize(40, 30);
    foldBackInto(orig, shown, factor);
    QCOMPARE(orig.size(), picture);
    QCOMPARE(orig.picture().size(), picture);
    QCOMPARE(orig.Point(0, 0), Rgb24(0));
    if (picture.width() > 1) QCOMPARE(orig.Point(1, 0), rgb24(255, 255, 255));
}

void TestShapeDrawing::printMultiline_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<bool>>("lines"); // one entry per printed line: has ink
    QTest::newRow("one line") << "HH" << QList<bool>{true};
    QTest::newRow("two lines") << "HH\r\nHH" << QList<bool>{true, true};
    QTest::newRow("line feed alone") << "HH\nHH" << QList<bool>{true, true};
    QTest::newRow("final break adds nothing") << "HH\r\n" << QList<bool>{true};
    QTest::newRow("two breaks: empty line") << "HH\r\n\r\nHH" << QList<bool>{true, false, true};
    QTest::newRow("empty text") << "" << QList<bool>{};
}

// Every line starts at x, one line of the font below the one before; the current y ends below
// the last line printed.
void TestShapeDrawing::printMultiline()
{
    QFETCH(QString, text);
    QFETCH(QList<bool>, lines);
    DrawingSurface s;
    whiteSurface(s, 200, 200);
    QFont f("DejaVu Sans Mono");
    f.setPixelSize(14);
    s.setFont(f);
    s.setForeColor(kRed);
    // Read after setFont, so the expected rows follow the font in effect rather than a fixed
    // height.
    const int lh = s.textHeight();
    PrintMultiline(s, text, 10, 20);
    // An empty line moves y down like any other: three lines end at 20 + 3 * lh, while empty text
    // leaves y at 20.
    QCOMPARE(s.currentY(), 20.0 + lh * lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        // The bands are half-open, so ink in the first row of the next line is not counted for
        // this one.
        const QRect ink = inkInRows(s, 20 + i * lh, 20 + (i + 1) * lh);
        QCOMPARE(!ink.isEmpty(), lines[i]);
        if (lines[i]) {
            // The glyph's own left margin may shift the ink a little, so up to two pixels right of
            // x = 10 are accepted, but none to the left.
            QVERIFY2(ink.left() >= 10 && ink.left() <= 12, qPrintable(QString::number(ink.left())));
            QVERIFY(ink.top() >= 20 + i * lh);
        }
    }
    QVERIFY(inkInRows(s, 0, 20).isEmpty());
    QVERIFY(inkInRows(s, 20 + lh * int(lines.size()), 200).isEmpty());
    // Empty text paints nothing, and then there is no left edge to compare.
    QVERIFY(paintedBounds(s).isEmpty() || paintedBounds(s).left() >= 10);
}

// Creates the application object before the tests run, which the font work in printMultiline
// depends on.
QTEST_MAIN(TestShapeDrawing)
#include "test_shapedrawing.moc"
