// Reading pictures: the size text, the error numbers for files that are not pictures, the size
// allowance, and a sweep over every file of the public suites (no crash, a picture or a message,
// and the suite's verdict where it gives one).

#include "formats/BmpMasks.h"
#include "formats/DibSection.h"
#include "formats/ImageReading.h"
#include "formats/JpegTurbo.h"
#include "support/PictureDiff.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace morvane;

namespace
{

using morvane::test::kCorpora;
using morvane::test::readFile;

// QVERIFY and QCOMPARE return from this helper alone: a failure is recorded, but the calling test
// carries on. Comparing the written count with the data's size also catches a short write. The
// file is closed when f goes out of scope, so it is complete before the caller reads it.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

// WriteJpegFile writes to a path, so the picture goes through a file in dir and is read back as
// bytes. An empty result means that a step failed, so callers must check for it before they patch
// or read the data.
QByteArray smallJpeg(const QTemporaryDir& dir, int w, int h)
{
    cDIBSection dib;
    if (!dib.Create(w, h)) return {};
    const QString path = dir.filePath("small.jpg");
    if (!WriteJpegFile(dib, path, 90)) return {};
    return readFile(path);
}

// Where the suite and Morvane part ways, and why (see the closing note of the files issue).
const QHash<QString, QString> kAncellDisagreements = {
    {"no-data", "no image at all; Qt refuses it, the suite shows the background"},
    {"image-zero-width", "image without data; Qt refuses it"},
    {"image-zero-height", "image without data; Qt refuses it"},
    {"image-zero-size", "image without data; Qt refuses it"},
    {"invalid-colors", "Qt shows indexes past the colour table as black"},
    {"overflow-codes", "Qt keeps decoding past a full code table"},
    {"plain-text", "Qt ignores the plain text block and shows the image"},
};

// Files that open but whose first frame is not the suite's picture. The first three and
// dispose-restore-previous build their first shown frame from several images; Qt gives the first
// image alone, and Morvane offers the others as frame windows. In missing-pixels and
// dispose-restore-background Qt paints pixels the image leaves uncovered in a palette colour
// where the suite leaves them transparent (white on the canvas).
const QStringList kAncellPictureDiffers = {"images-combine",
                                           "images-overlap",
                                           "high-color",
                                           "missing-pixels",
                                           "dispose-restore-background",
                                           "dispose-restore-previous"};

// A BMP with packed pixels: the given header size (40, 52, 56, 108 or 124), masks written after
// the first 40 header bytes (red, green, blue and, where given, alpha) and pixels listed top row
// first; a negative height stores the rows top-down.
QByteArray packedBmp(int headerSize, int bitCount, int compression, const QList<quint32>& masks,
                     int width, int height, const QList<quint32>& pixels)
{
    // BMP numbers are stored low byte first. put16 ignores everything above 16 bits, and put32
    // builds on it by writing the low half first, so 0x00102030 becomes 30 20 10 00.
    auto put16 = [](QByteArray& b, quint32 v) {
        b.append(char(v & 0xFF));
        b.append(char((v >> 8) & 0xFF));
    };
    auto put32 = [&](QByteArray& b, quint32 v) {
        put16(b, v & 0xFFFF);
        put16(b, v >> 16);
    };
    const int rows = qAbs(height);
    // Rows are padded to whole groups of four bytes. Three 16-bit pixels make 48 bits, and (48 +
    // 31) / 32 * 4 gives 8 bytes rather than 6.
    const int stride = (width * bitCount + 31) / 32 * 4;
    // Behind a 40-byte header the masks are extra bytes that push the pixels back; in a longer
    // header they are part of it and must not be counted twice. Three masks give an offset of 14 +
    // 40 + 12 = 66 in the first case and 14 + 52 = 66 in the second.
    const int maskBytes = headerSize == 40 ? 4 * int(masks.size()) : 0;
    const int offBits = 14 + headerSize + maskBytes;
    // This holds everything after the header's own 4-byte size field, which is written separately
    // further down. That is why the resize below subtracts 4.
    QByteArray header;
    put32(header, quint32(width));
    // The cast keeps the two's complement bits of a negative height, which is how the file marks
    // rows stored top-down.
    put32(header, quint32(height));
    put16(header, 1);
    put16(header, quint32(bitCount));
    put32(header, quint32(compression));
    put32(header, quint32(stride * rows));
    put32(header, 2835);
    put32(header, 2835);
    put32(header, 0);
    put32(header, 0);
    for (quint32 m : masks)
        put32(header, m);
    // Nine fields take 36 bytes here, and the masks follow. A 124-byte header with four masks has
    // 52 bytes so far and is filled with zeros up to 120. The resize would also cut masks that do
    // not fit, such as a fourth one behind a 52-byte header, so pass only as many as the header
    // has room for.
    header.resize(headerSize - 4 + maskBytes, '\0');
    QByteArray file("BM");
    put32(file, quint32(offBits + stride * rows));
    put32(file, 0);
    put32(file, quint32(offBits));
    put32(file, quint32(headerSize));
    file.append(header);
    for (int r = 0; r < rows; ++r) {
        // Turns the stored row into an index in the top-first list. With a height of 2, stored row
        // 0 is listed row 1, because the bottom row comes first; with -2 it is listed row 0.
        const int y = height < 0 ? r : rows - 1 - r;
        QByteArray line;
        for (int x = 0; x < width; ++x) {
            if (bitCount == 16)
                put16(line, pixels[y * width + x]);
            else
                put32(line, pixels[y * width + x]);
        }
        // Fills the row with zeros up to the stride, so the next row starts where a reader
        // computes it.
        line.resize(stride, '\0');
        file.append(line);
    }
    return file;
}

// An RLE8 BMP of the given size with a two-colour palette (black, white) and the given data.
QByteArray rle8Bmp(int width, int height, const QByteArray& data)
{
    // The data is appended exactly as given, without an end code or padding, so callers can build
    // broken streams. The height is written as passed, and a positive one means that the first
    // encoded row is the bottom row of the picture.
    QByteArray file;
    auto put = [&](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.append(char((v >> (8 * i)) & 0xFF));
    };
    // The 14-byte file header, the 40-byte picture header and two palette entries of 4 bytes put
    // the data at byte 62. Adding a palette colour means changing both this sum and the count of
    // colours used.
    const int offBits = 14 + 40 + 8;
    file.append("BM");
    put(quint32(offBits + data.size()), 4);
    put(0, 4);
    put(offBits, 4);
    put(40, 4);
    put(quint32(width), 4);
    put(quint32(height), 4);
    put(1, 2);
    put(8, 2);
    put(1, 4); // RLE8
    put(quint32(data.size()), 4);
    put(2835, 4);
    put(2835, 4);
    put(2, 4); // colours used
    put(0, 4);
    put(0x00000000, 4);
    put(0x00FFFFFF, 4);
    file.append(data);
    return file;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a test once for each
// row that its namesake ending in _data adds. The class has no fields, so no test depends on what
// another left behind. Tests that need the picture folder skip when it is absent, while those that
// build their own files still run.
class TestReading : public QObject
{
    Q_OBJECT

private slots:
    void sizeText_data();
    void sizeText();
    void notPictures_data();
    void notPictures();
    void workingFormat();
    void largePhotoAllowed();
    void oversizedDeclaredRefused();
    void damageQtLetsThrough_data();
    void damageQtLetsThrough();
    void corpusSweep();
    void rleGapsAreDefined();
    void ancellVerdicts();
    void rleBounds_data();
    void rleBounds();
    void bitFieldBmps_data();
    void bitFieldBmps();
    void bitFieldSuiteFiles_data();
    void bitFieldSuiteFiles();
    void hugeBmpSizes_data();
    void hugeBmpSizes();
};

// The rows sit on both sides of each change of unit. Units step by 1000, not 1024, and the value
// is cut rather than rounded: 999999 bytes are 999 Kb and 2600000 bytes are 2 Mb. Mb is the
// largest unit here, so five thousand million bytes read 5000 Mb. The unit text carries its own
// leading space.
void TestReading::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("unit");
    QTest::newRow("0") << qint64(0) << qint64(0) << " Bytes";
    QTest::newRow("999") << qint64(999) << qint64(999) << " Bytes";
    QTest::newRow("1000") << qint64(1000) << qint64(1) << " Kb";
    QTest::newRow("34000") << qint64(34000) << qint64(34) << " Kb";
    QTest::newRow("999999") << qint64(999999) << qint64(999) << " Kb";
    QTest::newRow("1000000") << qint64(1000000) << qint64(1) << " Mb";
    QTest::newRow("2600000") << qint64(2600000) << qint64(2) << " Mb";
    QTest::newRow("5 GB") << qint64(5000000000) << qint64(5000) << " Mb";
}

void TestReading::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, value);
    QFETCH(QString, unit);
    const SizeTextParts parts = SizeText(bytes);
    QCOMPARE(parts.value, value);
    QCOMPARE(parts.unit, unit);
}

