// Splitting GIF files into their images: the block walk must not be fooled by bytes inside image
// data, must find images without a graphic control extension, and must survive any damage.

#include "formats/Gif.h"
#include "formats/GifFrames.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>

#include "support/TestFiles.h"

using namespace morvane;

namespace
{

using morvane::test::kCorpora;
using morvane::test::readFile;

QImage decode(const QByteArray& gif)
{
    QBuffer buffer;
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    return reader.read();
}

QImage solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// An animated GIF put together from single-image files of the writer (all 2 x 2, same cube
// table): the first file's prefix, then for each image an optional control block and its image.
QByteArray animation(const QList<QImage>& frames, const QList<bool>& withControl)
{
    GIF gif;
    QByteArray out;
    for (int i = 0; i < frames.size(); ++i) {
        const QByteArray one = gif.encode(frames[i], false, 0);
        if (i == 0) out = one.left(13 + 768);
        if (withControl[i])
            out += QByteArray::fromHex("21f904000a000000"); // delay 10, no transparency
        out += one.mid(13 + 768, one.size() - 13 - 768 - 1);
    }
    out.replace(0, 6, "GIF89a");
    out.append(char(0x3B));
    return out;
}

} // namespace

class TestGifFrames : public QObject
{
    Q_OBJECT

private slots:
    void builtAnimation_data();
    void builtAnimation();
    void controlBlockGoesWithItsImage();
    void imageDataLookingLikeControlBlock();
    void ancellSuite_data();
    void ancellSuite();
    void pillowFramesDecode();
    void damagedFilesNeverCrash();
    void notGif_data();
    void notGif();
};

void TestGifFrames::builtAnimation_data()
{
    QTest::addColumn<QList<bool>>("withControl");
    QTest::newRow("every image with a control block") << QList<bool>{true, true, true};
    QTest::newRow("no control blocks") << QList<bool>{false, false, false};
    QTest::newRow("mixed") << QList<bool>{false, true, false};
}

void TestGifFrames::builtAnimation()
{
    QFETCH(QList<bool>, withControl);
    const QList<QImage> frames = {solid(2, 2, qRgb(255, 0, 0)), solid(2, 2, qRgb(0, 255, 0)),
                                  solid(2, 2, qRgb(0, 0, 255))};
    const GifFrames split = GifFrames::parse(animation(frames, withControl));
    QCOMPARE(split.count(), 3);
    QVERIFY(split.isComplete());
    for (int i = 0; i < 3; ++i) {
        const QByteArray one = split.frame(i);
        QVERIFY(one.endsWith(char(0x3B)));
        QCOMPARE(decode(one).convertToFormat(QImage::Format_RGB32), frames[i]);
        // A frame file is itself a one-image GIF.
        QCOMPARE(GifFrames::parse(one).count(), 1);
    }
    QVERIFY(split.frame(3).isEmpty());
    QVERIFY(split.frame(-1).isEmpty());
}

void TestGifFrames::controlBlockGoesWithItsImage()
{
    const QList<QImage> frames = {solid(2, 2, 0), solid(2, 2, 0), solid(2, 2, 0)};
    const GifFrames split = GifFrames::parse(animation(frames, {false, true, false}));
    const QByteArray control = QByteArray::fromHex("21f904000a000000");
    QVERIFY(!split.frame(0).contains(control));
    QVERIFY(split.frame(1).contains(control));
    QVERIFY(!split.frame(2).contains(control));
    QVERIFY(split.frame(1).startsWith("GIF89a"));
}

void TestGifFrames::imageDataLookingLikeControlBlock()
{
    if (!QDir(kCorpora).exists()) QSKIP("test pictures folder absent");
    const QByteArray hopper = readFile(kCorpora + "/pillow-edge-subset/gif/hopper.gif");
    // The fixture matters: the only 00 21 F9 in the file lies inside the image data, past the
    // real control block at 781.
    const QByteArray marker("\x00\x21\xF9", 3);
    QVERIFY(hopper.indexOf(marker) > 781 + 8 + 10);
    const GifFrames split = GifFrames::parse(hopper);
    QCOMPARE(split.count(), 1);
    QVERIFY(split.isComplete());
    const QImage whole = decode(hopper);
    QCOMPARE(decode(split.frame(0)), whole);
}

