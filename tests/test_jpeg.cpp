// JPEG export: the 24-bit bottom-up buffer, and the file libjpeg-turbo writes from it (upright,
// close to the source, baseline at quality 90), and failures that must keep the old file.

#include "FileSizeLimit.h"
#include "formats/DibSection.h"
#include "formats/ImageReading.h"
#include "formats/JpegTurbo.h"
#include "support/JpegScans.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

using namespace morvane;

namespace
{

using morvane::test::readFile;
using morvane::test::withScans;
using morvane::test::writeFile;

QImage readJpeg(const QString& path)
{
    // Naming the format makes the reader use the JPEG handler. A failed read gives a null image,
    // which the callers notice by its size or colours.
    QImageReader reader(path, "jpeg");
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// A smooth photo-like picture: gradients that JPEG keeps well.
QImage gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Writing through the scan line is valid because RGB32 stores one QRgb per pixel.
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        // Red grows to the right, green downwards and blue along the diagonal from 64 to below
        // 191. Dividing by the full width keeps values in range: x = 300 of 301 gives 254.
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x * 255 / w, y * 255 / h, (x + y) * 127 / (w + h) + 64);
    }
    return img;
}

// Segment payload of the first marker m in a JPEG file.
QByteArray segment(const QByteArray& jpeg, quint8 m)
{
    // Skips the two-byte start marker, which has no length field.
    qsizetype pos = 2;
    // Marker and length take four bytes; requiring them here keeps the reads below inside the
    // data, and the walk ends where no marker follows.
    while (pos + 4 <= jpeg.size() && quint8(jpeg[pos]) == 0xFF) {
        const quint8 marker = quint8(jpeg[pos + 1]);
        // The length is big-endian and counts its own two bytes. A length of 17 therefore means 15
        // bytes of payload, and the next marker lies 19 bytes on.
        const int length = (quint8(jpeg[pos + 2]) << 8) | quint8(jpeg[pos + 3]);
        if (marker == m) return jpeg.mid(pos + 4, length - 2);
        // Compressed data follows the scan header and has no lengths to step by, so the search
        // stops there. An absent marker gives an empty array.
        if (marker == 0xDA) break;
        pos += 2 + length;
    }
    return {};
}

QByteArray encodeWithQt(const QImage& img, bool progressive)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    // Failure is reported as an empty array, since a partly written buffer must not pass for a
    // picture.
    return writer.write(img) ? out : QByteArray();
}

} // namespace

// Each test makes its own buffers and temporary folder, so none depends on files left by another.
// The _data slots supply rows to the slot they are named after.
class TestJpeg : public QObject
{
    Q_OBJECT

private slots:
    void scanLineLayout_data();
    void scanLineLayout();
    void pixelsBottomUpBlueGreenRed();
    void fromPictureEveryByte_data();
    void fromPictureEveryByte();
    void blitClipsAndDefaults();
    void createRefusesBadSizes();
    void roundTripCloseToSource();
    void upright();
    void baselineQuality90();
    void nonLatinFileName();
    void failures();
    void failedWriteKeepsOldFile();
    void decodeAgreesWithQt_data();
    void decodeAgreesWithQt();
    void manyScans_data();
    void manyScans();
};

void TestJpeg::scanLineLayout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bytesPerScanLine");
    QTest::addColumn<int>("padding");
    // Rows hold three bytes per pixel, rounded up to a multiple of four: width 1 needs 3 bytes and
    // takes 4, width 3 needs 9 and takes 12, width 1001 needs 3003 and takes 3004.
    QTest::newRow("1") << 1 << 4 << 1;
    QTest::newRow("2") << 2 << 8 << 2;
    QTest::newRow("3") << 3 << 12 << 3;
    QTest::newRow("4") << 4 << 12 << 0;
    QTest::newRow("5") << 5 << 16 << 1;
    QTest::newRow("1001") << 1001 << 3004 << 1;
}

void TestJpeg::scanLineLayout()
{
    QFETCH(int, width);
    QFETCH(int, bytesPerScanLine);
    QFETCH(int, padding);
    cDIBSection dib;
    QVERIFY(dib.Create(width, 3));
    QCOMPARE(dib.BytesPerScanLine(), bytesPerScanLine);
    // What remains after the pixels is the padding, so this fails if the stride is right but the
    // width was stored wrongly.
    QCOMPARE(dib.BytesPerScanLine() - 3 * dib.Width(), padding);
    QCOMPARE(dib.Height(), 3);
    QVERIFY(dib.DIBSectionBitsPtr() != nullptr);
}

