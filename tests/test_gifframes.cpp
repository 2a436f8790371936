// Splitting GIF files into their images: the block walk must not be fooled by bytes inside image
// data, must find images without a graphic control extension, and must survive any damage.

#include "formats/Gif.h"
#include "formats/GifAnimation.h"
#include "formats/GifFrames.h"
#include "support/GifBuilder.h"
#include "support/PictureDiff.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>

using namespace morvane;

namespace
{

using morvane::test::animatedGif;
using morvane::test::GifImage;
using morvane::test::grid;
using morvane::test::kCorpora;
using morvane::test::lzwCodes;
using morvane::test::readFile;

// Decodes with Qt's own GIF reader, so the bytes GifFrames cuts out are judged by a decoder that
// shares no code with it. A single read() gives the first image only, and a null QImage when the
// bytes cannot be decoded; callers that accept damage rely on that null instead of an error.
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
    // RGB32 carries no alpha, so a colour of plain 0 gives opaque black here, not a transparent
    // picture.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// An animated GIF put together from single-image files of the writer (all 2 x 2, same cube
// table): the first file's prefix, then for each image an optional control block and its image.
QByteArray animation(const QList<QImage>& frames, const QList<bool>& withControl)
{
    // Relies on the writer's layout: 6 bytes of signature, 7 of screen descriptor and 256 * 3 =
    // 768 of colour table, so the first image block starts at byte 781. A writer that chose a
    // smaller table would make both cuts below land in the wrong place.
    GIF gif;
    QByteArray out;
    for (int i = 0; i < frames.size(); ++i) {
        const QByteArray one = gif.encode(frames[i], false, 0);
        if (i == 0) out = one.left(13 + 768);
        // The control block must come directly before the image it describes. Its bytes are 21 F9,
        // length 4, flags 0, delay 0A 00 (low byte first, so 10), transparent index 0 and the
        // closing 0.
        if (withControl[i])
            out += QByteArray::fromHex("21f904000a000000"); // delay 10, no transparency
        // Takes what lies between the prefix and the last byte. The final 1 drops the file's own
        // trailer, which would otherwise end the animation after its first image.
        out += one.mid(13 + 768, one.size() - 13 - 768 - 1);
    }
    // Control blocks belong to version 89a, so the signature is set to it whatever the writer put
    // there.
    out.replace(0, 6, "GIF89a");
    out.append(char(0x3B));
    return out;
}

} // namespace

// Qt Test runs the private slots as tests and first calls the slot of the same name ending in
// _data, if there is one, to fill the rows that QFETCH reads. Tests on picture files skip
// themselves when the folder is absent; the others build their GIFs in memory and run anywhere.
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
    void compositing_data();
    void compositing();
    void ancellFrames_data();
    void ancellFrames();
    void damagedImageData_data();
    void damagedImageData();
    void damagedFilesCompose();
};

void TestGifFrames::builtAnimation_data()
{
    QTest::addColumn<QList<bool>>("withControl");
    QTest::newRow("every image with a control block") << QList<bool>{true, true, true};
    QTest::newRow("no control blocks") << QList<bool>{false, false, false};
    QTest::newRow("mixed") << QList<bool>{false, true, false};
}

// Splits a built animation of three images and checks that every piece stands alone: it ends in a
// trailer, decodes to the picture that went in and parses again as one image. The three colours
// differ, so pieces returned in the wrong order would show.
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
        MORVANE_COMPARE_PICTURES(decode(one).convertToFormat(QImage::Format_RGB32), frames[i],
                                 Compare);
        // A frame file is itself a one-image GIF.
        QCOMPARE(GifFrames::parse(one).count(), 1);
    }
    // Indexes just past the end and below zero must give empty bytes, not an access outside the
    // list.
    QVERIFY(split.frame(3).isEmpty());
    QVERIFY(split.frame(-1).isEmpty());
}

// Three identical pictures, of which only the middle one has a control block, so that block is the
// only thing that can differ. It must not be left with the image before it nor carried over to the
// image after it.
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
    // 781 is the prefix, 8 the control block and 10 the image descriptor, so a first match beyond
    // 799 lies in the image data. A splitter that searched for these bytes instead of stepping
    // over sub-blocks by their lengths would cut the image there.
    QVERIFY(hopper.indexOf(marker) > 781 + 8 + 10);
    const GifFrames split = GifFrames::parse(hopper);
    QCOMPARE(split.count(), 1);
    QVERIFY(split.isComplete());
    const QImage whole = decode(hopper);
    MORVANE_COMPARE_PICTURES(decode(split.frame(0)), whole, Compare);
}