// The name decides what notPictures puts on disk: an empty name leaves the path missing, "folder"
// makes a directory, and anything else becomes a file with the given content. The number and the
// text are both checked, so a new row needs both.
void TestReading::notPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << "" << QByteArray() << 53 << "53 - File not found";
    QTest::newRow("folder") << "folder" << QByteArray() << 75 << "75 - Path/File access error";
    QTest::newRow("empty") << "empty.jpg" << QByteArray("") << 481 << "481 - Invalid picture";
    QTest::newRow("text named .jpg")
        << "notes.jpg" << QByteArray("just some text\n") << 481 << "481 - Invalid picture";
    // The explicit length of 16 is needed because the content holds zero bytes. Built from the
    // bare literal, the array would end at the first of them, after the 8-byte signature.
    QTest::newRow("PNG named .bmp") << "x.bmp" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                    << 481 << "481 - Invalid picture";
    QTest::newRow("GIF header only")
        << "h.gif" << QByteArray("GIF89a") << 481 << "481 - Invalid picture";
}

void TestReading::notPictures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, number);
    QFETCH(QString, text);
    QTemporaryDir dir;
    // Nothing creates this file, so the row with an empty name reads a path that does not exist.
    QString path = dir.filePath("absent.jpg");
    if (name == "folder") {
        // The folder has a picture's extension, so its name alone does not give it away.
        path = dir.filePath("folder.jpg");
        QVERIFY(QDir(dir.path()).mkdir("folder.jpg"));
    } else if (!name.isEmpty()) {
        path = dir.filePath(name);
        writeFile(path, content);
    }
    const ReadResult r = ReadPicture(path);
    QVERIFY(!r.ok());
    // A refused read must not hand back a partial picture along with its error.
    QVERIFY(r.image.isNull());
    QCOMPARE(r.error.number, number);
    QCOMPARE(QString::number(r.error.number) + " - " + r.error.description, text);
}