void TestGifFrames::ancellSuite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("images");
    QTest::addColumn<bool>("mustDecode");
    const QString dir = kCorpora + "/gif-test-suite-ancell";
    if (!QDir(dir).exists()) return;
    // Files whose shown frames are built from several images, or that hold no whole image (the
    // image-zero files stop after the descriptor, without even the code size): Morvane gives
    // every image its own window, so it counts whole images.
    const QHash<QString, int> imagesNotFrames = {{"images-combine", 4},
                                                 {"images-overlap", 2},
                                                 {"high-color", 4},
                                                 {"animation-multi-image", 7},
                                                 {"animation-multi-image-explicit-zero-delay", 7},
                                                 {"dispose-restore-previous", 5},
                                                 {"no-data", 0},
                                                 {"max-size", 0},
                                                 {"zero-width", 0},
                                                 {"zero-height", 0},
                                                 {"zero-size", 0},
                                                 {"image-zero-width", 0},
                                                 {"image-zero-height", 0},
                                                 {"image-zero-size", 0}};
    const QStringList tests =
        QString::fromLatin1(readFile(dir + "/TESTS")).split('\n', Qt::SkipEmptyParts);
    for (const QString& name : tests) {
        QSettings conf(dir + "/" + name + ".conf", QSettings::IniFormat);
        const QString frames = conf.value("config/frames").toStringList().join(',');
        const int shown = frames.isEmpty() ? 0 : int(frames.split(',').size());
        const bool rejected = frames.isEmpty();
        const bool emptyImage = name.startsWith("image-zero");
        QTest::newRow(qPrintable(name))
            << name << imagesNotFrames.value(name, rejected ? -1 : shown)
            << (!rejected && !emptyImage && name != "no-data");
    }
}

void TestGifFrames::ancellSuite()
{
    if (!QDir(kCorpora).exists()) QSKIP("test pictures folder absent");
    QFETCH(QString, name);
    QFETCH(int, images);
    QFETCH(bool, mustDecode);
    const QByteArray file = readFile(kCorpora + "/gif-test-suite-ancell/" + name + ".gif");
    QVERIFY(!file.isEmpty());
    const GifFrames split = GifFrames::parse(file);
    if (images >= 0) QCOMPARE(split.count(), images);
    for (int i = 0; i < split.count(); ++i) {
        const QImage frame = decode(split.frame(i));
        if (mustDecode) QVERIFY2(!frame.isNull(), qPrintable(QString("image %1").arg(i)));
    }
}

void TestGifFrames::pillowFramesDecode()
{
    if (!QDir(kCorpora).exists()) QSKIP("test pictures folder absent");
    // Counted by hand from each file's blocks.
    const QList<QPair<QString, int>> files = {{"chi.gif", 31},
                                              {"iss634.gif", 42},
                                              {"dispose_prev.gif", 5},
                                              {"multiple_comments.gif", 5},
                                              {"comment_after_last_frame.gif", 2},
                                              {"transparent_dispose.gif", 3},
                                              {"no_palette.gif", 2}};
    for (const auto& [name, images] : files) {
        const QByteArray file = readFile(kCorpora + "/pillow-edge-subset/gif/" + name);
        const GifFrames split = GifFrames::parse(file);
        QCOMPARE(split.count(), images);
        const QSize screen = decode(file).size();
        for (int i = 0; i < split.count(); ++i)
            QCOMPARE(decode(split.frame(i)).size(), screen);
    }
}

void TestGifFrames::damagedFilesNeverCrash()
{
    if (!QDir(kCorpora).exists()) QSKIP("test pictures folder absent");
    for (const char* name : {"chi.gif", "hopper.gif", "decompression_bomb.gif"}) {
        const QByteArray file =
            readFile(kCorpora + "/pillow-edge-subset/gif/" + QLatin1String(name));
        const int full = GifFrames::parse(file).count();
        // Every cut short of the trailer loses the trailer and at most the image it cuts.
        for (qsizetype len = 0; len < file.size(); len += 1 + len / 64) {
            const GifFrames split = GifFrames::parse(file.left(len));
            QVERIFY(!split.isComplete());
            QVERIFY(split.count() <= full);
            for (int i = 0; i < split.count(); ++i)
                QVERIFY(split.frame(i).endsWith(char(0x3B)));
        }
    }
    // Random bytes behind a valid prefix, and random corruption of a real file.
    QRandomGenerator rng(11);
    const QByteArray chi = readFile(kCorpora + "/pillow-edge-subset/gif/chi.gif");
    for (int round = 0; round < 300; ++round) {
        QByteArray data = chi;
        for (int k = 0; k < 20; ++k)
            data[rng.bounded(int(data.size()))] = char(rng.bounded(256));
        const GifFrames split = GifFrames::parse(data);
        for (int i = 0; i < split.count(); ++i)
            decode(split.frame(i)); // must not crash; the result may be null
        QByteArray noise = chi.left(13);
        for (int k = 0; k < 2000; ++k)
            noise.append(char(rng.bounded(256)));
        GifFrames::parse(noise);
    }
}

void TestGifFrames::notGif_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << QByteArray("GIF89a");
    QTest::newRow("global table cut") << QByteArray::fromHex("474946383961010001008700");
    QTest::newRow("not a GIF") << QByteArray("\x89PNG\r\n\x1a\n0000000000000000");
    QTest::newRow("descriptor cut") << QByteArray::fromHex("47494638396101000100000000"
                                                           "2c0000");
    QTest::newRow("sub-block longer than file")
        << QByteArray::fromHex("47494638396101000100000000"
                               "2c00000000010001000002ff0102");
}

void TestGifFrames::notGif()
{
    QFETCH(QByteArray, data);
    const GifFrames split = GifFrames::parse(data);
    QCOMPARE(split.count(), 0);
    QVERIFY(!split.isComplete());
}

QTEST_GUILESS_MAIN(TestGifFrames)
#include "test_gifframes.moc"
