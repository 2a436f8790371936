// Pictures another program offers in formats Qt's plugins decode: each header's declared size is
// read before any decoder sees the bytes, so a few hundred bytes that declare a huge picture, or
// a TIFF whose strips libtiff would allocate whole, are refused with "7 - Out of memory" and a
// reason; ordinary small pictures of the same formats still open.

#include "formats/ImageReading.h"
#include "formats/PictureChecks.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtTest>
#include <utility>
#include <vector>

using namespace morvane;

namespace
{

QByteArray le16(quint32 v)
{
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    return QByteArray(b, 2);
}
QByteArray le32(quint32 v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}
QByteArray be32(quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

struct TiffTag {
    int tag;
    quint32 value;
    int type = 4; // LONG; a BYTE or SHORT value fits the same field
};

// A little-endian TIFF of one directory, its tags in the order given, then the strip data.
QByteArray tiff(const std::vector<TiffTag>& tags, const QByteArray& strip)
{
    const quint32 stripAt = 8 + 2 + 12 * quint32(tags.size()) + 4;
    QByteArray out = QByteArray("II*\0", 4) + le32(8) + le16(quint32(tags.size()));
    for (const TiffTag& t : tags)
        out += le16(quint32(t.tag)) + le16(quint32(t.type)) + le32(1) +
               le32(t.tag == 273 ? stripAt : t.value);
    return out + le32(0) + strip;
}

// One strip of width x height pixels of `samples` 8-bit samples; `more` goes after the samples
// tag (a second one, say), and the bits and samples tags take the types given.
QByteArray tiffOf(quint32 width, quint32 height, quint32 samples, quint32 compression,
                  int bitsType = 4, int samplesType = 4, const std::vector<TiffTag>& more = {})
{
    std::vector<TiffTag> tags = {{256, width},
                                 {257, height},
                                 {258, 8, bitsType},
                                 {259, compression},
                                 {262, samples >= 3 ? 2u : 1u},
                                 {273, 0},
                                 {277, samples, samplesType}};
    tags.insert(tags.end(), more.begin(), more.end());
    tags.push_back({279, 300});
    return tiff(tags, QByteArray(300, '\x80'));
}

QByteArray pngHeader(quint32 width, quint32 height)
{
    return QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + be32(width) + be32(height) +
           QByteArray("\x08\x02\0\0\0", 5) + QByteArray(4, '\0');
}

// An icon whose one entry says 16 x 16 and points at a PNG of another size.
QByteArray iconWithPng(quint32 width, quint32 height)
{
    return le16(0) + le16(1) + le16(1) + QByteArray("\x10\x10\0\0", 4) + le16(1) + le16(32) +
           le32(33) + le32(22) + pngHeader(width, height);
}

// An Apple icon of one 16 x 16 PNG entry, whose table of contents gives it `listedLength`.
QByteArray icnsListing(quint32 listedLength)
{
    return QByteArray("icns") + be32(8 + 16 + 8 + 33) + "TOC " + be32(16) + "icp4" +
           be32(listedLength) + "icp4" + be32(8 + 33) + pngHeader(16, 16);
}

QByteArray webpLossless(quint32 width, quint32 height)
{
    const quint32 bits = (width - 1) | (height - 1) << 14;
    return QByteArray("RIFF") + le32(20) + "WEBPVP8L" + le32(5) + char(0x2F) + le32(bits) +
           QByteArray(3, '\0');
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    return be32(quint32(data.size())) + type + data + be32(0); // decoders here skip the CRC
}

QByteArray mngHolding(quint32 width, quint32 height)
{
    const QByteArray row(1 + 4 * width, '\0');
    return QByteArray("\x8AMNG\r\n\x1A\n", 8) +
           pngChunk("MHDR", be32(1) + be32(1) + be32(1) + be32(0) + be32(0) + be32(0) + be32(1)) +
           pngChunk("IHDR", be32(width) + be32(height) + QByteArray("\x08\x06\0\0\0", 5)) +
           pngChunk("IDAT", qCompress(row).mid(4)) + pngChunk("IEND", {}) + pngChunk("MEND", {});
}

QByteArray written(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(picture) ? bytes : QByteArray();
}

// The type a program offering these bytes on the clipboard names them by; empty for formats
// Morvane does not take from the clipboard.
QByteArray offeredAs(const QByteArray& format)
{
    for (const char* type : {"png", "bmp", "jpeg", "gif", "tiff", "webp"})
        if (format == type) return "image/" + format;
    return {};
}

} // namespace

class TestDeclaredBounds : public QObject
{
    Q_OBJECT
private slots:
    void hostileHeadersRefused_data();
    void hostileHeadersRefused();
    void ordinaryPicturesOpen_data();
    void ordinaryPicturesOpen();
};

void TestDeclaredBounds::hostileHeadersRefused_data()
{
    QTest::addColumn<QByteArray>("format"); // the plugin the row needs
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QString tooLarge = "larger than Morvane can open";
    // 8000 x 8000 fits the picture limit, but sixteen 8-bit samples a pixel in one strip make a
    // 1 GB buffer that libtiff allocates and clears itself.
    QTest::newRow("tiff, one strip of 16 samples")
        << QByteArray("tiff") << tiffOf(8000, 8000, 16, 5) << "strips or tiles";
    // libtiff reads a size in any integer type, and keeps the first of a tag given twice: each
    // of these took 1.1 GB.
    QTest::newRow("tiff, bits per sample as a byte")
        << QByteArray("tiff") << tiffOf(8000, 8000, 16, 5, 1) << "strips or tiles";
    QTest::newRow("tiff, samples per pixel as a signed short")
        << QByteArray("tiff") << tiffOf(8000, 8000, 16, 5, 4, 8) << "strips or tiles";
    QTest::newRow("tiff, samples per pixel given again smaller")
        << QByteArray("tiff") << tiffOf(8000, 8000, 16, 5, 4, 4, {{277, 1}}) << "strips or tiles";
    QTest::newRow("tiff, tiles larger than the picture") << QByteArray("tiff")
                                                         << tiff({{256, 64},
                                                                  {257, 64},
                                                                  {258, 8},
                                                                  {259, 1},
                                                                  {262, 2},
                                                                  {277, 3},
                                                                  {322, 65536},
                                                                  {323, 65536},
                                                                  {324, 0}},
                                                                 QByteArray(100, '\0'))
                                                         << "strips or tiles";
    QTest::newRow("tiff, 100000 x 100000")
        << QByteArray("tiff") << tiffOf(100000, 100000, 1, 1) << tooLarge;
    QTest::newRow("tiff, big-endian 70000 x 70000")
        << QByteArray("tiff")
        << QByteArray::fromHex("4d4d002a00000008000201000004000000010001117001010004000000010001"
                               "117000000000")
        << tooLarge;
    QTest::newRow("icon pointing at a 20000 x 20000 PNG")
        << QByteArray("ico") << iconWithPng(20000, 20000) << tooLarge;
    QTest::newRow("webp, 16000 x 16000")
        << QByteArray("webp") << webpLossless(16000, 16000) << tooLarge;
    QTest::newRow("netpbm, 30000 x 30000 behind a comment")
        << QByteArray("ppm") << QByteArray("P6\n# made\n30000 30000\n255\n") + QByteArray(9, 'x')
        << tooLarge;
    QTest::newRow("xpm, 30000 x 30000")
        << QByteArray("xpm")
        << QByteArray("/* XPM */\nstatic char *x[] = {\n\"30000 30000 1 1\",\n\"a c #000000\",\n")
        << tooLarge;
    QTest::newRow("xbm, 30000 x 30000")
        << QByteArray("xbm")
        << QByteArray("#define x_width 30000\n#define x_height 30000\nstatic char x_bits[] = "
                      "{0x00,};\n")
        << tooLarge;
    // libmng allocates every picture the animation holds itself: 209 bytes made it take 1.7 GB.
    QTest::newRow("mng of 1 x 1 holding a 20000 x 20000 picture")
        << QByteArray("mng") << mngHolding(20000, 20000) << "not a kind of picture";
    // A drawing is not a picture whose cost its header tells; its renderer does what its text says.
    QTest::newRow("svg")
        << QByteArray("svg")
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                      "<rect width=\"16\" height=\"16\"/></svg>")
        << "not a kind of picture";
    // Qt's reader allocates an entry at the length its table of contents gives, less 8: 2 GB
    // and 4 GB here, which end the program where so much cannot be had.
    QTest::newRow("icns listing a 2 GB entry")
        << QByteArray("icns") << icnsListing(0x80000000u) << "run past its end";
    QTest::newRow("icns listing an entry of no length")
        << QByteArray("icns") << icnsListing(0) << "run past its end";
    QTest::newRow("tiff with no size")
        << QByteArray("tiff") << tiff({{258, 8}}, QByteArray(8, 0)) << "declares no size";
}