void TestReading::workingFormat()
{
    // A transparent GIF pixel comes out white, as the canvas shows it; the rest keeps its colour.
    const QByteArray gif = QByteArray::fromHex("474946383961"
                                               "02000100"
                                               "800000" // 2 x 1, 2 colours
                                               "ff0000"
                                               "00ff00" // red, green
                                               "21f904010000"
                                               "0100" // index 1 clear
                                               "2c000000000200010000"
                                               "0202440a00"
                                               "3b");
    const ReadResult r = ReadPictureData(gif);
    QVERIFY2(r.ok(), qPrintable(r.error.description));
    QCOMPARE(r.image.format(), QImage::Format_RGB32);
    QCOMPARE(r.image.size(), QSize(2, 1));
    QCOMPARE(r.image.pixel(0, 0), qRgb(255, 0, 0));
    // Index 1 is green in the palette but marked clear. White shows that the transparency was laid
    // over white; green would mean that it was dropped.
    QCOMPARE(r.image.pixel(1, 0), qRgb(255, 255, 255));
}

// At four bytes a pixel, 8200 x 6100 needs 200,080,000 bytes. With oversizedDeclaredRefused, which
// expects 67.2 megapixels to be refused, this brackets the limit: a new limit has to stay between
// the two, or the tests must move with it.
void TestReading::largePhotoAllowed()
{
    // 8200 x 6100 is 50 megapixels, beyond Qt's own default allowance of 128 MB.
    QTemporaryDir dir;
    const QString path = dir.filePath("big.jpg");
    {
        // The inner block ends the life of the source bitmap before the file is read, so the two
        // big pictures need not exist at the same time.
        cDIBSection dib;
        QVERIFY(dib.Create(8200, 6100));
        QVERIFY(WriteJpegFile(dib, path, 90));
    }
    const ReadResult r = ReadPicture(path);
    QVERIFY2(r.ok(), qPrintable(r.error.description));
    QCOMPARE(r.image.size(), QSize(8200, 6100));
    QCOMPARE(r.image.format(), QImage::Format_RGB32);
}

