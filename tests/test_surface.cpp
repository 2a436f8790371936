// The surface model: exact-colour drawing, the committed picture, sizes and the surface fill.

#include "document/DrawingSurface.h"
#include "support/PictureDiff.h"
#include "support/SurfaceChecks.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <limits>

using namespace morvane;
using namespace morvane::test;

namespace
{

// Drives a DrawingSurface directly and checks the pixels it paints, the rectangles and sizes it
// reports, and when its working image and its committed picture share memory. Shapes are judged by
// the bounds and colours they leave on a plain background. A table of drawing operations is run
// twice by index, once to show that the committed picture stays untouched and once to compare the
// reported rectangle with the pixels that changed. Both runs first bring the surface to the same
// committed state, because sharing begins at the commit and a write in place would do harm from
// then on.
struct Op {
    const char* name;
    std::function<void(DrawingSurface&)> run;
    bool exactRect; // the reported rect is exactly the bounds of the pixels that changed
};

// Operations that write pixels, each on a 120 x 90 white surface with a red block at the top left.
const std::vector<Op>& drawingOps()
{
    // Built once and kept until the program ends, so the index stored in a test row still means
    // the same entry when the test runs. An entry may set pen, fill or cursor first, but it must
    // draw in a single call: the rectangle test accepts exactly one changed signal for the whole
    // entry.
    static const std::vector<Op> ops = {
        {"PSet width 1", [](DrawingSurface& s) { s.PSet(5, 6, kBlue); }, true},
        {"PSet width 9",
         [](DrawingSurface& s) {
             s.setDrawWidth(9);
             s.PSet(60, 40, kBlue);
         },
         true},
        {"Line width 1", [](DrawingSurface& s) { s.Line(3, 80, 110, 7, kBlue); }, true},
        {"Line width 20",
         [](DrawingSurface& s) {
             s.setDrawWidth(20);
             s.Line(30, 30, 70, 50, kBlue);
         },
         true},
        {"Line past the edges", [](DrawingSurface& s) { s.Line(-500, 10, 900, 60, kBlue); }, true},
        {"Box filled solid",
         [](DrawingSurface& s) {
             // The border and the interior both differ from white, so the changed pixels reach out
             // to the pen's outer edge: with width 3 that is one pixel beyond the corners, 39 to
             // 91 across and 19 to 71 down.
             s.setFillStyle(FillStyle::Solid);
             s.setFillColor(kGreen);
             s.setDrawWidth(3);
             s.Line(40, 20, 90, 70, kBlue, LineMode::Box);
         },
         true},
        {"BoxFilled", [](DrawingSurface& s) { s.Line(70, 60, 50, 30, kBlue, LineMode::BoxFilled); },
         true},
        {"Circle",
         [](DrawingSurface& s) {
             s.setDrawWidth(4);
             s.Circle(60, 45, 25, kBlue, 0.6);
         },
         true},
        {"flood fill", [](DrawingSurface& s) { s.floodFillSurface(100, 80, kWhite, kGreen); },
         true},
        {"setPixelV", [](DrawingSurface& s) { s.setPixelV(119, 89, kBlue); }, true},
        {"PaintPicture of itself",
         [](DrawingSurface& s) { s.PaintPicture(s.image(), 50, 50, 30, 20, QRect(0, 0, 20, 20)); },
         true},
        {"stretchBlt mirrored",
         [](DrawingSurface& s) { s.stretchBlt(59, 0, -60, 90, s.picture(), 0, 0, 60, 90); },
         false}, // writes the whole block, though much of it keeps its colour
        {"setBitmapBits",
         [](DrawingSurface& s) { s.setBitmapBits(QByteArray(120 * 4 * 3, char(0x40))); }, false},
        {"Print",
         [](DrawingSurface& s) {
             s.setCurrentX(20);
             s.setCurrentY(30);
             s.Print(QStringLiteral("Morvane"));
         },
         false},
    };
    return ops;
}

void prepare(DrawingSurface& s)
{
    s.resize(120, 90);
    // The red block gives the copying entries something to show. The mirrored copy moves it from
    // columns 0 to 19 to columns 40 to 59; on an all-white surface it would change nothing.
    s.Line(0, 0, 19, 19, kRed, LineMode::BoxFilled);
    // From here the image and the picture share one buffer, the state in which careless drawing
    // would reach the committed pixels.
    s.commit();
}

} // namespace