void TestDeclaredBounds::hostileHeadersRefused()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const PictureCheck check =
        checkDeclaredBound(format, bytes, kMaxPicturePixels, qint64(kAllocationLimitMb) << 20);
    QVERIFY(!check.ok);
    QVERIFY2(check.reason.contains(reason), qPrintable(check.reason));
    QCOMPARE(check.tooLarge, reason.contains("larger") || reason.contains("strips"));

    if (!QImageReader::supportedImageFormats().contains(format))
        QSKIP("Qt has no reader for this format here");
    if (offeredAs(format).isEmpty()) return;
    const ReadResult r = ReadOfferedPictureData(bytes, offeredAs(format));
    QVERIFY(r.image.isNull());
    // Bytes whose format Qt tells from their content are refused for what they declare.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (QImageReader(&buffer).format() != format) return;
    QVERIFY2(r.error.detail.contains(reason), qPrintable(r.error.detail));
    QCOMPARE(r.error.number, check.tooLarge ? 7 : 481);
}

void TestDeclaredBounds::ordinaryPicturesOpen_data()
{
    QTest::addColumn<QByteArray>("format");
    QImage picture(37, 21, QImage::Format_RGB32);
    picture.fill(qRgb(200, 100, 50));
    for (const char* format :
         {"tiff", "webp", "ico", "ppm", "pgm", "pbm", "xpm", "xbm", "wbmp", "icns", "bmp", "png"})
        QTest::newRow(format) << QByteArray(format);
}

// The header readers take the sizes that Qt's own writers put there.
void TestDeclaredBounds::ordinaryPicturesOpen()
{
    QFETCH(QByteArray, format);
    if (!QImageReader::supportedImageFormats().contains(format) ||
        !QImageWriter::supportedImageFormats().contains(format))
        QSKIP("Qt cannot write and read this format here");
    const QSize size = format == "icns" ? QSize(32, 32) : QSize(37, 21);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(qRgb(200, 100, 50));
    const QByteArray bytes = written(picture, format.constData());
    QVERIFY(!bytes.isEmpty());
    const DeclaredBound bound = declaredBound(format, bytes);
    QCOMPARE(bound.size, size);
    if (offeredAs(format).isEmpty()) return;
    const ReadResult r = ReadOfferedPictureData(bytes, offeredAs(format));
    QVERIFY2(r.ok(), qPrintable(r.error.description + ": " + r.error.detail));
    QCOMPARE(r.image.size(), size);
}

QTEST_GUILESS_MAIN(TestDeclaredBounds)
#include "test_declaredbounds.moc"
