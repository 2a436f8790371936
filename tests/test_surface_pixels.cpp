// The surface's pixel copies: stretched and mirrored pictures, the surface fill, text, the
// picture clip and raw bitmap bits.

#include "document/DrawingSurface.h"
#include "support/PictureDiff.h"
#include "support/SurfaceChecks.h"

#include <QSignalSpy>
#include <QTest>

using namespace morvane;
using namespace morvane::test;

// Draws on surfaces through DrawingSurface and compares the pixels that come back with hand-worked
// expectations. Qt Test runs a test once for each row its _data method adds, and QFETCH finds a
// value by column name and type, so the two methods must change together. Copies and fills spell
// pictures as text, one character a pixel, so a failure can be read as a drawing; printed text is
// judged by its painted bounds and raw bits by byte offset. Tests that need a surface build their
// own, so no state passes between them.
class TestSurfacePixels : public QObject
{
    Q_OBJECT

private slots:
    void copies_data();
    void copies();
    void floodFill_data();
    void floodFill();
    void floodFillHugeRegions();
    void printAdvances();
    void clipPicture_data();
    void clipPicture();
    void bitmapBitsRoundTrip();
};

// A call is a word for the operation followed by its integers. An expected string is one row of
// the 8 by 4 surface, one digit a pixel: the 3 by 2 source holds 1 2 3 over 4 5 6, and 0 is
// background. A width and height of -1 ask for the picture's own size, while the other negative
// sizes here mirror it.
void TestSurfacePixels::copies_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain") << "pp 1 1 -1 -1"
                           << QStringList{"00000000", "01230000", "04560000", "00000000"};
    QTest::newRow("stretched x2") << "pp 0 0 6 4"
                                  << QStringList{"11223300", "11223300", "44556600", "44556600"};
    // The result fits sampling at the middle of a target pixel: across, 0.5 * 3 / 2 = 0.75 and 1.5
    // * 3 / 2 = 2.25 pick columns 0 and 2; down, 0.5 * 2 = 1 picks the second row. Hence 4 and 6.
    QTest::newRow("squeezed") << "pp 0 0 2 1"
                              << QStringList{"46000000", "00000000", "00000000", "00000000"};
    QTest::newRow("mirrored with -w")
        << "pp 3 0 -3 2" << QStringList{"32100000", "65400000", "00000000", "00000000"};
    QTest::newRow("flipped with -h")
        << "pp 0 2 3 -2" << QStringList{"45600000", "12300000", "00000000", "00000000"};
    QTest::newRow("source rect") << "src 5 1 1 0 2 2"
                                 << QStringList{"00000000", "00000230", "00000560", "00000000"};
    QTest::newRow("clipped at the edge")
        << "pp 6 3 -1 -1" << QStringList{"00000000", "00000000", "00000000", "00000012"};
    // stretchBlt counts a mirrored width from the first pixel written, so x 2 with width -3 covers
    // 2, 1, 0. PaintPicture counts from the outer edge and takes x 3 for the same result.
    QTest::newRow("stretchBlt mirror at w-1")
        << "sb 2 0 -3 2 0 0 3 2" << QStringList{"32100000", "65400000", "00000000", "00000000"};
    QTest::newRow("stretchBlt both mirrored")
        << "sb 2 1 -3 -2 0 0 3 2" << QStringList{"65400000", "32100000", "00000000", "00000000"};
    // Source column -1 lies off the picture, so target column 0 shows 0 and the picture starts one
    // pixel later at its natural scale.
    QTest::newRow("stretchBlt source off the picture")
        << "sb 0 0 4 2 -1 0 4 2" << QStringList{"01230000", "04560000", "00000000", "00000000"};
}

void TestSurfacePixels::copies()
{
    QFETCH(QString, call);
    QFETCH(QStringList, expected);
    QImage pic(3, 2, QImage::Format_RGB32);
    // Colours 1 to 6 read back through Point as single digits, which keeps a row string at one
    // character a pixel.
    for (int i = 0; i < 6; ++i)
        pic.setPixel(i % 3, i / 3, toQRgb(i + 1));
    DrawingSurface s;
    // Untouched pixels must read as 0 to match the expected strings; the surfaces in the fill
    // tests start white.
    s.setBackColor(0);
    s.resize(8, 4);
    const QStringList a = call.split(' ');
    auto n = [&](int i) { return a[i].toInt(); };
    if (a[0] == "pp")
        s.PaintPicture(pic, n(1), n(2), n(3), n(4));
    else if (a[0] == "src")
        s.PaintPicture(pic, n(1), n(2), -1, -1, QRect(n(3), n(4), n(5), n(6)));
    else
        s.stretchBlt(n(1), n(2), n(3), n(4), pic, n(5), n(6), n(7), n(8));
    QStringList got;
    for (int y = 0; y < 4; ++y) {
        QString row;
        for (int x = 0; x < 8; ++x)
            row += QString::number(s.Point(x, y));
        got << row;
    }
    QCOMPARE(got, expected);
}