void TestJpeg::pixelsBottomUpBlueGreenRed()
{
    // The twelve colour values are all different, so every byte in the expected dump can be traced
    // to one pixel and channel.
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(1, 2, 3));
    img.setPixel(1, 0, qRgb(4, 5, 6));
    img.setPixel(0, 1, qRgb(7, 8, 9));
    img.setPixel(1, 1, qRgb(10, 11, 12));
    cDIBSection dib;
    dib.CreateFromPicture(img);
    const QByteArray bits(reinterpret_cast<const char*>(dib.DIBSectionBitsPtr()),
                          dib.BytesPerScanLine() * dib.Height());
    // Bottom row first, each pixel blue-green-red, rows padded to 8 bytes.
    QCOMPARE(bits.toHex(), QByteArray("0908070c0b0a0000"
                                      "0302010605040000"));

    // Other formats come through converted.
    QImage indexed = img.convertToFormat(QImage::Format_RGB888);
    cDIBSection other;
    other.CreateFromPicture(indexed);
    // 16 bytes are both rows, 8 each. Format_RGB888 stores red first in three bytes, so equal
    // buffers prove that the source layout is not simply copied.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(other.DIBSectionBitsPtr()), 16), bits);
}

// Every byte of the buffer made from a picture: each pixel blue-green-red in its bottom-up row,
// and the row padding zero, for every padding length and for a picture large enough to be
// filled by two threads (with an odd number of rows).
void TestJpeg::fromPictureEveryByte_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // These widths give paddings of 1, 2, 3, 0 and 1 bytes.
    for (int w : {1, 2, 3, 4, 5})
        QTest::addRow("%d x 3", w) << w << 3;
    // 1501 pixels need 4503 bytes and take 4504, so padding is present here too, and 2001 rows
    // cannot be split evenly.
    QTest::newRow("1501 x 2001") << 1501 << 2001;
}

void TestJpeg::fromPictureEveryByte()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QImage img(width, height, QImage::Format_RGB32);
    // The seed depends only on the size, so a failing row produces the same picture on the next
    // run.
    QRandomGenerator rng(uint(width * 31 + height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFF));
    cDIBSection dib;
    dib.CreateFromPicture(img);
    QVERIFY(dib.DIBSectionBitsPtr() != nullptr);
    const int stride = dib.BytesPerScanLine();
    // Starting from zeros leaves the padding bytes zero in the expected data, so the final
    // comparison covers them as well.
    QByteArray expected(qsizetype(stride) * height, '\0');
    for (int y = 0; y < height; ++y) {
        // Picture row y lies at row height - 1 - y of the buffer: of three rows, row 0 is stored
        // last, at index 2. The offset is computed in qsizetype so that it cannot overflow an int.
        char* row = expected.data() + qsizetype(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = char(qBlue(img.pixel(x, y)));
            row[3 * x + 1] = char(qGreen(img.pixel(x, y)));
            row[3 * x + 2] = char(qRed(img.pixel(x, y)));
        }
    }
    const QByteArray actual(reinterpret_cast<const char*>(dib.DIBSectionBitsPtr()),
                            expected.size());
    QVERIFY(actual == expected);
}

void TestJpeg::blitClipsAndDefaults()
{
    QImage src(4, 4, QImage::Format_RGB32);
    src.fill(qRgb(200, 100, 50));
    src.setPixel(3, 3, qRgb(1, 2, 3));
    cDIBSection dib;
    QVERIFY(dib.Create(3, 3));
    // The two numbers are the source position that lands in the top left corner, so source pixel
    // (3, 3) ends up at (1, 1).
    dib.LoadPictureBlt(src, 2, 2); // only 2 x 2 of the source remain
    // pictureRow counts from the top of the picture, although the buffer itself is stored bottom
    // row first.
    const uchar* top = dib.pictureRow(0);
    // Two pixels of 50, 100, 200 in blue, green, red order, 32 64 c8 in hex, then a third pixel
    // the source does not reach, which stays zero.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(top), 9).toHex(),
             QByteArray("3264c83264c8000000"));
    const uchar* second = dib.pictureRow(1);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(second), 9).toHex(),
             QByteArray("3264c8030201000000"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(dib.pictureRow(2)), 9), QByteArray(9, '\0'));
}