class TestSurface : public QObject
{
    Q_OBJECT

private slots:
    void dotDiameter_data();
    void dotDiameter();
    void thickLinesAreRoundAndExact();
    void box_data();
    void box();
    void ellipseAspect_data();
    void ellipseAspect();
    void ellipseOutlineIsClosed();
    void hostileInputsAreHarmless_data();
    void hostileInputsAreHarmless();
    void pointOutside_data();
    void pointOutside();
    void drawingNeverChangesCommittedPicture_data();
    void drawingNeverChangesCommittedPicture();
    void changedRectCoversExactlyThePixels_data();
    void changedRectCoversExactlyThePixels();
    void commitSharesAndDetachesOncePerStroke();
    void detachReusesOnlyAnUnheldPicture();
    void ellipseTipsAreNotSpikes_data();
    void ellipseTipsAreNotSpikes();
    void cls();
    void setPicture_data();
    void setPicture();
    void resize_data();
    void resize();
};

void TestSurface::dotDiameter_data()
{
    QTest::addColumn<int>("width");
    for (int w : {1, 2, 3, 4, 5, 8, 15, 20, 21})
        QTest::addRow("d=%d", w) << w;
}

// The dot has to be exactly as wide and high as the pen, cover the point it is drawn at and report
// its own bounds. An even width has no middle pixel, so the centre is only required to lie inside.
void TestSurface::dotDiameter()
{
    QFETCH(int, width);
    DrawingSurface s(60, 60);
    s.setDrawWidth(width);
    QSignalSpy spy(&s, &DrawingSurface::changed);
    s.PSet(30, 30, kRed);
    const QRect painted = paintedBounds(s, kWhite);
    QCOMPARE(painted.size(), QSize(width, width));
    QVERIFY(painted.contains(30, 30));
    QVERIFY(onlyColours(s, {kWhite, kRed}));
    QCOMPARE(spy.last().first().toRect(), painted);
    // Widths 1 to 3 are left out, being too small for this test to demand a clear corner.
    if (width >= 4) // round, not square: the corners stay clear
        QCOMPARE(s.Point(painted.left(), painted.top()), kWhite);
    // Symmetric about its centre.
    for (int y = painted.top(); y <= painted.bottom(); ++y)
        for (int x = painted.left(); x <= painted.right(); ++x)
            QCOMPARE(s.Point(x, y), s.Point(painted.right() - (x - painted.left()), y));
}

void TestSurface::thickLinesAreRoundAndExact()
{
    DrawingSurface s(200, 200);
    s.setDrawWidth(20);
    s.Line(50, 50, 150, 120, kRed);
    QVERIFY(onlyColours(s, {kWhite, kRed}));
    // Round ends: the stroke reaches 10 beyond each end point along the axes, not the diagonal.
    const QRect r = paintedBounds(s, kWhite);
    // An even pen of 20 covers 10 pixels before its point and 9 after it, so the ends run from 50
    // - 10 = 40 to 150 + 9 = 159 across and 120 + 9 = 129 down.
    QCOMPARE(r, QRect(QPoint(40, 40), QPoint(159, 129)));
    // This pixel lies 9 left of and 9 above the end point, about 12.7 away and so beyond the pen's
    // radius of 10.
    QCOMPARE(s.Point(41, 41), kWhite);
    // A zero-length segment is the dot of the same width (the start of a brush stroke).
    DrawingSurface a(60, 60), b(60, 60);
    a.setDrawWidth(7);
    b.setDrawWidth(7);
    a.Line(20, 20, 20, 20, kRed);
    b.PSet(20, 20, kRed);
    MORVANE_COMPARE_PICTURES(a.image(), b.image(), Compare);
}

