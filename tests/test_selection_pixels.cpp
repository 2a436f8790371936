// The selection's pixel side without windows: the frame of a drag, the clip area, a picture
// floating over the canvas, the buffer painting inside a frame goes through, and pictures taken
// from the clipboard's content.

#include "document/DrawingSurface.h"
#include "document/SelectionPixels.h"
#include "support/PictureWords.h"
#include "tools/ClipboardPicture.h"
#include "tools/SimplePaints.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QtEndian>

using namespace morvane;
using morvane::test::randomPicture;

namespace
{

// The picture with another one painted over it at a place, as a reference.
QImage paintedOver(QImage base, const QImage& top, QPoint at)
{
    // The painter draws into the by-value copy, so the caller's picture keeps its pixels and can
    // serve as the base of the next step.
    QPainter p(&base);
    // Source mode replaces the pixels underneath instead of blending, so the alpha of the top
    // picture has no say in the result.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(at, top);
    return base;
}

// Writes the picture into memory. The format has to be named because a buffer has no file
// extension to infer it from, and a format Qt has no writer for leaves the array empty.
QByteArray encoded(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

// The checksum PNG puts at the end of each chunk, worked out bit by bit from the low end. It
// starts from all ones and is inverted at the end; with either step left out, a decoder would
// reject the chunk.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise widen to
        // 0xFFFFFF89 and disturb the upper 24 bits.
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// 35 bytes that start as an uncompressed Targa picture of the given size (Targa has no
// signature) and hold far fewer pixels than they declare.
QByteArray targaHeader(quint16 w, quint16 h)
{
    QByteArray out(35, '\0');
    out[2] = 2; // true colour, uncompressed
    // Targa stores width at offset 12 and height at offset 14, low byte first. Its header takes 18
    // bytes, so 17 of the 35 are left, not even six pixels of 3 bytes.
    qToLittleEndian(w, out.data() + 12);
    qToLittleEndian(h, out.data() + 14);
    out[16] = 24; // bits per pixel
    return out;
}

// A PNG that declares a size and holds no pixels: the size check must speak before any decode.
QByteArray pngDeclaring(quint32 w, quint32 h)
{
    QByteArray ihdr("IHDR");
    // Thirteen bytes: width, height, depth, colour type, then three that stay zero for the
    // standard compression, the standard filter and no interlacing.
    char fields[13] = {};
    qToBigEndian(w, fields);
    qToBigEndian(h, fields + 4);
    fields[8] = 8; // 8 bits
    fields[9] = 2; // RGB
    ihdr.append(fields, 13);
    // The explicit length takes exactly the eight signature bytes.
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    // Appends one chunk: length, type with data, checksum. The length counts the data alone, hence
    // the minus 4 for the type, while the checksum covers both. For the header chunk 17 bytes come
    // in and 13 is written; the empty chunks write 0.
    auto chunk = [&](const QByteArray& typeAndData) {
        char field[4];
        qToBigEndian(quint32(typeAndData.size() - 4), field);
        out.append(field, 4);
        out.append(typeAndData);
        qToBigEndian(crc32(typeAndData), field);
        out.append(field, 4);
    };
    chunk(ihdr);
    chunk("IDAT");
    chunk("IEND");
    return out;
}

} // namespace

// Qt Test runs the private slots in order and calls each test once per row of the slot with the
// same name plus _data; a test without such a slot runs once. A row's values reach the test by
// column name, so the names in addColumn and QFETCH must match.
class TestSelectionPixels : public QObject
{
    Q_OBJECT
private slots:
    void dragFrames_data();
    void dragFrames();
    void clipArea_data();
    void clipArea();
    void floatingMoves_data();
    void floatingMoves();
    void bufferKeepsOutside_data();
    void bufferKeepsOutside();
    void deleteBlock();
    void clipboardContents_data();
    void clipboardContents();
    void ourCopyForOtherPrograms_data();
    void ourCopyForOtherPrograms();
};

void TestSelectionPixels::dragFrames_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QList<QPoint>>("moves");
    // A frame's size is the distance between its corners, without counting the last pixel: from 5
    // to the stop at 99 gives 94, and from 5 to 79 gives 74.
    QTest::addColumn<QRect>("frame");
    // A 100 x 80 canvas; the corners stop at (0, 0) and (99, 79).
    QTest::newRow("past bottom-right")
        << QPoint(5, 5) << QList<QPoint>{{50, 40}, {150, 120}} << QRect(5, 5, 94, 74);
    QTest::newRow("bottom-right to top-left")
        << QPoint(60, 50) << QList<QPoint>{{30, 30}, {10, 20}} << QRect(10, 20, 50, 30);
    QTest::newRow("past top-left")
        << QPoint(30, 30) << QList<QPoint>{{-20, -10}} << QRect(0, 0, 30, 30);
    // The press is pulled in as well: (140, -5) becomes (99, 0), so a corner at (90, 40) gives a
    // frame 9 wide and 40 high.
    QTest::newRow("press off the canvas")
        << QPoint(140, -5) << QList<QPoint>{{90, 40}} << QRect(90, 0, 9, 40);
    QTest::newRow("straight down")
        << QPoint(30, 10) << QList<QPoint>{{30, 60}} << QRect(30, 10, 0, 50);
    // The first move makes a frame 20 by 20, the second returns to the column of the press. The
    // width must fall back to 0 and not keep the 20 of the frame before.
    QTest::newRow("straight down after a corner")
        << QPoint(30, 10) << QList<QPoint>{{50, 30}, {30, 60}} << QRect(30, 10, 0, 50);
    QTest::newRow("flat") << QPoint(30, 10) << QList<QPoint>{{70, 10}} << QRect(30, 10, 40, 0);
}