void TestGifFrames::ancellSuite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("images");
    QTest::addColumn<bool>("mustDecode");
    const QString dir = kCorpora + "/gif-test-suite-ancell";
    // Leaves the table with columns but no rows.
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
        // QSettings gives a comma-separated value back as a string list and a single name as a
        // plain string. Joining brings both to one form, in which a missing key and an empty value
        // are alike the empty string.
        const QString frames = conf.value("config/frames").toStringList().join(',');
        const int shown = frames.isEmpty() ? 0 : int(frames.split(',').size());
        const bool rejected = frames.isEmpty();
        const bool emptyImage = name.startsWith("image-zero");
        // The table above wins where it names the file. Otherwise a file with listed frames must
        // hold as many images as frames, and one with none gets -1, which tells ancellSuite() to
        // leave the count unchecked.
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
    // Empty input also splits into 0 images, so without this check an empty fixture would pass the
    // rows that expect 0.
    QVERIFY(!file.isEmpty());
    const GifFrames split = GifFrames::parse(file);
    if (images >= 0) QCOMPARE(split.count(), images);
    for (int i = 0; i < split.count(); ++i) {
        // Runs for the rows that need not decode as well: there the result is ignored, but the
        // split and the decoding must still get through.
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
        // The size Qt reports for the whole file is the reference for its pieces. A piece that
        // fails to decode has size 0 x 0, so the comparison below catches that too as long as the
        // whole file decodes.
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
            // The cut lengths grow by 1 + len / 64: each length up to 64 is tried, which covers
            // the header byte by byte, and later steps widen with the position (101 bytes at
            // 6400), so large files stay quick.
            const GifFrames split = GifFrames::parse(file.left(len));
            QVERIFY(!split.isComplete());
            QVERIFY(split.count() <= full);
            // The trailer is gone from the input, so a piece can only end in one if the splitter
            // adds it.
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
        // No count is checked here, as damage may remove images or make new ones. Only getting
        // through the split and the decoding matters.
        const GifFrames split = GifFrames::parse(data);
        for (int i = 0; i < split.count(); ++i)
            decode(split.frame(i)); // must not crash; the result may be null
        // 13 bytes are the signature and screen descriptor without any colour table. If the
        // descriptor announces a table, the first random bytes stand in its place and the block
        // walk starts behind them.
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
    // 24 bytes, more than a GIF's 13-byte prefix, so the signature must turn it away and not its
    // length.
    QTest::newRow("not a GIF") << QByteArray("\x89PNG\r\n\x1a\n0000000000000000");
    // The 13-byte prefix is whole and has no colour table, but only 3 of the image descriptor's 10
    // bytes follow.
    QTest::newRow("descriptor cut") << QByteArray::fromHex("47494638396101000100000000"
                                                           "2c0000");
    // A complete 1 x 1 image with its trailer; only the version, 00a, keeps it from being
    // accepted.
    QTest::newRow("GIF of no known version")
        << QByteArray::fromHex("474946303061010001000000002c00000000010001000002024401003b");
    // The sub-block announces FF = 255 bytes and 2 follow. The walk must not step past the end,
    // nor count the image.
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

// Pictures are rows of colour letters split by slashes, with a dot for a transparent pixel. After
// the picture come its top left corner and its disposal: 0 unspecified, 1 keep, 2 restore to
// background, 3 restore to previous. Disposal acts only when the next image is drawn, so an
// image's own effect shows one entry later in the expected list.
void TestGifFrames::compositing_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QList<GifImage>>("images");
    QTest::addColumn<QStringList>("expected"); // the screen after each image
    const QString red = "RRR/RRR/RRR";
    QTest::newRow("nothing drawn stays white")
        << QSize(3, 3) << QList<GifImage>{{"K", {1, 1}, 0}, {"R", {0, 0}, 0}}
        << QStringList{"WWW/WKW/WWW", "RWW/WKW/WWW"};
    QTest::newRow("keep, transparency shows what lies below")
        << QSize(3, 3) << QList<GifImage>{{red, {0, 0}, 1}, {"G.", {1, 1}, 1}, {"B", {2, 2}, 1}}
        << QStringList{red, "RRR/RGR/RRR", "RRR/RGR/RRB"};
    QTest::newRow("unspecified disposal keeps too")
        << QSize(3, 3) << QList<GifImage>{{red, {0, 0}, 0}, {".G/G.", {0, 0}, 0}}
        << QStringList{red, "RGR/GRR/RRR"};
    // The whole 2 x 2 rectangle of the second image is cleared, including its transparent corner
    // at (1, 1), which had shown red. The blue pixel at (2, 0) is then drawn on the result.
    QTest::newRow("restore background clears to white")
        << QSize(3, 3) << QList<GifImage>{{red, {0, 0}, 1}, {"GG/G.", {0, 0}, 2}, {"B", {2, 0}, 0}}
        << QStringList{red, "GGR/GRR/RRR", "WWB/WWR/RRR"};
    // Two images in a row ask for restoring: the green pair goes before blue is drawn, and blue
    // goes before black, so both times the plain red screen comes back.
    QTest::newRow("restore previous puts back what was there")
        << QSize(3, 3)
        << QList<GifImage>{{red, {0, 0}, 1}, {"GG", {0, 1}, 3}, {"B", {2, 2}, 3}, {"K", {0, 0}, 0}}
        << QStringList{red, "RRR/GGR/RRR", "RRR/RRR/RRB", "KRR/RRR/RRR"};
    QTest::newRow("restore previous of the first image leaves white")
        << QSize(2, 2) << QList<GifImage>{{"RR", {0, 0}, 3}, {"G", {1, 1}, 0}}
        << QStringList{"RR/WW", "WW/WG"};
    // The order of steps matters here: the first image's area is cleared to white before the
    // screen is saved for the second. Saving earlier would bring red back under the blue pixel.
    QTest::newRow("restore background then previous")
        << QSize(2, 2) << QList<GifImage>{{"RR/RR", {0, 0}, 2}, {"G", {0, 0}, 3}, {"B", {1, 1}, 0}}
        << QStringList{"RR/RR", "GW/WW", "WW/WB"};
    // Of the green image at (2, 1) only one pixel lies on the 3 x 2 screen, and clearing must stay
    // within the same bounds. The last image lies wholly outside and changes nothing, yet still
    // counts as drawn.
    QTest::newRow("images reaching past the screen are cut")
        << QSize(3, 2)
        << QList<GifImage>{{"KKK/KKK", {0, 0}, 1}, {"GGG/GGG", {2, 1}, 2}, {"B", {5, 5}, 0}}
        << QStringList{"KKK/KKK", "KKK/KKG", "KKK/KKW"};
}