// Mode and fill style are plain numbers cast to their enums in box(). The rows pair fill style 0
// with a green interior and 1 with an untouched one.
void TestSurface::box_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("fillStyle");
    QTest::addColumn<QRect>("outer");
    QTest::addColumn<int>("inside"); // colour at the centre

    const QRect thin(QPoint(10, 10), QPoint(30, 25));
    QTest::newRow("B thin transparent") << 1 << 1 << 1 << thin << kWhite;
    QTest::newRow("B thin solid") << 1 << 1 << 0 << thin << kGreen;
    QTest::newRow("B width 5 solid") << 1 << 5 << 0 << thin.adjusted(-2, -2, 2, 2) << kGreen;
    // Width 4 cannot straddle the edge evenly: two pixels go outside at the left and top, one at
    // the right and bottom, giving 8 to 31 across and 8 to 26 down.
    QTest::newRow("B width 4 transparent") << 1 << 4 << 1 << thin.adjusted(-2, -2, 1, 1) << kWhite;
    // The filled mode paints its interior in the drawing colour, so neither the fill style nor the
    // green fill colour may show.
    QTest::newRow("BF thin ignores fill") << 2 << 1 << 0 << thin << kRed;
    QTest::newRow("BF width 3") << 2 << 3 << 1 << thin.adjusted(-1, -1, 1, 1) << kRed;
}

void TestSurface::box()
{
    QFETCH(int, mode);
    QFETCH(int, width);
    QFETCH(int, fillStyle);
    QFETCH(QRect, outer);
    QFETCH(int, inside);
    DrawingSurface s(50, 40);
    s.setDrawWidth(width);
    s.setFillStyle(FillStyle(fillStyle));
    s.setFillColor(kGreen);
    s.Line(30, 25, 10, 10, kRed, LineMode(mode)); // corners given bottom-right first
    QCOMPARE(paintedBounds(s, kWhite), outer);
    QCOMPARE(s.Point(20, 17), inside);
    // The pen band is exactly `width` thick on every side.
    for (int i = 0; i < width; ++i) {
        QCOMPARE(s.Point(outer.left() + i, 17), kRed);
        QCOMPARE(s.Point(outer.right() - i, 17), kRed);
        QCOMPARE(s.Point(20, outer.top() + i), kRed);
        QCOMPARE(s.Point(20, outer.bottom() - i), kRed);
    }
    // Only mode 1 has an interior of another colour. The first pixel past the pen must already
    // have it: with width 5 the left band is 8 to 12, so column 13 is checked.
    if (mode == 1) {
        QCOMPARE(s.Point(outer.left() + width, 17), inside);
        QCOMPARE(s.Point(20, outer.bottom() - width), inside);
    }
}

void TestSurface::ellipseAspect_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("aspect");
    QTest::addColumn<QSize>("extent");
    QTest::newRow("circle") << 20.0 << 1.0 << QSize(41, 41);
    QTest::newRow("aspect 0.5: r across") << 20.0 << 0.5 << QSize(41, 21);
    QTest::newRow("aspect 2: r down") << 20.0 << 2.0 << QSize(21, 41);
    QTest::newRow("aspect 0: a flat line") << 10.0 << 0.0 << QSize(21, 1);
    QTest::newRow("radius 0: a dot") << 0.0 << 1.0 << QSize(1, 1);
}

void TestSurface::ellipseAspect()
{
    QFETCH(double, radius);
    QFETCH(double, aspect);
    QFETCH(QSize, extent);
    DrawingSurface s(100, 100);
    s.Circle(50, 50, radius, kRed, aspect);
    const QRect r = paintedBounds(s, kWhite);
    QCOMPARE(r.size(), extent);
    QCOMPARE(r.center(), QPoint(50, 50));
    QVERIFY(onlyColours(s, {kWhite, kRed}));
    // Drawing an ellipse leaves the current position at its centre.
    QCOMPARE(s.currentX(), 50.0);
}

void TestSurface::ellipseOutlineIsClosed()
{
    // Flat and tall shapes too: where the band is thin a gap would let a fill escape.
    for (auto [width, aspect] : {std::pair{1, 0.7}, {2, 0.7}, {6, 0.7}, {1, 0.2}, {1, 4.0}}) {
        // The fill works as a leak detector. A single gap in the outline would let blue run out to
        // the corner, so the corner pixel stands for the whole outside.
        DrawingSurface s(120, 120);
        s.setDrawWidth(width);
        s.Circle(60, 60, 37, kRed, aspect);
        // A fill from the centre stays inside: the corner keeps its colour.
        const int inside = s.floodFillSurface(60, 60, kWhite, kBlue);
        QVERIFY(inside > 0);
        QCOMPARE(s.Point(0, 0), kWhite);
        QVERIFY(onlyColours(s, {kWhite, kRed, kBlue}));
        // Solid fill style paints the same interior in the fill colour.
        DrawingSurface f(120, 120);
        f.setDrawWidth(width);
        f.setFillStyle(FillStyle::Solid);
        f.setFillColor(kBlue);
        f.Circle(60, 60, 37, kRed, aspect);
        // The match also rules out white pixels left between outline and interior, and fill colour
        // painted over the pen.
        MORVANE_COMPARE_PICTURES(f.image(), s.image(), Compare);
    }
}