// Only the declared size is large here; the JPEG still holds the data of a 16 x 16 picture. The
// expected error is 7, out of memory, and not 481, so the size has to be judged before the missing
// pixels are noticed.
void TestReading::oversizedDeclaredRefused()
{
    QTemporaryDir dir;
    const QByteArray jpeg = smallJpeg(dir, 16, 16);
    QVERIFY(!jpeg.isEmpty());
    // Patch the frame header to claim 8200 x 8200 (67.2 megapixels).
    QByteArray big = jpeg;
    // FF C0 opens a baseline frame header. Two length bytes and one precision byte follow it, so
    // the height starts 5 bytes after the marker and the width 7 bytes after it. Both are stored
    // high byte first, and 8200 is 0x2008, which gives 20 08.
    const qsizetype sof = big.indexOf("\xFF\xC0");
    QVERIFY(sof > 0);
    big[sof + 5] = char(8200 >> 8);
    big[sof + 6] = char(8200 & 0xFF);
    big[sof + 7] = char(8200 >> 8);
    big[sof + 8] = char(8200 & 0xFF);
    ReadResult r = ReadPictureData(big);
    QCOMPARE(r.error.number, 7);
    QCOMPARE(r.error.description, QString("Out of memory"));
    QVERIFY(r.error.detail.contains("8200 x 8200"));

    // A GIF whose screen is 65535 x 65535.
    const QByteArray gif = QByteArray::fromHex("474946383961ffffffff000000"
                                               "2c0000000001000100"
                                               "000202440100"
                                               "3b");
    // 65535 x 65535 is 4,294,836,225 pixels, more than a signed 32-bit number can hold, so this
    // also covers size sums done in too narrow a type.
    r = ReadPictureData(gif);
    QCOMPARE(r.error.number, 7);
}

// A cut of 0 uses the file as it is; any other value is the number of bytes kept from its start.
// The two cuts of testorig.jpg put the damage in different parts of the same file, 2000 bytes
// reaching into the scan and 300 ending within the headers.
void TestReading::damageQtLetsThrough_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("cut");
    QTest::newRow("BMP cut in its pixels") << "bmpsuite-2.8/b/shortfile.bmp" << 0;
    QTest::newRow("BMP palette index past the palette") << "bmpsuite-2.8/b/pal8badindex.bmp" << 0;
    QTest::newRow("compressed BMP stored top-down") << "bmpsuite-2.8/b/rletopdown.bmp" << 0;
    QTest::newRow("JPEG cut short") << "pillow-edge-subset/jpeg/truncated_jpeg.jpg" << 0;
    QTest::newRow("JPEG cut in its scan") << "libjpeg-turbo-testimages/testorig.jpg" << 2000;
    QTest::newRow("JPEG cut in its headers") << "libjpeg-turbo-testimages/testorig.jpg" << 300;
    QTest::newRow("BMP cut by us") << "pillow-edge-subset/bmp/hopper.bmp" << 20000;
}

void TestReading::damageQtLetsThrough()
{
    if (!QDir(kCorpora).exists()) QSKIP("test pictures folder absent");
    QFETCH(QString, file);
    QFETCH(int, cut);
    QByteArray data = readFile(kCorpora + "/" + file);
    QVERIFY(!data.isEmpty());
    // truncate only shortens: a file no longer than the cut would stay whole, so a cut must be
    // smaller than the file it is used on.
    if (cut) data.truncate(cut);
    const ReadResult r = ReadPictureData(data);
    QCOMPARE(r.error.number, 481);
    // Only the start of the description is compared, which leaves room for more text after it.
    QVERIFY(r.error.description.startsWith("Invalid picture"));
}

