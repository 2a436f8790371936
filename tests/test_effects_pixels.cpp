// The effects' pixel routines on their own: flips and turns, the bitmap pixel access at every
// bits-per-pixel layout, grayscale averaging, and the brightness and contrast arithmetic.

#include "base/Color.h"
#include "effects/FlipRotate.h"
#include "effects/Grayscale.h"
#include "effects/mBrightContrast.h"
#include "effects/vbHelper.h"
#include "support/PictureWords.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cstring>

using namespace morvane;
using namespace morvane::vbHelper;

using morvane::test::randomPicture;

namespace
{

// Each letter its own colour; rows of text give a picture.
QImage letters(const QStringList& rows)
{
    // The first row sets the width for the whole picture, so the list must not be empty and no
    // later row may be shorter than the first. The letter sits in the blue byte; red and green
    // grow with the position, so two equal letters still give different pixels.
    QImage img(int(rows.first().size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y,
                         0xFF000000u | quint32(7 * x) << 16 | quint32(11 * y) << 8 |
                             quint32(rows[y][x].toLatin1()));
    return img;
}

// Undoes letters() by keeping the lowest byte, blue, of each pixel. The red and green position
// marks are dropped, so a comparison of the result shows where the letters went and nothing else.
QStringList asLetters(const QImage& img)
{
    QStringList rows;
    for (int y = 0; y < img.height(); ++y) {
        QString row;
        for (int x = 0; x < img.width(); ++x)
            row += QChar(char(img.pixel(x, y) & 0xFF));
        rows << row;
    }
    return rows;
}

// Reads the stored 32-bit word as it is. QImage::pixel() would report the fourth byte of an RGB32
// picture as 0xFF whatever memory holds, so checks on that byte have to come through here. The
// picture must have 32 bits per pixel, and x is not range-checked.
QRgb at(const QImage& img, int x, int y)
{
    return reinterpret_cast<const QRgb*>(img.constScanLine(y))[x];
}

// The turn as defined pixel by pixel, to hold the banded routine against.
QImage turnedByDefinition(const QImage& s, int degrees)
{
    // A quarter turn swaps width and height, a half turn keeps them. Any angle other than 90 and
    // 180 is treated as 270, so callers must pass one of the three.
    const int w = s.width(), h = s.height();
    QImage d(degrees == 180 ? w : h, degrees == 180 ? h : w, QImage::Format_RGB32);
    for (int i = 0; i < d.height(); ++i)
        for (int j = 0; j < d.width(); ++j) {
            // For each destination pixel in row i, column j, this gives the source pixel it comes
            // from. With the 3 x 2 source "abc" over "def", the top-left pixel comes from (0, 1),
            // "d", at 90 degrees, from (2, 1), "f", at 180, and from (2, 0), "c", at 270.
            const QPoint from = degrees == 90    ? QPoint(i, h - 1 - j)
                                : degrees == 180 ? QPoint(w - 1 - j, h - 1 - i)
                                                 : QPoint(w - 1 - i, j);
            reinterpret_cast<QRgb*>(d.scanLine(i))[j] = at(s, from.x(), from.y());
        }
    return d;
}

// The text runs red, green, blue, while a PixelTriple in braces is written blue, green, red. {3,
// 40, 7} therefore prints as "7,40,3".
QString tripleText(const PixelTriple& p)
{
    return QString("%1,%2,%3").arg(p.red).arg(p.green).arg(p.blue);
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a slot from the one with the same
// name plus _data. Renaming one of a pair without the other leaves the test without its rows, and
// QFETCH then has nothing to fetch.
class TestEffectsPixels : public QObject
{
    Q_OBJECT
private slots:
    void letterMaps_data();
    void letterMaps();
    void turnsMatchTheirDefinition_data();
    void turnsMatchTheirDefinition();
    void quarterTurnCorners();
    void roundTrips_data();
    void roundTrips();
    void turnProgress_data();
    void turnProgress();
    void otherAnglesAndSharedDestination();

    void readLayouts_data();
    void readLayouts();
    void sixteenBitLayoutsAndLimits();
    void eightBitWriteTakesNearestColour();
    void thirtyTwoBitFourthByte();
    void invalidBitsPerPixel_data();
    void invalidBitsPerPixel();
    void paletteError();
    void packedRowLength_data();
    void packedRowLength();

    void grayAverages_data();
    void grayAverages();
    void grayPictureAtEachLayout_data();
    void grayPictureAtEachLayout();
    void grayFusedPassEqualsPixelArrayRoute();

    void joinAndSplit_data();
    void joinAndSplit();
    void limits_data();
    void limits();
    void contrastChannels_data();
    void contrastChannels();
    void contrastAmounts_data();
    void contrastAmounts();
    void brightnessChannels_data();
    void brightnessChannels();
    void passesMatchColourRoutines_data();
    void passesMatchColourRoutines();
    void brightenLeavesSharedPictureAlone();
};

void TestEffectsPixels::letterMaps_data()
{
    // The effect is either a word naming a flip or the angle as text, which the test turns into a
    // number. Angles count clockwise, so the left turn by 90 is written 270.
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QStringList>("expected");
    // Source: "abc" over "def".
    QTest::newRow("right 90") << "90" << QStringList{"da", "eb", "fc"};
    // A half turn reverses the order of the rows and the letters within each row. Reversing just
    // one of the two gives the mirror or the vertical flip below.
    QTest::newRow("180") << "180" << QStringList{"fed", "cba"};
    QTest::newRow("left 90") << "270" << QStringList{"cf", "be", "ad"};
    QTest::newRow("mirror") << "mirror" << QStringList{"cba", "fed"};
    QTest::newRow("vertical") << "vertical" << QStringList{"def", "abc"};
}

void TestEffectsPixels::letterMaps()
{
    QFETCH(QString, effect);
    QFETCH(QStringList, expected);
    // Six different letters in a picture that is not square make each of the effects give a
    // different result, and a quarter turn that kept the old width and height would show at once.
    const QImage src = letters({"abc", "def"});
    QImage out;
    if (effect == "mirror")
        QVERIFY(flipPicture(src, out, FlipAxis::LeftRight));
    else if (effect == "vertical")
        QVERIFY(flipPicture(src, out, FlipAxis::TopBottom));
    else
        QVERIFY(rotatePicture(src, out, effect.toInt()));
    QCOMPARE(asLetters(out), expected);
    QCOMPARE(out.format(), QImage::Format_RGB32);
}

void TestEffectsPixels::turnsMatchTheirDefinition_data()
{
    // The reference is worked out pixel by pixel, so these sizes can be picked purely for where a
    // block-wise routine has leftovers. 259 is 64 blocks of 4 and 3 pixels more, 13 is 3 blocks
    // and 1 more, and each appears both as width and as height.
    QTest::addColumn<QSize>("size");
    // Whole 4 x 4 blocks, ragged edges, single rows and columns, and a band boundary.
    for (const QSize s : {QSize(1, 1), QSize(1, 7), QSize(7, 1), QSize(4, 4), QSize(5, 9),
                          QSize(259, 13), QSize(13, 259), QSize(70, 67)})
        QTest::addRow("%dx%d", s.width(), s.height()) << s;
}

void TestEffectsPixels::turnsMatchTheirDefinition()
{
    QFETCH(QSize, size);
    const QImage src = randomPicture(size.width(), size.height(), 7);
    for (int degrees : {90, 180, 270}) {
        QImage out;
        QVERIFY(rotatePicture(src, out, degrees));
        MORVANE_COMPARE_PICTURES(out, turnedByDefinition(src, degrees), Words,
                                 QString::number(degrees));
    }
    // The flips are held against QImage::mirrored(), whose first argument swaps left and right and
    // whose second swaps top and bottom.
    QImage mirrored, flipped;
    QVERIFY(flipPicture(src, mirrored, FlipAxis::LeftRight));
    QVERIFY(flipPicture(src, flipped, FlipAxis::TopBottom));
    MORVANE_COMPARE_PICTURES(mirrored, src.mirrored(true, false), Words);
    MORVANE_COMPARE_PICTURES(flipped, src.mirrored(false, true), Words);
}

void TestEffectsPixels::quarterTurnCorners()
{
    // The corner positions are written out by hand and don't go through turnedByDefinition(), so a
    // slip in that formula can't hide a turn in the wrong direction. With 200 rows, the
    // bottom-left source pixel is (0, 199).
    const QImage src = randomPicture(300, 200, 3);
    QImage right, left;
    QVERIFY(rotatePicture(src, right, 90));
    QCOMPARE(right.size(), QSize(200, 300));
    QCOMPARE(at(right, 0, 0), at(src, 0, 199));     // bottom-left to top-left
    QCOMPARE(at(right, 199, 0), at(src, 0, 0));     // top-left to top-right
    QCOMPARE(at(right, 199, 299), at(src, 299, 0)); // top-right to bottom-right
    QVERIFY(rotatePicture(src, left, 270));
    QCOMPARE(left.size(), QSize(200, 300));
    QCOMPARE(at(left, 0, 0), at(src, 299, 0)); // top-right to top-left
    QCOMPARE(at(left, 0, 299), at(src, 0, 0)); // top-left to bottom-left
}

void TestEffectsPixels::roundTrips_data()
{
    // Each list of steps adds up to no change at all, for example 90 + 270 = 360 degrees.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("four right turns") << QStringList{"90", "90", "90", "90"};
    QTest::newRow("right then left") << QStringList{"90", "270"};
    QTest::newRow("two half turns") << QStringList{"180", "180"};
    QTest::newRow("two mirrors") << QStringList{"mirror", "mirror"};
    QTest::newRow("two vertical flips") << QStringList{"vertical", "vertical"};
}

void TestEffectsPixels::roundTrips()
{
    QFETCH(QStringList, steps);
    const QImage start = randomPicture(37, 22, 11);
    // Each step reads the result of the one before and writes into a fresh image. A round trip
    // can't show direction, since four turns the wrong way also end at the start; letterMaps() and
    // quarterTurnCorners() settle that.
    QImage picture = start;
    for (const QString& step : steps) {
        QImage next;
        if (step == "mirror")
            QVERIFY(flipPicture(picture, next, FlipAxis::LeftRight));
        else if (step == "vertical")
            QVERIFY(flipPicture(picture, next, FlipAxis::TopBottom));
        else
            QVERIFY(rotatePicture(picture, next, step.toInt()));
        picture = next;
    }
    MORVANE_COMPARE_PICTURES(picture, start, Words);
}

void TestEffectsPixels::turnProgress_data()
{
    // The expected values are percentages, reported at every fifth column or row starting from 0.
    // Twelve columns report at 0, 5 and 10, giving 0, 41.7 and 83.3; there is no closing 100.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("degrees");
    QTest::addColumn<QList<double>>("expected");
    // Quarter turns count the source's columns, half turns its rows.
    QTest::newRow("quarter, 4 wide") << QSize(4, 50) << 90 << QList<double>{0};
    // Three rows end before the next report would be due at row 5, so the 0 at the start stands
    // alone.
    QTest::newRow("half, 3 high") << QSize(50, 3) << 180 << QList<double>{0};
    QTest::newRow("left, 12 wide")
        << QSize(12, 2) << 270 << QList<double>{0, 500.0 / 12, 1000.0 / 12};
    QTest::newRow("half, 11 high")
        << QSize(2, 11) << 180 << QList<double>{0, 500.0 / 11, 1000.0 / 11};
    // The wide picture expects one rising series of 120 values, from 0 up to 100 * 595 / 600,
    // about 99.2. The percentage must go on counting over the full width and not start again along
    // the way.
    QList<double> acrossBands;
    for (int i = 0; i < 600; i += 5)
        acrossBands << 100.0 * i / 600;
    QTest::newRow("right, 600 wide") << QSize(600, 3) << 90 << acrossBands;
}

void TestEffectsPixels::turnProgress()
{
    QFETCH(QSize, size);
    QFETCH(int, degrees);
    QFETCH(QList<double>, expected);
    // The callback appends in the order of the calls, so the comparison covers the number of
    // reports and their order as well as their values.
    QList<double> seen;
    QImage out;
    QVERIFY(rotatePicture(randomPicture(size.width(), size.height(), 1), out, degrees,
                          [&](double p) { seen << p; }));
    QCOMPARE(seen, expected);
}

void TestEffectsPixels::otherAnglesAndSharedDestination()
{
    const QImage src = randomPicture(6, 4, 5);
    // The destination starts with a size and content of its own, so the check after the refused
    // angle can tell an untouched image from one that was cleared or resized.
    QImage out = randomPicture(2, 2, 6);
    const QImage before = out;
    QVERIFY(!rotatePicture(src, out, 45));
    MORVANE_COMPARE_PICTURES(out, before, Words);
    // The source itself as destination: the result goes to a buffer of its own.
    QImage same = src;
    // Turning within the same memory would overwrite pixels that are still to be read: by the
    // second half of a half turn, the sources have already been replaced. The expected picture is
    // built from src, which keeps the original pixels.
    QVERIFY(rotatePicture(same, same, 180));
    MORVANE_COMPARE_PICTURES(same, turnedByDefinition(src, 180), Words);
    // The same holds for the mirror, where the right half of each row would otherwise be filled
    // from a left half already written.
    QImage mirrored = src;
    QVERIFY(flipPicture(mirrored, mirrored, FlipAxis::LeftRight));
    MORVANE_COMPARE_PICTURES(mirrored, src.mirrored(true, false), Words);
}

void TestEffectsPixels::readLayouts_data()
{
    // The array holds the raw field values without scaling them to 0..255. A five-bit field at its
    // maximum reads 31, and the six-bit green of RGB16 reads 63. RGB555 reports 15 bits although
    // each pixel takes two bytes.
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("red");   // the array element of a pure red pixel
    QTest::addColumn<QString>("white"); // and of white
    QTest::newRow("RGB32") << int(QImage::Format_RGB32) << 32 << "255,0,0"
                           << "255,255,255";
    QTest::newRow("BGR888") << int(QImage::Format_BGR888) << 24 << "255,0,0"
                            << "255,255,255";
    QTest::newRow("RGB888") << int(QImage::Format_RGB888) << 24 << "255,0,0"
                            << "255,255,255";
    QTest::newRow("RGB16") << int(QImage::Format_RGB16) << 16 << "31,0,0"
                           << "31,63,31";
    QTest::newRow("RGB555") << int(QImage::Format_RGB555) << 15 << "31,0,0"
                            << "31,31,31";
    QTest::newRow("Indexed8") << int(QImage::Format_Indexed8) << 8 << "255,0,0"
                              << "255,255,255";
}

void TestEffectsPixels::readLayouts()
{
    QFETCH(int, format);
    QFETCH(int, bits);
    QFETCH(QString, red);
    QFETCH(QString, white);
    QImage img(3, 2, QImage::Format(format));
    if (img.format() == QImage::Format_Indexed8) {
        // The colour table has to be set before any pixel, because setPixel() on an indexed
        // picture refuses an index outside the table. Index 1 is white, 0 red and 2 the third
        // colour, so the indexed picture shows the same colours as the others.
        img.setColorTable({qRgb(255, 0, 0), qRgb(255, 255, 255), qRgb(10, 20, 30)});
        img.fill(1);
        img.setPixel(2, 1, 0);
        img.setPixel(0, 0, 2);
    } else {
        img.fill(Qt::white);
        // Red goes in the last column of the last row, so swapped axes or rows read from the
        // bottom up would miss it.
        img.setPixelColor(2, 1, QColor(255, 0, 0));
        img.setPixelColor(0, 0, QColor(10, 20, 30));
    }
    // copy() makes pixels of its own. A plain assignment would share them with img, and a change
    // made to the shared memory would then go unseen.
    const QImage untouched = img.copy();
    PixelArray pixels;
    int found = 0;
    QVERIFY(!GetBitmapPixels(img, pixels, found).raised());
    QCOMPARE(found, bits);
    QCOMPARE(pixels.width(), 3);
    QCOMPARE(pixels.height(), 2);
    QCOMPARE(tripleText(pixels(2, 1)), red);
    QCOMPARE(tripleText(pixels(1, 0)), white);
    MORVANE_COMPARE_PICTURES(img, untouched, Compare); // the probe paints into a copy
    // Written back at the same bits per pixel, the picture is what it was.
    QImage back(img.size(), img.format());
    // Writing to an indexed picture looks up colours in the table of the destination, so the table
    // must be there before the pixels are written. For the other formats the table is empty.
    back.setColorTable(img.colorTable());
    QVERIFY(!SetBitmapPixels(back, found, pixels).raised());
    MORVANE_COMPARE_PICTURES(back, img, Compare);
}

void TestEffectsPixels::sixteenBitLayoutsAndLimits()
{
    // Raw 16-bit values as the bitmap holds them, low byte first.
    const quint16 values[2] = {quint16(31 * 2048 + 63 * 32 + 31), quint16(5 * 2048 + 40 * 32 + 2)};
    QByteArray raw(4, 0);
    std::memcpy(raw.data(), values, 4);
    // BitmapRows is filled in by hand here and points straight into the byte array, so the array
    // must outlive it. Two pixels of two bytes make a row of 4 bytes.
    BitmapRows rows;
    rows.width = 2;
    rows.height = 1;
    rows.bytesPerRow = 4;
    rows.bitsPerPixel = 16;
    rows.bits = reinterpret_cast<const uchar*>(raw.constData());
    PixelArray pixels;
    int bits = 0;
    QVERIFY(!GetBitmapPixels(rows, pixels, bits).raised());
    QCOMPARE(bits, 16);
    QCOMPARE(tripleText(pixels(0, 0)), QString("31,63,31"));
    QCOMPARE(tripleText(pixels(1, 0)), QString("5,40,2"));
    // The same bytes in the 5-5-5 layout.
    rows.fiveFiveFive = true;
    QVERIFY(!GetBitmapPixels(rows, pixels, bits).raised());
    QCOMPARE(bits, 15);
    // The second value is 5 * 2048 + 40 * 32 + 2 = 11522. Split at 5-5-5 that is 11 * 1024 + 8 *
    // 32 + 2, hence red 11, green 8 and blue 2 from the same two bytes.
    QCOMPARE(tripleText(pixels(1, 0)), QString("11,8,2"));

    // Writing limits the fields in the array too.
    QByteArray out(4, char(0x55));
    // The copy keeps fiveFiveFive set, yet the write below at 16 bits is expected in the 5-6-5
    // layout: on writing, the number of bits passed in picks the layout.
    BitmapRows target = rows;
    target.writableBits = reinterpret_cast<uchar*>(out.data());
    // The read pointer came along in the copy and still points at the first array, so it is moved
    // to the new one as well.
    target.bits = target.writableBits;
    pixels(0, 0) = {200, 200, 200};
    pixels(1, 0) = {3, 40, 7}; // blue 3, green 40, red 7
    QVERIFY(!SetBitmapPixels(target, 16, pixels).raised());
    // Values above the field's maximum are cut to it, not scaled: 200 becomes 31 in red and blue
    // and 63 in green.
    QCOMPARE(tripleText(pixels(0, 0)), QString("31,63,31"));
    QCOMPARE(tripleText(pixels(1, 0)), QString("7,40,3"));
    quint16 written[2];
    std::memcpy(written, out.constData(), 4);
    QCOMPARE(written[0], quint16(0xFFFF));
    QCOMPARE(written[1], quint16(7 * 2048 + 40 * 32 + 3));
    // This write starts from the array the 16-bit write has already limited. Green 40, which
    // fitted in six bits, now drops to 31, the most that five bits hold.
    QVERIFY(!SetBitmapPixels(target, 15, pixels).raised());
    QCOMPARE(tripleText(pixels(1, 0)), QString("7,31,3"));
    std::memcpy(written, out.constData(), 4);
    // All three fields are full, and the top bit, which 5-5-5 doesn't use, is 0.
    QCOMPARE(written[0], quint16(0x7FFF));
    QCOMPARE(written[1], quint16(7 * 1024 + 31 * 32 + 3));
}

void TestEffectsPixels::eightBitWriteTakesNearestColour()
{
    QImage img(4, 1, QImage::Format_Indexed8);
    img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(200, 0, 0), qRgb(0, 0, 200)});
    img.fill(0);
    PixelArray pixels;
    QVERIFY(pixels.resize(4, 1));
    pixels(0, 0) = {0, 0, 250};     // near red
    pixels(1, 0) = {190, 10, 10};   // near blue
    // By squared distance white wins with 3 * 115² = 39675, against 42800 for the dark red and
    // 58800 for black. A plain sum of the differences would pick the red, 340 against 345, so this
    // pixel also tells the two measures apart.
    pixels(2, 0) = {140, 140, 140}; // nearer white than black
    pixels(3, 0) = {20, 20, 20};
    QVERIFY(!SetBitmapPixels(img, 8, pixels).raised());
    QCOMPARE(QList<int>({img.pixelIndex(0, 0), img.pixelIndex(1, 0), img.pixelIndex(2, 0),
                         img.pixelIndex(3, 0)}),
             QList<int>({2, 3, 1, 0}));
}

void TestEffectsPixels::thirtyTwoBitFourthByte()
{
    // One pixel is set, in the last place, and the other three are expected to be written as
    // zeros.
    PixelArray pixels;
    QVERIFY(pixels.resize(2, 2));
    pixels(1, 1) = {1, 2, 3};
    // A device bitmap's fourth byte is 0.
    QByteArray raw(16, char(0x77));
    BitmapRows rows;
    rows.width = rows.height = 2;
    rows.bytesPerRow = 8;
    rows.bitsPerPixel = 32;
    rows.writableBits = reinterpret_cast<uchar*>(raw.data());
    rows.bits = rows.writableBits;
    QVERIFY(!SetBitmapPixels(rows, 32, pixels).raised());
    // In memory the bytes run blue, green, red, then the fourth byte. The old 0x77 filling must be
    // gone from all 16 bytes, and the set pixel must come last, so rows are written from the top
    // down.
    QCOMPARE(raw.toHex(), QByteArray("00000000000000000000000001020300"));
    // Qt's RGB32 needs its fourth byte at 0xFF: flood fill and colour reads compare whole words.
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(0);
    QVERIFY(!SetBitmapPixels(img, 32, pixels).raised());
    // The same triple seen as a word on a little-endian machine: blue 1 is the lowest byte, red 3
    // the third, and 0xFF is on top.
    QCOMPARE(at(img, 1, 1), 0xFF030201u);
    QCOMPARE(at(img, 0, 0), 0xFF000000u);
}

void TestEffectsPixels::invalidBitsPerPixel_data()
{
    QTest::addColumn<int>("bits");
    QTest::newRow("4") << 4;
    QTest::newRow("1") << 1;
    QTest::newRow("0") << 0;
}

void TestEffectsPixels::invalidBitsPerPixel()
{
    QFETCH(int, bits);
    QByteArray raw(64, 0);
    BitmapRows rows;
    rows.width = rows.height = 4;
    rows.bytesPerRow = 4;
    rows.bitsPerPixel = bits;
    rows.writableBits = reinterpret_cast<uchar*>(raw.data());
    rows.bits = rows.writableBits;
    PixelArray pixels;
    // The start value of -1 shows that the call reports the bits per pixel even when it refuses
    // them.
    int found = -1;
    const RaisedError get = GetBitmapPixels(rows, pixels, found);
    // The number is 0x80040000 plus 1001. As a signed 32-bit value it is negative, hence the cast
    // on the constant.
    QCOMPARE(get.number, qint32(0x800403E9u));
    QCOMPARE(get.source, QString("DDBHelper.GetBitmapPixels"));
    QCOMPARE(get.description, "Invalid number of bits per pixel: " + QString::number(bits));
    QCOMPARE(found, bits);
    QVERIFY(pixels.resize(4, 4));
    const RaisedError set = SetBitmapPixels(rows, bits, pixels);
    QCOMPARE(set.number, qint32(0x800403E9u));
    QCOMPARE(set.description, get.description);
    QVERIFY(raw.count('\0') == 64); // nothing written
    // A one-bit picture is no device layout either.
    QImage mono(8, 2, QImage::Format_Mono);
    QCOMPARE(GetBitmapPixels(mono, pixels, found).description,
             QString("Invalid number of bits per pixel: 1"));
    QImage grayOut;
    // The grayscale pass hands on the same error number and leaves its output image null, so a
    // caller must check the error before using the picture.
    QCOMPARE(grayscalePicture(mono, grayOut, found).number, qint32(0x800403E9u));
    QVERIFY(grayOut.isNull());
}

void TestEffectsPixels::paletteError()
{
    QImage img(2, 2, QImage::Format_Indexed8); // no colour table
    PixelArray pixels;
    int bits = 0;
    const RaisedError e = GetBitmapPixels(img, pixels, bits);
    QCOMPARE(e.number, qint32(0x800403EAu));
    // The source names the palette routine although GetBitmapPixels() was called: its error is
    // passed on unchanged.
    QCOMPARE(e.source, QString("DDBHelper.MatchColorPalette"));
    QCOMPARE(e.description, QString("Error matching bitmap palette"));
    QCOMPARE(e.message(), QString("Error # -2147220502 Error matching bitmap palette"));
    // A single entry is enough for the check to pass, and a format without a palette, such as
    // RGB32 below, passes with no table at all.
    img.setColorTable({qRgb(1, 2, 3)});
    QVERIFY(!MatchColorPalette(img).raised());
    QVERIFY(!MatchColorPalette(QImage(2, 2, QImage::Format_RGB32)).raised());
}

void TestEffectsPixels::packedRowLength_data()
{
    // Rows are padded to an even number of bytes: three 8-bit pixels take 4, three 24-bit pixels
    // take 9 and become 10. This is not the four-byte row alignment of QImage, as the row of 6
    // bytes shows. Unsupported bit counts give 0.
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bytes");
    QTest::newRow("8, odd") << 8 << 3 << 4;
    QTest::newRow("8, even") << 8 << 4 << 4;
    QTest::newRow("15") << 15 << 3 << 6;
    QTest::newRow("16") << 16 << 1 << 2;
    QTest::newRow("24, odd") << 24 << 3 << 10;
    QTest::newRow("24, even") << 24 << 2 << 6;
    QTest::newRow("32") << 32 << 3 << 12;
    QTest::newRow("4") << 4 << 3 << 0;
}

void TestEffectsPixels::packedRowLength()
{
    QFETCH(int, bits);
    QFETCH(int, width);
    QFETCH(int, bytes);
    QCOMPARE(packedBytesPerRow(bits, width), qsizetype(bytes));
}

void TestEffectsPixels::grayAverages_data()
{
    // The average is rounded to the nearest whole number: 61 / 3 gives 20, 2 / 3 gives 1, 4 / 3
    // gives 1 and 764 / 3 gives 255. A third can't fall exactly halfway, so no rule for ties is
    // needed.
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<int>("gray");
    QTest::newRow("10 20 31") << 10 << 20 << 31 << 20;
    QTest::newRow("red") << 255 << 0 << 0 << 85;
    QTest::newRow("1 1 0") << 1 << 1 << 0 << 1;
    QTest::newRow("2 2 0") << 2 << 2 << 0 << 1;
    QTest::newRow("white") << 255 << 255 << 255 << 255;
    QTest::newRow("254 255 255") << 254 << 255 << 255 << 255;
    QTest::newRow("black") << 0 << 0 << 0 << 0;
}

void TestEffectsPixels::grayAverages()
{
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(int, gray);
    PixelArray pixels;
    QVERIFY(pixels.resize(1, 1));
    // The braces take blue first, so the three columns are handed over in reverse.
    pixels(0, 0) = {quint8(blue), quint8(green), quint8(red)};
    GrayPixels(pixels);
    QCOMPARE(tripleText(pixels(0, 0)), QString("%1,%1,%1").arg(gray));
    // The canvas's pass, with the pixel at every place of a vector lane and in the tail.
    QImage img(11, 1, QImage::Format_RGB32);
    img.fill(toQRgb(rgb24(red, green, blue)));
    QImage out;
    int bits = 0;
    QVERIFY(!grayscalePicture(img, out, bits).raised());
    QCOMPARE(bits, 32);
    // Whole words are compared, so the fourth byte must come out as toQRgb() sets it, not just the
    // three grays.
    for (int x = 0; x < 11; ++x)
        QCOMPARE(at(out, x, 0), toQRgb(rgb24(gray, gray, gray)));
}

void TestEffectsPixels::grayPictureAtEachLayout_data()
{
    QTest::addColumn<int>("format");
    // The average is taken over raw field values. White in RGB16 is (31 + 63 + 31) / 3, rounded to
    // 42, which goes to all three fields and is then cut to 31 in red and blue. In the other
    // layouts the three ranges are equal and white stays white.
    QTest::addColumn<QString>("white"); // what white reads back as after graying
    QTest::newRow("RGB16: green has twice the range") << int(QImage::Format_RGB16) << "31,42,31";
    QTest::newRow("RGB555") << int(QImage::Format_RGB555) << "31,31,31";
    QTest::newRow("BGR888") << int(QImage::Format_BGR888) << "255,255,255";
    QTest::newRow("RGB888") << int(QImage::Format_RGB888) << "255,255,255";
}

void TestEffectsPixels::grayPictureAtEachLayout()
{
    QFETCH(int, format);
    QFETCH(QString, white);
    QImage img(5, 3, QImage::Format(format));
    img.fill(Qt::white);
    img.setPixelColor(1, 1, QColor(255, 0, 0));
    QImage out;
    int bits = 0;
    QVERIFY(!grayscalePicture(img, out, bits).raised());
    QCOMPARE(out.format(), img.format());
    PixelArray pixels;
    int readBits = 0;
    QVERIFY(!GetBitmapPixels(out, pixels, readBits).raised());
    QCOMPARE(readBits, bits);
    QCOMPARE(tripleText(pixels(0, 0)), white);
    // In the 16-bit layouts red is 31, 0, 0 and averages to 10; in the 24-bit ones it is 255, 0, 0
    // and gives 85. The checks below hold for both.
    const PixelTriple red = pixels(1, 1); // a third of the red field's range
    QCOMPARE(red.red, red.blue);
    QVERIFY(red.red > 0);
}

void TestEffectsPixels::grayFusedPassEqualsPixelArrayRoute()
{
    // The single pass must give exactly what reading into an array, averaging and writing back
    // gives, so a change to the rounding in one has to be made in the other. A width of 67 is no
    // multiple of four, which leaves some pixels at the end of each row.
    const QImage src = randomPicture(67, 9, 21);
    PixelArray pixels;
    int bits = 0;
    QVERIFY(!GetBitmapPixels(src, pixels, bits).raised());
    GrayPixels(pixels);
    QImage byArray(src.size(), QImage::Format_RGB32);
    QVERIFY(!SetBitmapPixels(byArray, bits, pixels).raised());
    QImage fused;
    QVERIFY(!grayscalePicture(src, fused, bits).raised());
    MORVANE_COMPARE_PICTURES(fused, byArray, Words);
}

void TestEffectsPixels::joinAndSplit_data()
{
    // Colours here keep red in the lowest byte and blue in the third, the opposite of a QRgb:
    // 0x123456 has red 0x56 and blue 0x12.
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::newRow("black") << 0 << 0 << 0 << 0;
    QTest::newRow("white") << 0xFFFFFF << 255 << 255 << 255;
    QTest::newRow("mixed") << 0x123456 << 0x56 << 0x34 << 0x12;
    QTest::newRow("red") << 255 << 255 << 0 << 0;
    QTest::newRow("blue") << 65536 * 200 << 0 << 0 << 200;
}

void TestEffectsPixels::joinAndSplit()
{
    QFETCH(int, colour);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    const ColorParts parts = SplitColor(colour);
    // ColorParts is also filled blue, green, red. The extra parentheses keep the macro from
    // splitting its arguments at the commas inside the braces.
    QCOMPARE(parts, (ColorParts{qint16(blue), qint16(green), qint16(red)}));
    QCOMPARE(JoinColor(parts), colour);
}

void TestEffectsPixels::limits_data()
{
    // Each routine guards one end and lets the other through: 300 passes LimitLow() unchanged and
    // -20 passes LimitHigh(). A value is brought into 0..255 by applying both.
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::newRow("300") << 300 << 255 << 300;
    QTest::newRow("256") << 256 << 255 << 256;
    QTest::newRow("255") << 255 << 255 << 255;
    QTest::newRow("0") << 0 << 0 << 0;
    QTest::newRow("-1") << -1 << -1 << 0;
    QTest::newRow("-20") << -20 << -20 << 0;
}

void TestEffectsPixels::limits()
{
    QFETCH(int, x);
    QFETCH(int, high);
    QFETCH(int, low);
    QCOMPARE(int(LimitHigh(qint16(x))), high);
    QCOMPARE(int(LimitLow(qint16(x))), low);
}

void TestEffectsPixels::contrastChannels_data()
{
    // At v = 100 the step is 20: values from 128 up rise by it and the rest fall, so 128 gives 148
    // and 127 gives 107. At -100 the directions swap, and nothing stops at the middle: 130 goes to
    // 110 and 120 to 140. Results are cut to 0..255.
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("result");
    QTest::newRow("more: 128") << 100 << 128 << 148;
    QTest::newRow("more: 127") << 100 << 127 << 107;
    QTest::newRow("more: 250") << 100 << 250 << 255;
    QTest::newRow("more: 10") << 100 << 10 << 0;
    QTest::newRow("less: 130 crosses the middle") << -100 << 130 << 110;
    QTest::newRow("less: 120") << -100 << 120 << 140;
    QTest::newRow("less: 128") << -100 << 128 << 108;
    QTest::newRow("less: 127") << -100 << 127 << 147;
    QTest::newRow("less: 0") << -100 << 0 << 20;
    QTest::newRow("less: 255") << -100 << 255 << 235;
    QTest::newRow("v 2: unchanged") << 2 << 200 << 200;
    QTest::newRow("v -2: unchanged") << -2 << 3 << 3;
}

void TestEffectsPixels::contrastChannels()
{
    QFETCH(int, v);
    QFETCH(int, x);
    QFETCH(int, result);
    const qint16 s = contrastAmount(v);
    // Red, green and blue alike.
    const ColorParts moved = ContrastColor({qint16(x), qint16(x), qint16(x)}, s);
    QCOMPARE(moved, (ColorParts{qint16(result), qint16(result), qint16(result)}));
    QImage img(5, 1, QImage::Format_RGB32);
    // Green is the counterpart of the other two, so in each pixel it lies on the other side of the
    // middle and has to move the opposite way. A pass that judged the pixel as a whole would get
    // it wrong.
    img.fill(toQRgb(rgb24(x, 255 - x, x)));
    QImage out;
    QVERIFY(!ContrastPicture(img, s, out).raised());
    // The expected green comes from ContrastColor() itself, which the table has just checked for
    // x. One channel is enough, as each is treated alone.
    const int other = ContrastColor({qint16(255 - x), 0, 0}, s).blue;
    for (int i = 0; i < 5; ++i)
        QCOMPARE(at(out, i, 0), toQRgb(rgb24(result, other, result)));
}

void TestEffectsPixels::contrastAmounts_data()
{
    // The amount is v / 5 with the sign turned round, rounded to nearest: 7 gives -1, 8 gives -2,
    // and 2 gives 0, so small settings change nothing. Negative amounts mean more contrast.
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("s");
    QTest::newRow("100") << 100 << -20;
    QTest::newRow("-100") << -100 << 20;
    QTest::newRow("7") << 7 << -1;
    QTest::newRow("8") << 8 << -2;
    QTest::newRow("-3") << -3 << 1;
    QTest::newRow("2") << 2 << 0;
    QTest::newRow("-2") << -2 << 0;
    QTest::newRow("0") << 0 << 0;
}

void TestEffectsPixels::contrastAmounts()
{
    QFETCH(int, v);
    QFETCH(int, s);
    QCOMPARE(int(contrastAmount(v)), s);
}

void TestEffectsPixels::brightnessChannels_data()
{
    // The setting is added directly to each channel and the sum is cut to 0..255, so 155 + 100
    // just reaches 255 and 200 + 100 stops there. The last row makes sure that 0 - 1 stays 0 and
    // doesn't wrap round to 255.
    QTest::addColumn<int>("v");
    QTest::addColumn<QList<int>>("channels"); // red, green, blue in
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("0") << 0 << QList<int>{100, 155, 200} << QList<int>{100, 155, 200};
    QTest::newRow("100") << 100 << QList<int>{100, 155, 200} << QList<int>{200, 255, 255};
    QTest::newRow("-100") << -100 << QList<int>{50, 155, 100} << QList<int>{0, 55, 0};
    QTest::newRow("-1 on black") << -1 << QList<int>{0, 1, 255} << QList<int>{0, 0, 254};
}

void TestEffectsPixels::brightnessChannels()
{
    QFETCH(int, v);
    QFETCH(QList<int>, channels);
    QFETCH(QList<int>, expected);
    QImage img(9, 2, QImage::Format_RGB32); // two vector lanes and a tail pixel per row
    img.fill(toQRgb(rgb24(channels[0], channels[1], channels[2])));
    QVERIFY(!BrightenPicture(qint16(v), img).raised());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x)
            QCOMPARE(at(img, x, y), toQRgb(rgb24(expected[0], expected[1], expected[2])));
}