// A 3 x 2 picture of colours 1..6 copied onto a 0-coloured 8 x 4 surface.
void TestSurface::hostileInputsAreHarmless_data()
{
    // The number selects a case of the switch in hostileInputsAreHarmless(). A row added without
    // its own case would draw nothing and still pass, since the closing checks also hold for an
    // untouched surface.
    QTest::addColumn<int>("op");
    QTest::newRow("line across the int range, width 1") << 0;
    QTest::newRow("line across the int range, width 20") << 1;
    QTest::newRow("boxes at the int limits") << 2;
    QTest::newRow("circles huge, NaN and infinite") << 3;
    QTest::newRow("copies with extreme extents") << 4;
    QTest::newRow("print far away") << 5;
    QTest::newRow("widest pen") << 6;
}

// What gets painted is not checked. Each call has to return, and the surface has to keep its size
// and pixel format.
void TestSurface::hostileInputsAreHarmless()
{
    QFETCH(int, op);
    DrawingSurface s(64, 48);
    // The pixels are left unset because no check reads them. The format has alpha, unlike the
    // surface's own, so the copies also show that the surface does not take over the format of its
    // source.
    const QImage pic(10, 10, QImage::Format_ARGB32_Premultiplied);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    switch (op) {
    case 0:
        // The distance between the ends is 4294967295 on each axis, more than an int can hold.
        s.Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kRed);
        break;
    case 1:
        s.setDrawWidth(20);
        s.Line(INT_MIN, 10, INT_MAX, 30, kRed);
        break;
    case 2:
        s.setDrawWidth(7);
        s.setFillStyle(FillStyle::Solid);
        s.Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kRed, LineMode::Box);
        s.Line(INT_MAX, INT_MAX, INT_MIN, INT_MIN, kRed, LineMode::BoxFilled);
        break;
    case 3:
        s.Circle(30, 20, 1e300, kRed);
        // NaN compares false with everything, so a range test written as a rejection of too small
        // or too large values lets it through.
        s.Circle(nan, 20, 5, kRed);
        s.Circle(30, 20, inf, kRed, 0.5);
        s.Circle(30, 20, 10, kRed, -1e-300);
        break;
    case 4:
        // Here the position and the extent are each valid ints, but later calls in this case also
        // pass INT_MIN as an extent, which has no positive int counterpart when a mirrored copy
        // turns it round.
        s.PaintPicture(pic, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        s.PaintPicture(pic, INT_MAX, 0, INT_MIN + 1, -7);
        s.stretchBlt(INT_MAX, INT_MIN, INT_MIN, INT_MAX, pic, INT_MIN, INT_MAX, INT_MIN, INT_MIN);
        s.bitBlt(-5, -5, INT_MAX, INT_MAX, pic, INT_MIN, 0);
        break;
    case 5:
        s.setCurrentX(1e300);
        s.setCurrentY(-1e300);
        s.Print(QStringLiteral("far"));
        break;
    case 6:
        // Any sum of this width and a coordinate above zero no longer fits an int, which matters
        // for the bounds of a dot, a line and an ellipse alike.
        s.setDrawWidth(INT_MAX);
        s.PSet(0, 0, kRed);
        s.Line(0, 0, 60, 40, kRed);
        s.Circle(1, 1, 1, kRed);
        break;
    }
    QCOMPARE(s.size(), QSize(64, 48));
    QCOMPARE(s.image().format(), QImage::Format_RGB32);
}

// The surface is 10 x 7, so columns end at 9 and rows at 6; (10, 0) and (0, 7) are the first
// points past them.
void TestSurface::pointOutside_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::newRow("left") << QPoint(-1, 0);
    QTest::newRow("top") << QPoint(0, -1);
    QTest::newRow("right") << QPoint(10, 0);
    QTest::newRow("bottom") << QPoint(0, 7);
    QTest::newRow("far away") << QPoint(INT_MIN, INT_MAX);
}