void TestReading::corpusSweep()
{
    if (!QDir(kCorpora).exists()) QSKIP("test pictures folder absent");
    // The error numbers a read may give for a file of the suites. A reader that starts to report
    // another number fails here until it is added.
    const QSet<int> known = {7, 53, 70, 75, 481};
    int opened = 0, refused = 0;
    QDirIterator it(kCorpora, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const ReadResult r = ReadPicture(path);
        if (r.ok()) {
            ++opened;
            QCOMPARE(r.image.format(), QImage::Format_RGB32);
            QVERIFY(!r.image.isNull());
        } else {
            ++refused;
            QVERIFY2(known.contains(r.error.number), qPrintable(path));
            QVERIFY(!r.error.description.isEmpty());
            QVERIFY(r.image.isNull());
        }
    }
    // Without both counts, an empty folder or a reader that refuses or accepts everything would
    // pass the sweep.
    QVERIFY(opened > 0 && refused > 0);

    // Good files open and look like their references.
    const QString bmp = kCorpora + "/bmpsuite-2.8/g/";
    for (const QString& name : QDir(bmp).entryList({"*.bmp"})) {
        const ReadResult r = ReadPicture(bmp + name);
        QVERIFY2(r.ok(), qPrintable(name + ": " + r.error.description));
        const QImage ref(kCorpora + "/bmpsuite-2.8/reference-png/" + name.chopped(4) + ".png");
        // A file without a reference picture only has to open.
        if (ref.isNull()) continue;
        QCOMPARE(r.image.size(), ref.size());
        const QImage expected = ref.convertToFormat(QImage::Format_RGB32);
        int off = 0;
        for (int y = 0; y < ref.height(); ++y)
            for (int x = 0; x < ref.width(); ++x)
                off += qAbs(qGray(r.image.pixel(x, y)) - qGray(expected.pixel(x, y))) > 8;
        QVERIFY2(off == 0 || ref.hasAlphaChannel(), qPrintable(name));
    }
}

// Pixels that RLE data skips or never reaches come out the same on every read, not as whatever
// the memory held before.
void TestReading::rleGapsAreDefined()
{
    const QString dir = kCorpora + "/bmpsuite-2.8/";
    const QStringList files = {"b/badrle4.bmp",    "b/badrle4bis.bmp",  "b/badrle4ter.bmp",
                               "q/pal4rlecut.bmp", "q/pal4rletrns.bmp", "q/pal8rlecut.bmp",
                               "q/pal8rletrns.bmp"};
    if (!QFileInfo::exists(dir + files.first())) QSKIP("test pictures folder absent");
    for (const QString& name : files) {
        // Fill the heap with a pattern between reads, so left-over memory would show.
        std::vector<QImage> noise;
        // Eight blocks with eight different fill values, from 11 for the first to 14 for the last,
        // where 37 * 7 + 11 = 270 wraps around in a byte. A pixel left unset could then hardly get
        // the same value in both reads.
        for (int i = 0; i < 8; ++i) {
            noise.emplace_back(127, 64, QImage::Format_Indexed8);
            noise.back().fill(uchar(37 * i + 11));
        }
        const ReadResult first = ReadPicture(dir + name);
        // Frees the patterned blocks between the reads, so the second one may be given memory that
        // still holds the patterns. Clearing them before the first read would leave both reads in
        // much the same conditions.
        noise.clear();
        const ReadResult second = ReadPicture(dir + name);
        // Some of these files are refused, as rleBounds expects for the badrle4 ones. What matters
        // here is that both reads decide alike.
        QVERIFY2(first.ok() == second.ok(), qPrintable(name));
        MORVANE_COMPARE_PICTURES(first.image, second.image, Equal, name);
    }
}

void TestReading::ancellVerdicts()
{
    const QString dir = kCorpora + "/gif-test-suite-ancell";
    if (!QDir(dir).exists()) QSKIP("test pictures folder absent");
    const QStringList tests =
        QString::fromLatin1(readFile(dir + "/TESTS")).split('\n', Qt::SkipEmptyParts);
    QStringList differing;
    for (const QString& name : tests) {
        QSettings conf(dir + "/" + name + ".conf", QSettings::IniFormat);
        // QSettings splits a value with commas into a list, so it is read as a list and joined
        // again. An empty result means that the suite expects no frames, which is taken as its
        // demand to refuse the file.
        const QString frames = conf.value("config/frames").toStringList().join(',');
        const bool mustReject = frames.isEmpty();
        const ReadResult r = ReadPicture(dir + "/" + name + ".gif");
        if (kAncellDisagreements.contains(name)) {
            // The test is turned round for the listed names: it passes only while Morvane and the
            // suite disagree. When the suite wants a refusal, r.ok() must be true. Once the two
            // agree this fails, so that the entry is taken out of the table.
            QVERIFY2(r.ok() == mustReject, qPrintable(name + " now agrees with the suite"));
            continue;
        }
        QVERIFY2(r.ok() != mustReject, qPrintable(name + ": " + r.error.description));
        if (mustReject) continue;
        // The first frame, transparent pixels on white, against the suite's RGBA pixels.
        const QString pixels =
            conf.value(conf.value("config/frames").toStringList().value(0) + "/pixels").toString();
        const QByteArray rgba = readFile(dir + "/" + pixels);
        const int w = conf.value("config/width").toInt(), h = conf.value("config/height").toInt();
        // Passes over tests without raw pixels of the expected size, as the loop below reads four
        // bytes for each pixel. The cast makes the product be computed in qsizetype rather than
        // int.
        if (pixels.isEmpty() || rgba.size() != qsizetype(w) * h * 4) continue;
        QCOMPARE(r.image.size(), QSize(w, h));
        int wrong = 0;
        for (int i = 0; i < w * h; ++i) {
            const int a = quint8(rgba[4 * i + 3]);
            // Lays one channel over white. Alpha 0 gives 255, alpha 255 gives the channel itself,
            // and a channel of 0 at alpha 128 gives 255 * 127 / 255 = 127. The quint8 casts are
            // needed because char may be signed, which would turn bytes above 127 negative.
            auto over = [&](int c) {
                return (quint8(rgba[4 * i + c]) * a + 255 * (255 - a)) / 255;
            };
            wrong += r.image.pixel(i % w, i / w) != qRgb(over(0), over(1), over(2));
        }
        if (wrong) differing.append(name);
    }
    // The names are gathered in the order of the TESTS file, so kAncellPictureDiffers must keep
    // that order. The comparison fails both when a new picture differs and when a listed one
    // starts to match.
    QCOMPARE(differing, kAncellPictureDiffers);
}