void TestSurfacePixels::floodFill_data()
{
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<QPoint>("seed");
    QTest::addColumn<int>("filled");
    // The filled column is the number of 'o' characters in the result, so a new row needs both:
    // the corridor below has 7 + 1 + 7 + 1 + 7 = 23.
    QTest::addColumn<QStringList>("result"); // 'o' = filled

    QTest::newRow("one-pixel corridor")
        << QStringList{"#########", "#.......#", "#######.#", "#.......#",
                       "#.#######", "#.......#", "#########"}
        << QPoint(1, 1) << 23 << QStringList{"#########", "#ooooooo#", "#######o#", "#ooooooo#",
                                             "#o#######", "#ooooooo#", "#########"};
    QTest::newRow("touching every edge")
        << QStringList{"..#..", ".....", "#.#.#", ".....", "..#.."} << QPoint(2, 1) << 20
        << QStringList{"oo#oo", "ooooo", "#o#o#", "ooooo", "oo#oo"};
    // The open pixels at (1, 1) and (2, 2) touch only at a corner. A fill that also stepped
    // diagonally would pass between them and colour more than 4.
    QTest::newRow("diagonal gaps do not leak")
        << QStringList{"..#..", "..#..", "##...", "....."} << QPoint(0, 0) << 4
        << QStringList{"oo#..", "oo#..", "##...", "....."};
    QTest::newRow("spans that fold back")
        << QStringList{".......", ".#####.", ".#...#.", ".#.#.#.", "...#..."} << QPoint(2, 2) << 24
        << QStringList{"ooooooo", "o#####o", "o#ooo#o", "o#o#o#o", "ooo#ooo"};
    QTest::newRow("start on another colour") << QStringList{"...", ".#.", "..."} << QPoint(1, 1)
                                             << 0 << QStringList{"...", ".#.", "..."};
    QTest::newRow("start outside")
        << QStringList{"...", "..."} << QPoint(3, 0) << 0 << QStringList{"...", "..."};
}

void TestSurfacePixels::floodFill()
{
    QFETCH(QStringList, picture);
    QFETCH(QPoint, seed);
    QFETCH(int, filled);
    QFETCH(QStringList, result);
    DrawingSurface s;
    // With auto size on, the surface takes the size of the picture set next, so the art decides
    // where the edges are.
    s.setAutoSize(true);
    s.setPicture(fromArt(picture));
    QSignalSpy spy(&s, &DrawingSurface::changed);
    QCOMPARE(s.floodFillSurface(seed.x(), seed.y(), kWhite, kRed), filled);
    QCOMPARE(toArt(s, kRed), result);
    // A fill reports itself with one signal however many pixels it covers, and a fill that finds
    // nothing to do stays silent.
    QCOMPARE(spy.count(), filled > 0 ? 1 : 0);
    // Filling with the colour the region already has changes nothing and ends.
    const QImage before = s.image().copy();
    QCOMPARE(s.floodFillSurface(seed.x(), seed.y(), kRed, kRed), 0);
    MORVANE_COMPARE_PICTURES(s.image(), before, Compare);
}

void TestSurfacePixels::floodFillHugeRegions()
{
    DrawingSurface s(4000, 3000);
    QCOMPARE(s.floodFillSurface(1234, 2345, kWhite, kRed), 4000 * 3000);
    QCOMPARE(s.Point(3999, 2999), kRed);
    // A comb of one-pixel teeth: thousands of turns, each a place a recursive fill would dive.
    DrawingSurface comb(2001, 1500);
    // The teeth leave a gap at the bottom and at the top in turn, so the fill has to snake through
    // every column. That leaves 1001 open columns of 1500 pixels plus one gap pixel for each of
    // the 1000 teeth.
    for (int x = 1; x < 2001; x += 2)
        comb.Line(x, x % 4 == 1 ? 0 : 1, x, x % 4 == 1 ? 1498 : 1499, 0);
    QCOMPARE(comb.floodFillSurface(0, 0, kWhite, kRed), 1001 * 1500 + 1000);
    QCOMPARE(comb.Point(2000, 1499), kRed);
}