// Each image drawn over what the ones before left, under their disposal.
void TestGifFrames::compositing()
{
    QFETCH(QSize, screen);
    QFETCH(QList<GifImage>, images);
    QFETCH(QStringList, expected);
    const GifFrames frames = GifFrames::parse(animatedGif(screen, images));
    QCOMPARE(frames.count(), images.size());
    QCOMPARE(frames.screen(), screen);
    GifAnimation animation(frames);
    QList<QImage> kept;
    for (int i = 0; i < images.size(); ++i) {
        QCOMPARE(animation.drawNext(), 0);
        // Taken after every step and kept to the end, so the last loop can tell whether later
        // drawing wrote into a picture already handed out.
        kept << animation.picture();
        QCOMPARE(kept.last().format(), QImage::Format_RGB32);
        MORVANE_COMPARE_PICTURES(kept.last(), grid(expected[i]), Equal, QString("image %1").arg(i));
    }
    QCOMPARE(animation.drawn(), images.size());
    // Drawing past the last image must report an error instead of repeating it or reading beyond
    // the list.
    QVERIFY(animation.drawNext() != 0); // nothing left to draw
    // The pictures handed out earlier are not changed by the drawing after them.
    for (int i = 0; i < images.size(); ++i)
        MORVANE_COMPARE_PICTURES(kept[i], grid(expected[i]), Equal);
}