// Compressed BMP data that writes below the last row or jumps out of the picture is refused; runs
// that reach past a row's end are cut off, as other readers do.
void TestReading::rleBounds_data()
{
    // A row carries either the file's bytes or the path of a suite file, and leaves the other
    // empty. The byte strings are given with their lengths because they contain zeros, at which a
    // plain literal would end.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("corpusFile");
    QTest::addColumn<bool>("opens");
    const QByteArray end("\x00\x01", 2);
    QTest::newRow("clean") << rle8Bmp(2, 2, QByteArray("\x02\x01\x00\x00\x02\x00", 6) + end)
                           << QString() << true;
    // The run asks for 5 pixels in a row of 2, so 3 of them are dropped and the picture still
    // opens.
    QTest::newRow("run past the row end")
        << rle8Bmp(2, 1, QByteArray("\x05\x01", 2) + end) << QString() << true;
    QTest::newRow("no end code") << rle8Bmp(2, 1, QByteArray("\x02\x01", 2)) << QString() << true;
    // The only row is filled and ended, so the single pixel that follows would land in a second
    // row that does not exist. That is refused, unlike a run that is merely too long for its row.
    QTest::newRow("run below the last row")
        << rle8Bmp(2, 1, QByteArray("\x02\x01\x00\x00\x01\x01", 6) + end) << QString() << false;
    QTest::newRow("stored pixels below the last row")
        << rle8Bmp(2, 1, QByteArray("\x00\x00\x00\x03\x01\x01\x01\x00", 8) + end) << QString()
        << false;
    // Moves 3 to the right in a picture 2 wide. The next row does the same in the other direction,
    // 3 rows on in a picture 2 high.
    QTest::newRow("jump past the right edge")
        << rle8Bmp(2, 2, QByteArray("\x00\x02\x03\x00", 4) + end) << QString() << false;
    QTest::newRow("jump below the picture")
        << rle8Bmp(2, 2, QByteArray("\x00\x02\x00\x03", 4) + end) << QString() << false;
    for (const char* bad : {"b/badrle.bmp", "b/badrle4.bmp", "b/badrle4bis.bmp", "b/badrle4ter.bmp",
                            "b/badrlebis.bmp", "b/badrleter.bmp"})
        QTest::newRow(bad) << QByteArray() << QString("bmpsuite-2.8/") + bad << false;
    for (const char* good : {"bmpsuite-2.8/g/pal4rle.bmp", "bmpsuite-2.8/g/pal8rle.bmp",
                             "bmpsuite-2.8/q/pal4rlecut.bmp", "bmpsuite-2.8/q/pal8rletrns.bmp",
                             "pillow-edge-subset/bmp/hopper_rle8_row_overflow.bmp"})
        QTest::newRow(good) << QByteArray() << QString(good) << true;
}

