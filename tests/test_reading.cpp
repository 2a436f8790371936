// Reading pictures: the size text, the error numbers for files that are not pictures, the size
// allowance, and a sweep over every file of the public suites (no crash, a picture or a message,
// and the suite's verdict where it gives one).

#include "formats/DibSection.h"
#include "formats/ImageReading.h"
#include "formats/JpegTurbo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace morvane;

namespace
{

const QString kCorpora = QStringLiteral(MORVANE_CORPORA);

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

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

} // namespace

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
};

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
    QString path = dir.filePath("absent.jpg");
    if (name == "folder") {
        path = dir.filePath("folder.jpg");
        QVERIFY(QDir(dir.path()).mkdir("folder.jpg"));
    } else if (!name.isEmpty()) {
        path = dir.filePath(name);
        writeFile(path, content);
    }
    const ReadResult r = ReadPicture(path);
    QVERIFY(!r.ok());
    QVERIFY(r.image.isNull());
    QCOMPARE(r.errorNumber, number);
    QCOMPARE(QString::number(r.errorNumber) + " - " + r.description, text);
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
    QVERIFY2(r.ok(), qPrintable(r.description));
    QCOMPARE(r.image.format(), QImage::Format_RGB32);
    QCOMPARE(r.image.size(), QSize(2, 1));
    QCOMPARE(r.image.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(r.image.pixel(1, 0), qRgb(255, 255, 255));
}

void TestReading::largePhotoAllowed()
{
    // 8200 x 6100 is 50 megapixels, beyond Qt's own default allowance of 128 MB.
    QTemporaryDir dir;
    const QString path = dir.filePath("big.jpg");
    {
        cDIBSection dib;
        QVERIFY(dib.Create(8200, 6100));
        QVERIFY(WriteJpegFile(dib, path, 90));
    }
    const ReadResult r = ReadPicture(path);
    QVERIFY2(r.ok(), qPrintable(r.description));
    QCOMPARE(r.image.size(), QSize(8200, 6100));
    QCOMPARE(r.image.format(), QImage::Format_RGB32);
}

void TestReading::oversizedDeclaredRefused()
{
    QTemporaryDir dir;
    const QByteArray jpeg = smallJpeg(dir, 16, 16);
    QVERIFY(!jpeg.isEmpty());
    // Patch the frame header to claim 8200 x 8200 (67.2 megapixels).
    QByteArray big = jpeg;
    const qsizetype sof = big.indexOf("\xFF\xC0");
    QVERIFY(sof > 0);
    big[sof + 5] = char(8200 >> 8);
    big[sof + 6] = char(8200 & 0xFF);
    big[sof + 7] = char(8200 >> 8);
    big[sof + 8] = char(8200 & 0xFF);
    ReadResult r = ReadPictureData(big);
    QCOMPARE(r.errorNumber, 7);
    QVERIFY(r.description.startsWith("Out of memory"));
    QVERIFY(r.description.contains("8200 x 8200"));

    // A GIF whose screen is 65535 x 65535.
    const QByteArray gif = QByteArray::fromHex("474946383961ffffffff000000"
                                               "2c0000000001000100"
                                               "000202440100"
                                               "3b");
    r = ReadPictureData(gif);
    QCOMPARE(r.errorNumber, 7);
}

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
    if (cut) data.truncate(cut);
    const ReadResult r = ReadPictureData(data);
    QCOMPARE(r.errorNumber, 481);
    QVERIFY(r.description.startsWith("Invalid picture"));
}

void TestReading::corpusSweep()
{
    if (!QDir(kCorpora).exists()) QSKIP("test pictures folder absent");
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
            QVERIFY2(known.contains(r.errorNumber), qPrintable(path));
            QVERIFY(!r.description.isEmpty());
            QVERIFY(r.image.isNull());
        }
    }
    QVERIFY(opened > 0 && refused > 0);

    // Good files open and look like their references.
    const QString bmp = kCorpora + "/bmpsuite-2.8/g/";
    for (const QString& name : QDir(bmp).entryList({"*.bmp"})) {
        const ReadResult r = ReadPicture(bmp + name);
        QVERIFY2(r.ok(), qPrintable(name + ": " + r.description));
        const QImage ref(kCorpora + "/bmpsuite-2.8/reference-png/" + name.chopped(4) + ".png");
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
    const QStringList files = {"b/badrle4.bmp", "b/badrle4bis.bmp", "b/badrle4ter.bmp",
                               "q/pal4rlecut.bmp", "q/pal4rletrns.bmp", "q/pal8rlecut.bmp",
                               "q/pal8rletrns.bmp"};
    if (!QFileInfo::exists(dir + files.first())) QSKIP("test pictures folder absent");
    for (const QString& name : files) {
        // Fill the heap with a pattern between reads, so left-over memory would show.
        std::vector<QImage> noise;
        for (int i = 0; i < 8; ++i) {
            noise.emplace_back(127, 64, QImage::Format_Indexed8);
            noise.back().fill(uchar(37 * i + 11));
        }
        const ReadResult first = ReadPicture(dir + name);
        noise.clear();
        const ReadResult second = ReadPicture(dir + name);
        QVERIFY2(first.ok() == second.ok(), qPrintable(name));
        QVERIFY2(first.image == second.image, qPrintable(name));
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
        const QString frames = conf.value("config/frames").toStringList().join(',');
        const bool mustReject = frames.isEmpty();
        const ReadResult r = ReadPicture(dir + "/" + name + ".gif");
        if (kAncellDisagreements.contains(name)) {
            QVERIFY2(r.ok() == mustReject, qPrintable(name + " now agrees with the suite"));
            continue;
        }
        QVERIFY2(r.ok() != mustReject, qPrintable(name + ": " + r.description));
        if (mustReject) continue;
        // The first frame, transparent pixels on white, against the suite's RGBA pixels.
        const QString pixels =
            conf.value(conf.value("config/frames").toStringList().value(0) + "/pixels").toString();
        const QByteArray rgba = readFile(dir + "/" + pixels);
        const int w = conf.value("config/width").toInt(), h = conf.value("config/height").toInt();
        if (pixels.isEmpty() || rgba.size() != qsizetype(w) * h * 4) continue;
        QCOMPARE(r.image.size(), QSize(w, h));
        int wrong = 0;
        for (int i = 0; i < w * h; ++i) {
            const int a = quint8(rgba[4 * i + 3]);
            auto over = [&](int c) {
                return (quint8(rgba[4 * i + c]) * a + 255 * (255 - a)) / 255;
            };
            wrong += r.image.pixel(i % w, i / w) != qRgb(over(0), over(1), over(2));
        }
        if (wrong) differing.append(name);
    }
    QCOMPARE(differing, kAncellPictureDiffers);
}

QTEST_GUILESS_MAIN(TestReading)
#include "test_reading.moc"