void TestSurface::pointOutside()
{
    QFETCH(QPoint, at);
    DrawingSurface s(10, 7);
    QCOMPARE(s.Point(at.x(), at.y()), kNoColor);
    QCOMPARE(s.getPixel(at.x(), at.y()), kNoColor);
    const QImage before = s.image();
    s.setPixelV(at.x(), at.y(), kRed); // no effect outside
    s.PSet(at.x(), at.y(), kRed);
    MORVANE_COMPARE_PICTURES(s.image(), before, Compare);
    QCOMPARE(DrawingSurface().Point(0, 0), kNoColor); // an empty surface has no pixels
}

void TestSurface::drawingNeverChangesCommittedPicture_data()
{
    QTest::addColumn<int>("op");
    for (size_t i = 0; i < drawingOps().size(); ++i)
        QTest::newRow(drawingOps()[i].name) << int(i);
}

// Pairs with changedRectCoversExactlyThePixels(), which runs the same table and looks at the
// signal instead of the picture.
void TestSurface::drawingNeverChangesCommittedPicture()
{
    QFETCH(int, op);
    DrawingSurface s;
    prepare(s);
    // This shares its pixels with the committed picture, so a write into that buffer would show
    // here too. The deep copy below has memory of its own and is the only dependable reference.
    const QImage kept = s.picture();
    const QImage snapshot = kept.copy(); // deep copy to compare against
    drawingOps()[size_t(op)].run(s);
    // Without this check an operation that painted nothing would pass the next two.
    MORVANE_PICTURES_DIFFER(s.image(), snapshot, Equal); // the operation did draw
    MORVANE_COMPARE_PICTURES(kept, snapshot, Compare);
    MORVANE_COMPARE_PICTURES(s.picture(), snapshot, Compare);
}

void TestSurface::changedRectCoversExactlyThePixels_data()
{
    drawingNeverChangesCommittedPicture_data();
}

void TestSurface::changedRectCoversExactlyThePixels()
{
    QFETCH(int, op);
    DrawingSurface s;
    prepare(s);
    // A deep copy, so that the comparison does not depend on how the surface handles its buffers
    // while it draws.
    const QImage before = s.image().copy();
    QSignalSpy spy(&s, &DrawingSurface::changed);
    drawingOps()[size_t(op)].run(s);
    const QRect diff = diffBounds(before, s.image());
    // One drawing call sends one signal, and setting the pen, fill or cursor sends none.
    QCOMPARE(spy.count(), 1);
    const QRect reported = spy.first().first().toRect();
    QVERIFY2(reported.contains(diff), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(reported.x())
                                                     .arg(reported.y())
                                                     .arg(reported.width())
                                                     .arg(reported.height())));
    // The report is cut to the surface: the line from -500 to 900 may name at most columns 0 to
    // 119.
    QVERIFY(s.rect().contains(reported));
    // Entries without the flag may report more than changed. The mirrored copy writes 60 x 90
    // pixels, but only the top 20 rows come out different.
    if (drawingOps()[size_t(op)].exactRect) QCOMPARE(reported, diff);
}

void TestSurface::commitSharesAndDetachesOncePerStroke()
{
    DrawingSurface s(400, 300);
    s.commit();
    // constBits() is used because bits() would itself detach a shared QImage and spoil the
    // comparison.
    QCOMPARE(s.picture().constBits(), s.image().constBits()); // shared, not copied
    s.setDrawWidth(20);
    s.Line(10, 10, 20, 20, kRed);
    const uchar* afterFirst = s.image().constBits();
    QVERIFY(afterFirst != s.picture().constBits());
    for (int i = 0; i < 50; ++i)
        s.Line(20 + i, 20, 21 + i, 22, kRed);
    // Only the first segment after a commit may copy the image. A copy for each segment would cost
    // a whole picture on every pointer move of a stroke.
    QCOMPARE(s.image().constBits(), afterFirst); // no copy per segment
    // Drawing off the surface does not detach a freshly committed image.
    s.commit();
    // The pen is still 20 wide, yet its reach ends around -40, so no pixel lies on the surface and
    // there is no reason to copy.
    s.Line(-100, -100, -50, -60, kRed);
    s.Circle(-500, -500, 20, kRed);
    QCOMPARE(s.image().constBits(), s.picture().constBits());
}