void TestEffectsPixels::passesMatchColourRoutines_data()
{
    QTest::addColumn<bool>("contrast");
    QTest::addColumn<int>("amount");
    // 300 and -300 lie beyond the width of a channel and push all values to one end, which tests
    // the limiting inside the fast pass.
    for (int v : {-100, -37, -1, 0, 1, 64, 100, 300, -300})
        QTest::addRow("brightness %d", v) << false << v;
    // These are steps as contrastAmount() returns them, not settings. 200 and -200 go far past the
    // 20 that a setting of 100 produces.
    for (int s : {-20, -7, -1, 0, 1, 13, 20, 200, -200})
        QTest::addRow("contrast %d", s) << true << s;
}

void TestEffectsPixels::passesMatchColourRoutines()
{
    QFETCH(bool, contrast);
    QFETCH(int, amount);
    // Every channel value in every channel: 256 pixels whose red, green and blue all differ.
    QImage img(256, 1, QImage::Format_RGB32);
    // Since 7 and 256 have no common factor, x * 7 modulo 256 takes each value from 0 to 255
    // exactly once, just as x and 255 - x do.
    for (int x = 0; x < 256; ++x)
        img.setPixel(x, 0, toQRgb(rgb24(x, 255 - x, (x * 7) % 256)));
    QImage out;
    if (contrast) {
        QVERIFY(!ContrastPicture(img, qint16(amount), out).raised());
    } else {
        // Brightening works in place, so it gets a second image; img must keep its pixels, because
        // the expected values are worked out from them below.
        out = img;
        QVERIFY(!BrightenPicture(qint16(amount), out).raised());
    }
    for (int x = 0; x < 256; ++x) {
        const ColorParts parts = SplitColor(fromQRgb(at(img, x, 0)));
        ColorParts want;
        if (contrast) {
            want = ContrastColor(parts, qint16(amount));
        } else {
            // The brightness of one channel is put together here from the two limit routines. The
            // sum lies between -300 and 555, well within 16 bits, so the cast loses nothing.
            const auto shift = [amount](qint16 c) {
                return LimitLow(LimitHigh(qint16(c + amount)));
            };
            want = {shift(parts.blue), shift(parts.green), shift(parts.red)};
        }
        QCOMPARE(at(out, x, 0), toQRgb(JoinColor(want)));
    }
}

void TestEffectsPixels::brightenLeavesSharedPictureAlone()
{
    const QImage original = randomPicture(10, 3, 2);
    // A deep copy, taken first, is the one record that a write into the pixels shared by original
    // and picture can't reach.
    const QImage kept = original.copy();
    QImage picture = original; // shared
    QVERIFY(!BrightenPicture(40, picture).raised());
    MORVANE_COMPARE_PICTURES(original, kept, Words);
    // Without this check, a pass that did nothing at all would satisfy the one above.
    MORVANE_PICTURES_DIFFER(picture, kept, Words);
}

// The tests use images and no windows or event loop, so a main without an application object is
// enough. The .moc file is included after it because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_APPLESS_MAIN(TestEffectsPixels)
#include "test_effects_pixels.moc"