void TestReading::rleBounds()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, corpusFile);
    QFETCH(bool, opens);
    // Only rows naming a suite file need the folder, so the built ones are tested even where it is
    // absent.
    if (!corpusFile.isEmpty()) {
        if (!QDir(kCorpora).exists()) QSKIP("test pictures folder absent");
        file = readFile(kCorpora + "/" + corpusFile);
        QVERIFY(!file.isEmpty());
    }
    const ReadResult r = ReadPictureData(file);
    QVERIFY2(r.ok() == opens, qPrintable(r.error.description));
    if (!opens) {
        // The description is the plain text shown for any invalid picture; the particular reason
        // must be in detail.
        QCOMPARE(r.error.description, QString("Invalid picture"));
        QVERIFY(!r.error.detail.isEmpty());
    }
}

// Packed 16- and 32-bit pixels: every channel scaled to the full range whatever its width, alpha
// shown over white, rows in either order, and the headers Qt refuses.
void TestReading::bitFieldBmps_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QRgb>>("expected"); // top row first
    const QRgb white = qRgb(255, 255, 255);
    // 0x4210 holds 16 of 31 in each channel, and 16 * 255 / 31 = 131.6 rounds to 132. Shifting the
    // bits up without scaling would give 128, and would leave a full channel at 248 instead of
    // 255.
    QTest::newRow("5-5-5 without masks")
        << packedBmp(40, 16, 0, {}, 3, 1, {0x7FFF, 0x4210, 0x001F})
        << QList<QRgb>{white, qRgb(132, 132, 132), qRgb(0, 0, 255)};
    // 0x0020 is the lowest of the six green bits: 1 * 255 / 63 is 4 when rounded.
    QTest::newRow("5-6-5 masks") << packedBmp(40, 16, 3, {0xF800, 0x07E0, 0x001F}, 2, 2,
                                              {0xFFFF, 0x07E0, 0x0020, 0xF800})
                                 << QList<QRgb>{white, qRgb(0, 255, 0), qRgb(0, 4, 0),
                                                qRgb(255, 0, 0)};
    // Red has two bits here, so 0x10 is 1 of 3 and becomes 85. The height of -2 keeps the listed
    // order in the file, and reading it upside down would swap the two results.
    QTest::newRow("2-3-1 masks, top-down")
        << packedBmp(40, 16, 3, {0x30, 0x0E, 0x01}, 1, -2, {0x3F, 0x10})
        << QList<QRgb>{white, qRgb(85, 0, 0)};
    // In 0xE0000000 both alpha bits are set and red is 512 of 1023, which scales to 128. The last
    // pixel has alpha 0, so it shows white although its colour bits are all zero.
    QTest::newRow("10-10-10-2 with alpha")
        << packedBmp(124, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, 3, 1,
                     {0xFFFFFFFF, 0xE0000000, 0x00000000})
        << QList<QRgb>{white, qRgb(128, 0, 0), white};
    // No alpha mask is given, so the zero top byte of each pixel must not make it transparent.
    QTest::newRow("8-bit masks behind a 52-byte header")
        << packedBmp(52, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}, 2, 1,
                     {0x00102030, 0x00FFFFFF})
        << QList<QRgb>{qRgb(0x10, 0x20, 0x30), white};
    QTest::newRow("alpha bit fields")
        << packedBmp(40, 32, 6, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 2, 1,
                     {0xFF102030, 0x00102030})
        << QList<QRgb>{qRgb(0x10, 0x20, 0x30), white};
}

void TestReading::bitFieldBmps()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QRgb>, expected);
    const ReadResult r = ReadPictureData(file);
    QVERIFY2(r.ok(), qPrintable(r.error.description));
    QCOMPARE(r.image.format(), QImage::Format_RGB32);
    // Collected row by row from the top, the order in which packedBmp takes its pixels, so the two
    // lists can be compared directly.
    QList<QRgb> actual;
    for (int y = 0; y < r.image.height(); ++y)
        for (int x = 0; x < r.image.width(); ++x)
            actual.append(r.image.pixel(x, y));
    QCOMPARE(actual, expected);
}