// Committing and then drawing needs a second buffer. The first dot's buffer becomes the picture,
// the second dot moves the image to another one, and after the second commit the first is free to
// take the third dot.
void TestSurface::detachReusesOnlyAnUnheldPicture()
{
    DrawingSurface s(64, 48);
    s.PSet(1, 1, kRed);
    s.commit();
    // A bare pointer holds no reference to the buffer. Keeping a QImage here would make it count
    // as held and prevent the reuse being tested.
    const uchar* firstStep = s.picture().constBits();
    s.PSet(2, 2, kRed);
    s.commit(); // the first step's buffer is held by nothing else now
    s.PSet(3, 3, kBlue);
    QCOMPARE(s.image().constBits(), firstStep); // copied into it, no fresh memory
    QCOMPARE(s.Point(1, 1), kRed);
    // The reused buffer dates from before this dot, so finding it red shows that the newer picture
    // was copied in before drawing.
    QCOMPARE(s.Point(2, 2), kRed);
    QCOMPARE(s.picture().pixel(3, 3), qRgb(255, 255, 255)); // the committed step is untouched

    // A committed picture someone keeps (the clipboard, a snapshot) is never written into.
    const QImage kept = s.picture();
    const QImage keptCopy = kept.copy();
    // Two rounds of commit and draw bring the kept buffer to the point where it would be reused if
    // nobody held it.
    s.commit();
    s.PSet(4, 4, kBlue);
    s.commit();
    s.PSet(5, 5, kBlue);
    // The fill repaints nearly the whole surface, so writing into the wrong buffer could hardly go
    // unnoticed.
    s.floodFillSurface(40, 40, rgb24(255, 255, 255), kRed);
    MORVANE_COMPARE_PICTURES(kept, keptCopy, Compare);
}

void TestSurface::ellipseTipsAreNotSpikes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("aspect");
    for (int w : {1, 4, 8, 12})
        for (double a : {0.5, 1.0, 1.5})
            QTest::addRow("width %d, aspect %.1f", w, a) << w << a;
}

// For a radius of 40, aspect 1 and width 1, the exact curve meets row 60 at column 100 alone.
// Painted that way the circle would show a one-pixel spike, so the outermost row and column need
// at least two red pixels.
void TestSurface::ellipseTipsAreNotSpikes()
{
    // Where the curve only touches a pixel centre at its tip, that lone pixel must not stick out.
    QFETCH(int, width);
    QFETCH(double, aspect);
    DrawingSurface s(200, 200);
    s.setDrawWidth(width);
    s.Circle(100, 100, 40, kRed, aspect);
    auto countRow = [&](int y) {
        int n = 0;
        for (int x = 0; x < 200; ++x)
            n += s.Point(x, y) == kRed;
        return n;
    };
    auto countColumn = [&](int x) {
        int n = 0;
        for (int y = 0; y < 200; ++y)
            n += s.Point(x, y) == kRed;
        return n;
    };
    // Scanning inwards finds the tips where they were really painted, without assuming how an even
    // pen width is split about the curve.
    int top = 0, left = 0;
    while (countRow(top) == 0)
        ++top;
    while (countColumn(left) == 0)
        ++left;
    QVERIFY2(countRow(top) > 1, qPrintable(QString("top row %1").arg(top)));
    QVERIFY2(countColumn(left) > 1, qPrintable(QString("left column %1").arg(left)));
}

void TestSurface::cls()
{
    DrawingSurface s(30, 20);
    s.setBackColor(kBlue);
    s.PSet(3, 3, kRed);
    s.setCurrentX(12);
    s.Cls(); // no picture: all back colour
    // A null rectangle means that no pixel differs from the back colour.
    QCOMPARE(paintedBounds(s, kBlue), QRect());
    QCOMPARE(s.currentX(), 0.0);
    s.PSet(4, 4, kRed);
    s.commit();
    s.Line(0, 0, 29, 19, kGreen);
    // The green line started at (0, 0) and was never committed, so that corner returns to blue
    // while the committed red dot stays.
    s.Cls(); // back to the committed picture
    MORVANE_COMPARE_PICTURES(s.image(), s.picture(), Compare);
    QCOMPARE(s.Point(4, 4), kRed);
    QCOMPARE(s.Point(0, 0), kBlue);
}