void TestSelectionPixels::dragFrames()
{
    QFETCH(QPoint, press);
    QFETCH(QList<QPoint>, moves);
    QFETCH(QRect, frame);
    const QSize canvas(100, 80);
    QPointF anchor = press, corner = press;
    QRect shown(press, QSize(0, 0));
    // The anchor stays where it was pressed until the first move and is clamped here. Each result
    // goes into the next call as the frame shown so far, so rows with several moves test the
    // sequence and not just its last point.
    for (QPoint m : moves) {
        corner = QPointF(clampToSide(m.x(), canvas.width()), clampToSide(m.y(), canvas.height()));
        anchor = QPointF(clampToSide(anchor.x(), canvas.width()),
                         clampToSide(anchor.y(), canvas.height()));
        shown = dragFrame(anchor, corner, shown);
    }
    QCOMPARE(shown.topLeft(), frame.topLeft());
    QCOMPARE(shown.size(), frame.size());
}

void TestSelectionPixels::clipArea_data()
{
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<QRect>("expected"); // null: no pixels
    QTest::newRow("inside") << QRect(10, 5, 20, 15) << QRect(10, 5, 20, 15);
    QTest::newRow("whole") << QRect(0, 0, 60, 40) << QRect(0, 0, 60, 40);
    // Columns 50 to 59 and rows 30 to 39 are all the 60 x 40 picture has there, so 30 x 30 shrinks
    // to 10 x 10.
    QTest::newRow("past the edge") << QRect(50, 30, 30, 30) << QRect(50, 30, 10, 10);
    // A clip with just one side at 0 is not null by QRect's own test, which needs both at 0, so
    // the expected column says "no pixels" with a default QRect.
    QTest::newRow("width 0") << QRect(10, 5, 0, 15) << QRect();
    QTest::newRow("height 0") << QRect(10, 5, 15, 0) << QRect();
    QTest::newRow("off the picture") << QRect(70, 50, 5, 5) << QRect();
}

void TestSelectionPixels::clipArea()
{
    QFETCH(QRect, clip);
    QFETCH(QRect, expected);
    const QImage picture = randomPicture(60, 40, 7);
    ClipArea area;
    area.set(picture, clip);
    const QImage out = area.clipped();
    QCOMPARE(area.holdsPixels(), !expected.isNull());
    // Without pixels the clipped picture must be null too, and there is nothing left to compare.
    if (expected.isNull()) {
        QVERIFY(out.isNull());
        return;
    }
    MORVANE_COMPARE_PICTURES(out, picture.copy(expected), Words);
}

void TestSelectionPixels::floatingMoves_data()
{
    QTest::addColumn<QList<QPoint>>("steps");
    // Neighbouring places overlap here, so each step must restore the strip the float has just
    // left without harming the part it still covers.
    QTest::newRow("small steps") << QList<QPoint>{{10, 10}, {12, 11}, {15, 13}, {14, 16}};
    // These places share no pixel, so the whole old area has to come back.
    QTest::newRow("far jumps") << QList<QPoint>{{0, 0}, {60, 40}, {5, 50}};
    // At (-10, -5) a 20 x 15 part of the float is visible, (70, 60) fits exactly into the corner,
    // and (85, 70) leaves 15 x 10.
    QTest::newRow("partly off the canvas") << QList<QPoint>{{-10, -5}, {70, 60}, {85, 70}};
    QTest::newRow("back to the start") << QList<QPoint>{{20, 20}, {30, 25}, {20, 20}};
}

// After every step the canvas shows exactly the committed picture with the float over it.
void TestSelectionPixels::floatingMoves()
{
    QFETCH(QList<QPoint>, steps);
    const QImage base = randomPicture(100, 80, 1);
    const QImage top = randomPicture(30, 20, 2);
    DrawingSurface canvas(100, 80);
    canvas.setPicture(base);
    FloatingPicture floating;
    floating.start(top);
    for (QPoint at : steps) {
        floating.drawAt(canvas, at);
        // The reference is built afresh from the untouched base at every step, so a trace left by
        // an earlier place shows up as a difference.
        MORVANE_COMPARE_PICTURES(canvas.image(), paintedOver(base, top, at), Words);
        MORVANE_COMPARE_PICTURES(canvas.picture(), base,
                                 Words); // nothing committed while it floats
    }
}