void TestGifFrames::ancellFrames_data()
{
    QTest::addColumn<QString>("name");
    const QString dir = kCorpora + "/gif-test-suite-ancell";
    if (!QDir(dir).exists()) return;
    const QStringList tests =
        QString::fromLatin1(readFile(dir + "/TESTS")).split('\n', Qt::SkipEmptyParts);
    // Files with a single image have nothing to composite and get no row. The choice rests on the
    // splitter's own count, which ancellSuite() checks separately.
    for (const QString& name : tests)
        if (GifFrames::parse(readFile(dir + "/" + name + ".gif")).count() > 1)
            QTest::newRow(qPrintable(name)) << name;
}

// Every multi-image file of the suite against its expected frames, transparency over white. A
// shown frame ends at an image with a delay, or at the last image; files the suite marks as
// forced animations show every image.
void TestGifFrames::ancellFrames()
{
    const QString dir = kCorpora + "/gif-test-suite-ancell/";
    // Has to come before QFETCH: without the folder the table has no rows, and Qt Test still calls
    // the function once, with no data to fetch.
    if (!QDir(dir).exists()) QSKIP("test pictures folder absent");
    QFETCH(QString, name);
    const QByteArray file = readFile(dir + name + ".gif");
    const GifFrames frames = GifFrames::parse(file);
    QSettings conf(dir + name + ".conf", QSettings::IniFormat);
    const QStringList shown = conf.value("config/frames").toStringList();
    const bool everyImage = conf.value("config/force-animation").toString() == "yes";
    const QSize screen(conf.value("config/width").toInt(), conf.value("config/height").toInt());
    GifAnimation animation(frames);
    int frame = 0;
    for (int i = 0; i < frames.count(); ++i) {
        QCOMPARE(animation.drawNext(), 0);
        const QByteArrayView control = frames.controlBlock(i);
        // The delay is in bytes 4 and 5, low byte first: 0A 00 gives 10. The casts keep bytes of
        // 80 and above from turning negative where char is signed. An image without a control
        // block counts as delay 0.
        const int delay = control.size() >= 7 ? quint8(control[4]) | quint8(control[5]) << 8 : 0;
        // The image is drawn but not compared, since it is only a part of the next shown frame.
        // Delays 0, 0, 10 make one frame, compared after the third image. The last image is
        // compared whatever its delay.
        if (!everyImage && delay == 0 && i + 1 < frames.count()) continue;
        // Guards the lookup below against more shown frames than the suite lists; the check after
        // the loop catches fewer.
        QVERIFY(frame < shown.size());
        const QByteArray rgba = readFile(dir + conf.value(shown[frame] + "/pixels").toString());
        // Raw pixels, 4 bytes each, row by row without a header. The loop below indexes by the
        // screen size alone, so the length must match first.
        QCOMPARE(rgba.size(), qsizetype(screen.width()) * screen.height() * 4);
        QImage expected(screen, QImage::Format_RGB32);
        for (int p = 0; p < screen.width() * screen.height(); ++p) {
            const int a = quint8(rgba[4 * p + 3]);
            // Lays one colour channel over white. Alpha 255 keeps the value, alpha 0 gives 255,
            // and a value of 0 at alpha 128 gives 255 * 127 / 255 = 127.
            auto over = [&](int c) {
                return (quint8(rgba[4 * p + c]) * a + 255 * (255 - a)) / 255;
            };
            expected.setPixel(p % screen.width(), p / screen.width(),
                              qRgb(over(0), over(1), over(2)));
        }
        MORVANE_COMPARE_PICTURES(animation.picture(), expected, Equal,
                                 QString("frame %1").arg(frame));
        ++frame;
    }
    QCOMPARE(frame, shown.size());
}