// With auto size the surface takes the size of the picture. Otherwise it stays 20 x 10, cutting a
// larger picture and showing the back colour beside a smaller one.
void TestSurface::setPicture_data()
{
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("result");
    QTest::newRow("auto size larger") << true << QSize(50, 40) << QSize(50, 40);
    QTest::newRow("auto size smaller") << true << QSize(5, 4) << QSize(5, 4);
    QTest::newRow("fixed, larger picture is cut") << false << QSize(50, 40) << QSize(20, 10);
    QTest::newRow("fixed, smaller picture on back") << false << QSize(5, 4) << QSize(20, 10);
}

void TestSurface::setPicture()
{
    QFETCH(bool, autoSize);
    QFETCH(QSize, picture);
    QFETCH(QSize, result);
    DrawingSurface s(20, 10);
    s.setBackColor(kBlue);
    s.setAutoSize(autoSize);
    QSignalSpy resized(&s, &DrawingSurface::resized);
    // An indexed picture: the surface works in its own 32-bit format whatever it is given.
    QImage pic(picture, QImage::Format_Indexed8);
    pic.setColorTable({toQRgb(kRed), toQRgb(kGreen)});
    pic.fill(0);
    // One pixel of the second colour shows that the colour table is followed and that the picture
    // lies unscaled with its corner at (0, 0).
    pic.setPixel(1, 1, 1);
    s.setPicture(pic);
    QCOMPARE(s.size(), result);
    // The signal is for real changes of size only, so a surface of fixed size has to stay silent.
    QCOMPARE(resized.count(), result == QSize(20, 10) ? 0 : 1);
    QCOMPARE(s.image().format(), QImage::Format_RGB32);
    QCOMPARE(s.picture().format(), QImage::Format_RGB32);
    QCOMPARE(s.Point(0, 0), kRed);
    QCOMPARE(s.Point(1, 1), kGreen);
    // Column 19 lies outside the picture that is 5 wide. The larger pictures leave no such
    // uncovered area to look at.
    if (picture.width() < result.width()) QCOMPARE(s.Point(result.width() - 1, 0), kBlue);
    // An empty picture removes it and keeps the size.
    s.setPicture(QImage());
    QVERIFY(s.picture().isNull());
    QCOMPARE(s.size(), result);
    QCOMPARE(paintedBounds(s, kBlue), QRect());
}

void TestSurface::resize_data()
{
    QTest::addColumn<QSize>("to");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("grow") << QSize(40, 30) << true;
    QTest::newRow("shrink") << QSize(3, 2) << true;
    QTest::newRow("wider, lower") << QSize(40, 2) << true;
    QTest::newRow("empty") << QSize(0, 0) << true;
    // The size must still read 25 x 0 afterwards although the image is null, so it cannot be taken
    // from the image alone.
    QTest::newRow("no height") << QSize(25, 0) << true;
    QTest::newRow("negative") << QSize(-5, 10) << false;
    QTest::newRow("side too long") << QSize(100000, 1) << false;
    // Neither side is near the 100000 refused above, but together they make 1073676289 pixels,
    // over four thousand million bytes at four bytes each.
    QTest::newRow("too many pixels") << QSize(32767, 32767) << false;
    QTest::newRow("int limits") << QSize(INT_MAX, INT_MAX) << false;
}

void TestSurface::resize()
{
    QFETCH(QSize, to);
    QFETCH(bool, accepted);
    DrawingSurface s(10, 8);
    s.Line(0, 0, 9, 7, kRed, LineMode::BoxFilled);
    // Set after the red box, so that new area comes out green and can be told from the old
    // content, which keeps its place at the top left.
    s.setBackColor(kGreen);
    QCOMPARE(s.tryResize(to.width(), to.height()), accepted);
    // A refused size must leave the surface as it was, not emptied or partly changed.
    QCOMPARE(s.size(), accepted ? to : QSize(10, 8));
    if (!accepted) return;
    QCOMPARE(s.image().isNull(), to.isEmpty());
    for (int y = 0; y < to.height(); ++y)
        for (int x = 0; x < to.width(); ++x)
            QCOMPARE(s.Point(x, y), (x < 10 && y < 8) ? kRed : kGreen);
    s.Line(-3, -3, 50, 50, kBlue); // drawing on any size is safe
    s.Print(QStringLiteral("x"));
    // A surface that has been empty has to accept a normal size again.
    s.resize(12, 9);
    QCOMPARE(s.size(), QSize(12, 9));
}

QTEST_MAIN(TestSurface)
#include "test_surface.moc"