void TestJpeg::createRefusesBadSizes()
{
    cDIBSection dib;
    // Starts with a valid buffer so that the refused call can be seen to drop it.
    QVERIFY(dib.Create(2, 2));
    QVERIFY(!dib.Create(0, 5));
    QVERIFY(dib.DIBSectionBitsPtr() == nullptr); // an earlier buffer is gone too
    QCOMPARE(dib.Width(), 0);
    QVERIFY(!dib.Create(5, -1));
    // Three bytes for each of INT_MAX pixels do not fit an int, so the row size must be checked
    // before anything is allocated.
    QVERIFY(!dib.Create(INT_MAX, 1));
    dib.CreateFromPicture(QImage());
    QVERIFY(dib.DIBSectionBitsPtr() == nullptr);
}

void TestJpeg::roundTripCloseToSource()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpg");
    const QImage src = gradient(301, 203); // odd sizes: padded rows, partial blocks
    cDIBSection dib;
    dib.CreateFromPicture(src);
    QVERIFY(WriteJpegFile(dib, path, 90));
    const QImage back = readJpeg(path);
    // The loop below reads both pictures by the source's coordinates, so their sizes must agree
    // first.
    QCOMPARE(back.size(), src.size());
    qint64 total = 0;
    int worst = 0;
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            const QRgb a = src.pixel(x, y), b = back.pixel(x, y);
            for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                total += qAbs(d);
                worst = qMax(worst, qAbs(d));
            }
        }
    }
    // Averages over the three channels of each pixel. The mean reveals a slight shift of the whole
    // picture, while the worst value reveals a few badly wrong pixels that the mean would hide.
    const double mean = double(total) / (3.0 * src.width() * src.height());
    QVERIFY2(mean < 2.0, qPrintable(QString::number(mean)));
    QVERIFY2(worst < 24, qPrintable(QString::number(worst)));
}

void TestJpeg::upright()
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 255));
    for (int x = 0; x < 16; ++x)
        for (int y = 8; y < 16; ++y)
            img.setPixel(x, y, qRgb(255, 0, 0));
    QTemporaryDir dir;
    const QString path = dir.filePath("flag.jpg");
    cDIBSection dib;
    dib.CreateFromPicture(img);
    QVERIFY(WriteJpegFile(dib, path, 90));
    const QImage back = readJpeg(path);
    // Samples rows 2 and 13, well away from the colour edge at row 8, where compression mixes the
    // two. A picture stored upside down would swap the results.
    const QColor top = back.pixelColor(8, 2), bottom = back.pixelColor(8, 13);
    QVERIFY(top.blue() > 200 && top.red() < 60);
    QVERIFY(bottom.red() > 200 && bottom.blue() < 60);
}

void TestJpeg::baselineQuality90()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("q.jpg");
    cDIBSection dib;
    dib.CreateFromPicture(gradient(40, 30));
    QVERIFY(WriteJpegFile(dib, path, 90));
    const QByteArray jpeg = readFile(path);
    // A complete file opens with the start-of-image marker and closes with the end-of-image
    // marker, so a truncated one fails here.
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    QVERIFY(jpeg.endsWith("\xFF\xD9"));
    // Baseline frame (SOF0), 8-bit, 30 x 40, three components.
    const QByteArray sof = segment(jpeg, 0xC0);
    // 08 is the sample depth, 001e the height of 30, 0028 the width of 40 and 03 the component
    // count; height comes before width.
    QCOMPARE(sof.left(6).toHex(), QByteArray("08001e002803"));
    // 0xC2 would mark a progressive frame.
    QVERIFY(segment(jpeg, 0xC2).isEmpty());
    // Quality 90 scales the standard luminance table to 20 %: 16 11 10 16 ... become 3 2 2 3.
    const QByteArray dqt = segment(jpeg, 0xDB);
    // The first byte holds the precision in its upper half and the table number in its lower half;
    // the values start at byte 1.
    QCOMPARE(quint8(dqt[0]), quint8(0)); // 8-bit table 0
    // Zig-zag order: 16, 11, 12, 14, 12, 10, 16, 14.
    QCOMPARE(dqt.mid(1, 8).toHex(), QByteArray("0302020302020303"));
}