// With four colours the codes 0 to 3 are pixels, 4 clears the table, 5 ends the data and 6 is the
// first entry the decoder builds. Pixels that are not reached stay white.
void TestGifFrames::damagedImageData_data()
{
    QTest::addColumn<QByteArray>("data"); // LZW code size and the sub-blocks after it
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("expected"); // the 3 x 1 screen after the image
    // Palette entries 0 to 3: black, red, green, blue.
    QTest::newRow("whole") << lzwCodes({4, 1, 2, 3, 5}) << 0 << "RGB";
    QTest::newRow("no end code") << lzwCodes({4, 1, 2, 3}) << 0 << "RGB";
    QTest::newRow("data ends early") << lzwCodes({4, 1}) << 0 << "RWW";
    // Five pixels for an image of three: the surplus is dropped and not treated as damage.
    QTest::newRow("pixels past the image") << lzwCodes({4, 1, 2, 3, 3, 3, 5}) << 0 << "RGB";
    // Reading 1 then 2 defines entry 6 as red, green. Code 6 therefore gives two pixels, of which
    // only the red one still fits.
    QTest::newRow("earlier entry") << lzwCodes({4, 1, 2, 6, 5}) << 0 << "RGR";
    // Code 6 arrives while it is still being defined. It then means the previous string plus that
    // string's first pixel, red and red, which fills the row.
    QTest::newRow("entry used as it is defined") << lzwCodes({4, 1, 6, 5}) << 0 << "RRR";
    // After a single pixel the next entry would be 6, so 7 refers to nothing. The red pixel
    // decoded before it must remain.
    QTest::newRow("code not yet in the table") << lzwCodes({4, 1, 7, 5}) << 481 << "RWW";
    // Right after a clear there is no previous string to build on, so only a colour code can come
    // first.
    QTest::newRow("first code not a colour") << lzwCodes({4, 6, 5}) << 481 << "WWW";
    QTest::newRow("code size 0") << QByteArray::fromHex("00010000") << 481 << "WWW";
    QTest::newRow("code size 9") << QByteArray::fromHex("09010000") << 481 << "WWW";
    // A valid code size followed directly by the closing empty sub-block counts as data that ended
    // early, not as damage.
    QTest::newRow("no data") << QByteArray::fromHex("0200") << 0 << "WWW";
}

// Image data that stops early shows what it gave; codes no encoder writes are damage.
void TestGifFrames::damagedImageData()
{
    QFETCH(QByteArray, data);
    QFETCH(int, error);
    QFETCH(QString, expected);
    // A 3 x 1 screen whose flag byte 81 announces a global table of 4 entries, the 12 bytes of the
    // second line. The image descriptor covers the whole screen and has no control block before
    // it.
    const QByteArray file = QByteArray::fromHex("47494638396103000100810000"
                                                "000000ff000000ff000000ff"
                                                "2c000000000300010000") +
                            data + char(0x3B);
    const GifFrames frames = GifFrames::parse(file);
    // The split follows sub-block lengths without reading the codes, so even the damaged rows
    // count as one image and the error appears only when drawing.
    QCOMPARE(frames.count(), 1);
    GifAnimation animation(frames);
    QCOMPARE(animation.drawNext(), error);
    // Checked after a failed draw too: the picture must then hold what was decoded before the
    // damage.
    MORVANE_COMPARE_PICTURES(animation.picture(), grid(expected), Equal);
}

// Random damage to every animation of the suite: the walk and the compositing stay inside the
// file and the screen (the sanitizer build reports any stray access), and the picture keeps the
// screen's size.
void TestGifFrames::damagedFilesCompose()
{
    const QDir suite(kCorpora + "/gif-test-suite-ancell");
    if (!suite.exists()) QSKIP("test pictures folder absent");
    QRandomGenerator rng(29);
    for (const QString& name : suite.entryList({"*.gif"})) {
        const QByteArray file = readFile(suite.filePath(name));
        for (int round = 0; round < 60; ++round) {
            QByteArray data = file;
            // One to eight bytes, so that many copies keep enough structure to get past the split
            // and into the compositing.
            const int hits = 1 + int(rng.bounded(8));
            for (int k = 0; k < hits; ++k)
                data[rng.bounded(int(data.size()))] = char(rng.bounded(256));
            const GifFrames frames = GifFrames::parse(data);
            // Damage can turn the screen into 65535 x 65535, whose product does not fit in an int,
            // hence the qint64. Screens above 16777216 pixels, 64 MiB at 4 bytes a pixel, are
            // passed over to keep the rounds affordable.
            if (qint64(frames.screen().width()) * frames.screen().height() > 4096 * 4096) continue;
            GifAnimation animation(frames);
            for (int i = 0; i < frames.count(); ++i) {
                const int error = animation.drawNext();
                // Other errors do not end the loop: the following images are still drawn over the
                // damage and the size is checked each time.
                if (error == 7) break; // a screen too large to hold
                QCOMPARE(animation.picture().size(), frames.screen());
            }
        }
    }
}

// Starts a core application without a window system, which is enough for QImage and QImageReader.
// The moc output is included below because the Q_OBJECT class is defined in this source and not in
// a header.
QTEST_GUILESS_MAIN(TestGifFrames)
#include "test_gifframes.moc"