void TestSelectionPixels::bufferKeepsOutside_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QString>("paint");
    QTest::newRow("brush across") << QRect(20, 15, 40, 30) << "brush";
    QTest::newRow("spray at the edge") << QRect(20, 15, 40, 30) << "spray";
    QTest::newRow("fill") << QRect(20, 15, 40, 30) << "fill";
    QTest::newRow("whole picture") << QRect(0, 0, 100, 80) << "brush";
    // The smallest frame: the stroke runs through the buffer's single pixel from x -50 to 49.
    QTest::newRow("one pixel") << QRect(50, 40, 1, 1) << "brush";
}

// Whatever is drawn into the buffer, past its edges too, every pixel outside the frame stays.
void TestSelectionPixels::bufferKeepsOutside()
{
    QFETCH(QRect, frame);
    QFETCH(QString, paint);
    QImage base(100, 80, QImage::Format_RGB32);
    // Plain white makes red or blue paint count as a change at every pixel it reaches, and lets
    // the fill spread over the entire buffer.
    base.fill(qRgb(255, 255, 255));
    DrawingSurface canvas(100, 80), buffer;
    canvas.setPicture(base);
    canvas.commit();
    loadSelectionBuffer(buffer, clipPicture(canvas.image(), frame), frame.size());
    QCOMPARE(buffer.size(), frame.size());
    const QPoint o = frame.topLeft();
    if (paint == "brush") {
        // The tools work in buffer coordinates, so the frame's origin is taken off each canvas
        // point. With the frame at (20, 15) the stroke runs from (-20, 25) to (79, 25) in a buffer
        // 40 wide, beyond both sides.
        strokeStart(buffer, 0 - o.x(), 40 - o.y(), 9, rgb24(255, 0, 0));
        strokeSegment(buffer, 0 - o.x(), 40 - o.y(), 99 - o.x(), 40 - o.y(), rgb24(255, 0, 0));
    } else if (paint == "spray") {
        SprayDab dab;
        dab.radius = 12;
        dab.steps = 3;
        // The centre lands on the buffer's (0, 0), so a dab around it reaches past the top and
        // left edges.
        SprayPaint(buffer, 20 - o.x(), 15 - o.y(), dab);
    } else {
        buffer.setFillStyle(FillStyle::Solid);
        buffer.setFillColor(rgb24(0, 0, 255));
        buffer.floodFillSurface(1, 1, buffer.Point(1, 1), rgb24(0, 0, 255));
    }
    storeSelectionBuffer(buffer, canvas, o);
    // The test makes no commit of its own after storing, so the stored pixels must already be in
    // the committed picture.
    const QImage out = canvas.picture();
    int changedInside = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool changed = out.pixel(x, y) != base.pixel(x, y);
            if (!frame.contains(x, y))
                QVERIFY2(!changed, qPrintable(QString("%1,%2").arg(x).arg(y)));
            changedInside += changed;
        }
    // Guards against an empty pass: if no paint arrived at all, the check on the outside pixels
    // would hold as well.
    QVERIFY(changedInside > 0);
    // The fill starts on uniform white, so it must reach the whole frame, 40 x 30 = 1200 pixels.
    if (paint == "fill") QCOMPARE(changedInside, frame.width() * frame.height());
}