void TestJpeg::nonLatinFileName()
{
    QTemporaryDir dir;
    // The name mixes Cyrillic and Japanese, so it survives only if the path is not squeezed
    // through a single-byte character set.
    const QString path = dir.filePath(QString::fromUtf8("снимок 写真.jpg"));
    cDIBSection dib;
    dib.CreateFromPicture(gradient(8, 8));
    QVERIFY(WriteJpegFile(dib, path, 90));
    QVERIFY(QFile::exists(path));
    QCOMPARE(readJpeg(path).size(), QSize(8, 8));
}

void TestJpeg::failures()
{
    QTemporaryDir dir;
    JpegFailure failure;
    cDIBSection empty;
    const QString path = dir.filePath("never.jpg");
    // A section without a buffer is refused before any file appears under that name.
    QVERIFY(!WriteJpegFile(empty, path, 90, &failure));
    QCOMPARE(failure.message, QString("Failed to save to JPG"));
    QVERIFY(failure.error.isError());
    QVERIFY(!QFile::exists(path));

    // The folder part is a file.
    QFile blocker(dir.filePath("file"));
    // Creates an ordinary file called "file", so that "file/x.jpg" below cannot be opened for
    // writing.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    cDIBSection dib;
    dib.CreateFromPicture(gradient(8, 8));
    QVERIFY(!WriteJpegFile(dib, dir.filePath("file/x.jpg"), 90, &failure));
    QCOMPARE(failure.message, QString("Failed to save to JPG"));
    QCOMPARE(failure.error.text(), QString("75 - Path/File access error"));

    // Wider than JPEG allows: libjpeg's error comes back instead of ending the program.
    cDIBSection wide;
    // JPEG stores each dimension in 16 bits, so 70000 cannot be expressed. The buffer itself has
    // no such limit, and the error arises only on encoding.
    QVERIFY(wide.Create(70000, 1));
    QVERIFY(!WriteJpegFile(wide, path, 90, &failure));
    QCOMPARE(failure.message, QString("Failed to save to JPG"));
    QCOMPARE(failure.error.number, 6);
    // The failure comes from the encoder rather than from opening the file, and still leaves
    // nothing behind.
    QVERIFY(!QFile::exists(path));
}

void TestJpeg::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.jpg");
    const QByteArray oldBytes("the picture saved before");
    writeFile(path, oldBytes);
    // Noise compresses badly, which makes the result larger than the 100 KB allowed below.
    QImage noise(1200, 1200, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        // Multiplying by large odd constants scatters the bits; the shift by 8 leaves 24 of them
        // for the colour below the opaque top byte.
        for (int x = 0; x < noise.width(); ++x)
            line[x] = 0xFF000000u | (quint32(x * 2654435761u + y * 40503u) >> 8);
    }
    cDIBSection dib;
    dib.CreateFromPicture(noise);
    JpegFailure failure;
    {
        // The limit lasts for this block only. It has to be gone before the old file is read and
        // the export is tried again.
        FileSizeLimit limit(100 * 1024);
        // If the limit could not be set, the export would succeed and the test would prove nothing
        // about failures.
        QVERIFY(limit.active());
        QVERIFY(!WriteJpegFile(dib, path, 90, &failure));
    }
    QCOMPARE(failure.message, QString("Failed to save to JPG"));
    QVERIFY(failure.error.isError());
    QCOMPARE(readFile(path), oldBytes);
    // The folder holds the old file alone, so no partial output under another name is left either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.jpg"});
    // And the export works again once there is room.
    QVERIFY(WriteJpegFile(dib, path, 90));
    QCOMPARE(readJpeg(path).size(), noise.size());
}