// The suite's packed-pixel files against its reference renderings, within one level.
void TestReading::bitFieldSuiteFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference");
    const QList<std::pair<const char*, const char*>> files = {
        {"g/rgb16.bmp", "rgb16"},
        {"g/rgb16bfdef.bmp", "rgb16"},
        {"g/rgb16-565.bmp", "rgb16-565"},
        {"g/rgb16-565pal.bmp", "rgb16-565"},
        {"q/rgb16-231.bmp", "rgb16-231"},
        {"q/rgb16-3103.bmp", "rgb16-3103"},
        {"q/rgba16-1924.bmp", "rgba16-1924"},
        {"q/rgba16-4444.bmp", "rgba16-4444"},
        {"q/rgba16-5551.bmp", "rgba16-5551"},
        {"q/rgb32-111110.bmp", "rgb24"},
        {"q/rgb32-7187.bmp", "rgb32-7187"},
        {"q/rgba32-1010102.bmp", "rgba32-1010102"},
        {"q/rgba32-61754.bmp", "rgba32-61754"},
        {"q/rgba32-81284.bmp", "rgba32-81284"},
        {"q/rgb32h52.bmp", "rgb24"},
        {"q/rgba32h56.bmp", "rgba32"},
        {"q/rgba32abf.bmp", "rgba32"},
        {"b/rgb16-880.bmp", "rgb16-880"},
    };
    // The file path also names the row. Several files share a reference, as they hold the same
    // picture in different layouts.
    for (const auto& [file, reference] : files)
        QTest::newRow(file) << QString::fromLatin1(file) << QString::fromLatin1(reference);
}

void TestReading::bitFieldSuiteFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, reference);
    const QString dir = kCorpora + "/bmpsuite-2.8/";
    if (!QFileInfo::exists(dir + file)) QSKIP("test pictures folder absent");
    const ReadResult r = ReadPicture(dir + file);
    QVERIFY2(r.ok(), qPrintable(r.error.description));
    const QImage ref(dir + "reference-png/" + reference + ".png");
    QVERIFY(!ref.isNull());
    QCOMPARE(r.image.size(), ref.size());
    // The canvas shows transparency over white.
    QImage expected(ref.size(), QImage::Format_RGB32);
    // A new QImage has undefined contents, so it must be filled before the reference is drawn over
    // it. Drawing then blends the reference's alpha with this white.
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.drawImage(0, 0, ref);
    painter.end();
    int worst = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            const QRgb a = r.image.pixel(x, y), b = expected.pixel(x, y);
            // Keeps the largest difference in any single channel over the whole picture. One level
            // is allowed for rounding, so one wrong channel in one pixel is enough to fail.
            worst = std::max({worst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)),
                              qAbs(qBlue(a) - qBlue(b))});
        }
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
}

// Header sizes whose products overflow 64 bits must be refused as cut short, not wrap around into
// a size that passes (the sanitizer build aborts on the overflow itself).
void TestReading::hugeBmpSizes_data()
{
    QTest::addColumn<QByteArray>("file");
    // Found by fuzzing: 942804294 wide, 16752329 rows top-down, 14079 bits a pixel.
    QTest::newRow("fuzzed 54 bytes") << QByteArray::fromHex(
        "424dff00ffffffff000000ff000c4e454749460d3238376100ff00ffff36000000000000"
        "c5c5c5c5c5c5c5c5c5c5000003021809003b");
    // The shared header stops just before the bits per pixel, so each row below adds its own depth
    // and compression, and rest fills the 20 bytes left of the 40-byte header. At 65535 bits a
    // pixel the whole picture would take about 3.8e22 bytes, while a signed 64-bit number ends
    // near 9.2e18.
    const QByteArray header = QByteArray::fromHex("424d000000000000000042000000" // file header
                                                  "28000000ffffff7f01000080"     // widest, tallest
                                                  "0100");
    const QByteArray rest = QByteArray::fromHex("0000000000000000000000000000000000000000");
    QTest::newRow("65535 bits a pixel, widest and tallest top-down")
        << header + QByteArray::fromHex("ffff00000000") + rest;
    // The structure check refuses this one before the mask reader sees it; the mask reader,
    // called alone below, must refuse it too.
    QTest::newRow("16-bit bit fields, widest and tallest top-down")
        << header + QByteArray::fromHex("100003000000") + rest +
               QByteArray::fromHex("00f80000e00700001f000000");
}

void TestReading::hugeBmpSizes()
{
    QFETCH(QByteArray, file);
    const ReadResult r = ReadPictureData(file);
    QCOMPARE(r.error.number, 481);
    // Calls the mask reader directly, without the checks that ReadPictureData makes first, so its
    // own size check is tested too. Any status but Done will do, since not every row is a file
    // with masks.
    const MaskedBmp own = readMaskedBmp(file);
    QVERIFY(own.status != MaskedBmpStatus::Done);
    QVERIFY(own.image.isNull());
}

// Runs without a GUI application, so no display is needed. Reading and painting on a QImage work
// this way; a test that used QPixmap or drew text would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestReading)
#include "test_reading.moc"