void TestSelectionPixels::deleteBlock()
{
    const QImage base = randomPicture(40, 30, 3);
    DrawingSurface canvas(40, 30);
    canvas.setPicture(base);
    // The block reaches past the 40 x 30 canvas on both sides; only its first 10 x 10 pixels lie
    // on it, and the canvas must not grow.
    fillCommitted(canvas, QRect(30, 20, 20, 20), rgb24(255, 255, 255));
    const QImage out = canvas.picture();
    QCOMPARE(out.size(), QSize(40, 30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            QCOMPARE(out.pixel(x, y) & 0xFFFFFF,
                     x >= 30 && y >= 20 ? 0xFFFFFFu : base.pixel(x, y) & 0xFFFFFF);
}

void TestSelectionPixels::clipboardContents_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("present");
    // 0 means the read succeeded. In these rows 7 goes with a declared size that is too large and
    // 481 with bytes that cannot be read as the type they claim. Rows with present set to false
    // never get as far as this column.
    QTest::addColumn<int>("error");
    QTest::addColumn<QSize>("size");
    const QImage img = randomPicture(12, 9, 4);
    QTest::newRow("png") << "image/png" << encoded(img, "PNG") << true << 0 << QSize(12, 9);
    QTest::newRow("bmp") << "image/bmp" << encoded(img, "BMP") << true << 0 << QSize(12, 9);
    QTest::newRow("jpeg") << "image/jpeg" << encoded(img, "JPEG") << true << 0 << QSize(12, 9);
    QTest::newRow("one pixel") << "image/png" << encoded(img.copy(0, 0, 1, 1), "PNG") << true << 0
                               << QSize(1, 1);
    // The header passes as a PNG, so the answer must be the size error and not the one for damaged
    // data, although there are no pixels to decode.
    QTest::newRow("too large") << "image/png" << pngDeclaring(9000, 9000) << true << 7 << QSize();
    QTest::newRow("damaged") << "image/png" << QByteArray("\x89PNG\r\n\x1a\nrubbish") << true << 481
                             << QSize();
    QTest::newRow("tiff") << "image/tiff" << encoded(img, "TIFF") << true << 0 << QSize(12, 9);
    // Hostile or mislabelled offers: decoded only as the type they claim, refused when the bytes
    // are not of that type, so no decoder guesses from garbage.
    QTest::newRow("targa bytes as png")
        << "image/png" << targaHeader(7453, 221) << true << 481 << QSize();
    QTest::newRow("jpeg bytes as png")
        << "image/png" << encoded(img, "JPEG") << true << 481 << QSize();
    QTest::newRow("png bytes as bmp")
        << "image/bmp" << encoded(img, "PNG") << true << 481 << QSize();
    QTest::newRow("png bytes as tiff")
        << "image/tiff" << encoded(img, "PNG") << true << 481 << QSize();
    QTest::newRow("bmp bytes as jpeg")
        << "image/jpeg" << encoded(img, "BMP") << true << 481 << QSize();
    QTest::newRow("gif signature only")
        << "image/gif" << QByteArray("GIF89a\x0c") << true << 481 << QSize();
    // The header alone could pass for a picture, but this type is not among those accepted, so the
    // offer counts as holding none.
    QTest::newRow("targa as its own type")
        << "image/x-tga" << targaHeader(12, 9) << false << 0 << QSize();
    QTest::newRow("text") << "text/plain" << QByteArray("hello") << false << 0 << QSize();
    QTest::newRow("files") << "text/uri-list" << QByteArray("file:///tmp/a.png\r\n") << false << 0
                           << QSize();
}

void TestSelectionPixels::clipboardContents()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, present);
    QFETCH(int, error);
    QFETCH(QSize, size);
    QMimeData data;
    data.setData(type, bytes);
    // Both calls must agree on presence, which depends on the offered type and not on whether the
    // bytes decode: damaged and oversized offers still count as present.
    QCOMPARE(holdsPicture(&data), present);
    const OfferedPicture offered = readPicture(&data);
    QCOMPARE(offered.present, present);
    if (!present) return;
    QCOMPARE(offered.read.error.number, error);
    if (error) {
        QVERIFY(offered.read.image.isNull());
        return;
    }
    // Only size and format are compared, since JPEG does not keep exact pixels. The format must be
    // the same whichever encoding the picture came in.
    QCOMPARE(offered.read.image.size(), size);
    QCOMPARE(offered.read.image.format(), QImage::Format_RGB32);
}

void TestSelectionPixels::ourCopyForOtherPrograms_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("png") << "image/png";
    QTest::newRow("bmp") << "image/bmp";
}

// Another program asking for our copy as PNG or BMP gets those very pixels, and this process
// gets the picture itself back.
void TestSelectionPixels::ourCopyForOtherPrograms()
{
    QFETCH(QString, type);
    const QImage picture = randomPicture(33, 21, 8);
    putClipboardPicture(picture);
    // The clipboard owns this object, so the pointer is good only until the clipboard's content
    // changes; every use of it comes before the clearing below.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasImage());
    QVERIFY(data->formats().contains(type));
    QVERIFY(clipboardHoldsPicture());
    // Decodes the raw bytes as another program would, then brings them to RGB32, because the
    // decoder may choose a different pixel format.
    const QImage decoded = QImage::fromData(data->data(type)).convertToFormat(QImage::Format_RGB32);
    MORVANE_COMPARE_PICTURES(decoded, picture, Words);
    MORVANE_COMPARE_PICTURES(
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), picture,
        Words);
    const OfferedPicture back = readClipboardPicture();
    QVERIFY(back.present && back.read.ok());
    MORVANE_COMPARE_PICTURES(back.read.image, picture, Words);
    // Clearing also keeps the rows apart: a picture left over from one could otherwise satisfy the
    // next.
    clearClipboard();
    QVERIFY(!clipboardHoldsPicture());
}

// Supplies a main with an application object, which the clipboard calls need. The moc file is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestSelectionPixels)
#include "test_selection_pixels.moc"