// The direct decoder gives the same verdict and the same pixels as Qt's reader, which Morvane
// used before: on every JPEG of the public suites, on damaged data and on the layouts other
// programs write (grayscale, progressive, odd sizes).
void TestJpeg::decodeAgreesWithQt_data()
{
    QTest::addColumn<QByteArray>("data");
    QImage gray(37, 29, QImage::Format_Grayscale8);
    // Values above 255 wrap in the cast, which gives the gray picture some sharp edges.
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            gray.scanLine(y)[x] = uchar(x * 7 + y * 3);
    QTest::newRow("grayscale") << encodeWithQt(gray, false);
    QTest::newRow("progressive") << encodeWithQt(gradient(203, 101), true);
    QTest::newRow("odd size") << encodeWithQt(gradient(17, 9), false);
    // Starts like a JPEG and then breaks off into text, so a check of the first two bytes is not
    // enough to refuse it.
    QTest::newRow("not a JPEG") << QByteArray("\xFF\xD8 nothing else");
    QTest::newRow("empty") << QByteArray();

    using morvane::test::kCorpora;
    QDirIterator it(kCorpora, {"*.jpg", "*.jpeg"}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    // The iterator promises no order; sorting keeps the rows in the same order from run to run.
    files.sort();
    for (const QString& path : files) {
        const QByteArray data = readFile(path);
        const QString name = QDir(kCorpora).relativeFilePath(path);
        QTest::newRow(qPrintable(name)) << data;
        if (name.endsWith("testorig.jpg")) {
            // Cut in its headers, at its first scan lines, in the middle, just before the end.
            for (qsizetype cut : {300, 700, 2000, 5000})
                QTest::newRow(qPrintable(name + " cut at " + QString::number(cut)))
                    << data.left(cut);
        }
    }
}

void TestJpeg::decodeAgreesWithQt()
{
    QFETCH(QByteArray, data);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // Qt's result sets the expectation: null means the data must be refused, anything else gives
    // the pixels to match.
    const QImage qt = reader.read();

    QImage ours;
    const JpegDecode result = ReadJpegData(data, qint64(1) << 26, &ours);
    if (qt.isNull()) {
        QCOMPARE(result, JpegDecode::Failed);
        return;
    }
    // Four-channel files are left to Qt's reader, which then gives its own pixels.
    if (QByteArray(QTest::currentDataTag()).contains("cmyk")) {
        // The file's name in the row tag tells which pictures have four channels, so a new sample
        // of that kind needs "cmyk" in its name.
        QCOMPARE(result, JpegDecode::NotHandled);
        return;
    }
    QCOMPARE(result, JpegDecode::Done);
    QCOMPARE(ours.format(), QImage::Format_RGB32);
    // Pixels only: Qt's picture also carries the file's colour profile, which Morvane never uses.
    const QImage expected = qt.convertToFormat(QImage::Format_RGB32);
    // Equal sizes are needed before the rows are compared, because the loop takes its row count
    // and length from one picture only.
    QCOMPARE(ours.size(), expected.size());
    for (int y = 0; y < ours.height(); ++y)
        QVERIFY2(std::memcmp(ours.constScanLine(y), expected.constScanLine(y),
                             size_t(ours.width()) * 4) == 0,
                 qPrintable(QStringLiteral("row %1").arg(y)));
}

void TestJpeg::manyScans_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("opens");
    // Progressive files are used because they already spread a picture over several scans, which
    // withScans can then add to.
    const QByteArray colour = encodeWithQt(gradient(64, 48), true);
    QImage gray(40, 30, QImage::Format_Grayscale8);
    gray.fill(90);
    const QByteArray grayscale = encodeWithQt(gray, true);
    // The marker bytes FF DA cannot occur inside compressed data, where a zero follows each FF, so
    // counting them counts scans. More than one proves that the writer really produced a
    // progressive file.
    QVERIFY(colour.count(QByteArray("\xFF\xDA", 2)) > 1);
    // 500 is the last accepted count and 501 the first refused, so the pair of rows fixes the
    // limit exactly.
    QTest::newRow("colour, 500 scans") << withScans(colour, 500) << true;
    QTest::newRow("colour, 501 scans") << withScans(colour, 501) << false;
    QTest::newRow("grayscale, 500 scans") << withScans(grayscale, 500) << true;
    QTest::newRow("grayscale, 6000 scans") << withScans(grayscale, 6000) << false;
}

// Every scan costs a pass over the picture: past 500 the file is refused before that time is
// spent, by the structure check and by the decoder itself.
void TestJpeg::manyScans()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, opens);
    QImage image;
    // Calls the decoder directly, so its own limit is tested without the structure check in front
    // of it.
    QCOMPARE(ReadJpegData(data, qint64(1) << 26, &image),
             opens ? JpegDecode::Done : JpegDecode::Failed);
    // The same data then goes through the general reader, where the refusal also has to carry an
    // error number and the reason; 0 stands for success.
    const ReadResult r = ReadPictureData(data);
    QCOMPARE(r.error.number, opens ? 0 : 481);
    if (!opens) QCOMPARE(r.error.detail, QString("more than 500 scans"));
}

// Nothing here opens a window, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestJpeg)
#include "test_jpeg.moc"