void TestSurfacePixels::printAdvances()
{
    DrawingSurface s(300, 200);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(18);
    s.setFont(f);
    s.setForeColor(kRed);
    s.setCurrentX(40);
    s.setCurrentY(20);
    const int lineHeight = s.textHeight(QStringLiteral("Ag"));
    QVERIFY(lineHeight >= 18);
    // The spy starts after the setters, so its first entry belongs to Print and its rectangle can
    // be held against the ink.
    QSignalSpy spy(&s, &DrawingSurface::changed);
    s.Print(QStringLiteral("Hello"));
    QCOMPARE(s.currentY(), 20.0 + lineHeight);
    QCOMPARE(s.currentX(), 0.0); // the next line starts at the left edge
    const QRect ink = paintedBounds(s, kWhite);
    QVERIFY(!ink.isEmpty());
    QVERIFY(ink.left() >= 40 && ink.top() >= 20 && ink.bottom() < 20 + lineHeight);
    QVERIFY(spy.first().first().toRect().contains(ink));
    QVERIFY(onlyColours(s, {kWhite, kRed})); // no antialiasing halo

    // Without the line feed the point stays after the text; a line break starts at the left.
    s.setCurrentX(10);
    s.setCurrentY(100);
    s.Print(QStringLiteral("ab"), false);
    QCOMPARE(s.currentX(), 10.0 + s.textWidth(QStringLiteral("ab")));
    QCOMPARE(s.currentY(), 100.0);
    // The pair \r\n counts as one break and Print adds its own line feed at the end, so the point
    // moves down two lines, from 100 to 100 + 2 * lineHeight.
    s.Print(QStringLiteral("one\r\ntwo"));
    QCOMPARE(s.currentY(), 100.0 + 2 * lineHeight);
}

void TestSurfacePixels::clipPicture_data()
{
    QTest::addColumn<QRect>("cut");
    QTest::addColumn<QRect>("expected"); // in picture coordinates
    QTest::newRow("inside") << QRect(2, 1, 3, 2) << QRect(2, 1, 3, 2);
    QTest::newRow("over the edge is clamped") << QRect(8, 5, 10, 10) << QRect(8, 5, 2, 3);
    // Columns -4 to 1 and rows -4 to 0 are asked for; what overlaps the picture is columns 0 and 1
    // of row 0, so the size shrinks along with the origin.
    QTest::newRow("negative origin") << QRect(-4, -4, 6, 5) << QRect(0, 0, 2, 1);
    QTest::newRow("outside") << QRect(20, 20, 5, 5) << QRect();
    QTest::newRow("empty") << QRect(3, 3, 0, 4) << QRect();
}

void TestSurfacePixels::clipPicture()
{
    QFETCH(QRect, cut);
    QFETCH(QRect, expected);
    QImage pic(10, 8, QImage::Format_ARGB32);
    // Each pixel's colour holds its own x and y, so the first pixel of the cut tells where it was
    // taken from.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            pic.setPixel(x, y, toQRgb(rgb24(x, y, 7)));
    // The test method has the same name and hides the function, hence the namespace in front.
    const QImage part = morvane::clipPicture(pic, cut);
    QCOMPARE(part.isNull(), expected.isEmpty());
    if (expected.isEmpty()) return;
    QCOMPARE(part.size(), expected.size());
    QCOMPARE(part.format(), QImage::Format_RGB32);
    QCOMPARE(fromQRgb(part.pixel(0, 0)), rgb24(expected.x(), expected.y(), 7));
}

void TestSurfacePixels::bitmapBitsRoundTrip()
{
    DrawingSurface s(5, 3);
    s.PSet(1, 2, rgb24(10, 20, 30));
    QByteArray bits = s.bitmapBits();
    QCOMPARE(bits.size(), 5 * 3 * 4);
    // Rows run from the top without padding, 4 bytes a pixel: row 2, column 1 of a 5 wide surface
    // starts at byte 44.
    const int at = (2 * 5 + 1) * 4; // blue, green, red, unused
    QCOMPARE(quint8(bits[at]), quint8(30));
    QCOMPARE(quint8(bits[at + 1]), quint8(20));
    QCOMPARE(quint8(bits[at + 2]), quint8(10));
    bits[0] = char(0x11);
    bits[1] = char(0x22);
    bits[2] = char(0x33);
    bits[3] = 0; // ignored: pixels stay opaque
    s.setBitmapBits(bits);
    QCOMPARE(s.Point(0, 0), rgb24(0x33, 0x22, 0x11));
    QCOMPARE(qAlpha(s.image().pixel(0, 0)), 255);
    QCOMPARE(s.Point(1, 2), rgb24(10, 20, 30));
    // Seven bytes hold the first pixel and part of the second. Pixel 2 lies beyond them and must
    // keep its white.
    s.setBitmapBits(QByteArray(7, char(0))); // short buffers write what they hold
    QCOMPARE(s.Point(0, 0), 0);
    QCOMPARE(s.Point(2, 0), kWhite);
}

// Printing with a font needs a GUI application object, which this macro creates before it runs the
// tests.
QTEST_MAIN(TestSurfacePixels)
#include "test_surface_pixels.moc"
