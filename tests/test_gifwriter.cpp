// The GIF writer: exact bytes for small pictures worked out by hand from the encoding rules
// (9-bit codes, the table restarting per row and at 253 entries, 255-byte sub-blocks), headers
// and transparency, decoding of larger pictures, and failures that must keep the old file.

#include "FileSizeLimit.h"
#include "formats/Gif.h"
#include "support/PictureDiff.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace morvane;

namespace
{

// Checks GIF output from two sides: against bytes built here without the encoder, and by reading
// files back through Qt's GIF reader. The byte tests encode a picture, cut its sub-blocks out with
// imageData and compare them with a list of codes run through packCodes. They rest on fixed
// offsets: the colour table is 768 bytes, so the descriptor starts at byte 781 and the first
// sub-block at 792 when there is no transparency extension. The last three tests go through
// SaveGIF instead and look at the disk, the error and the busy state.
constexpr int kImageDataOffset = 13 + 768 + 10 + 1; // header, table, descriptor, code size

// Packs 9-bit codes least significant bit first into sub-blocks: an independent statement of
// the output format, used to turn a hand-derived code sequence into the expected bytes.
QByteArray packCodes(const QList<int>& codes)
{
    // The bit counter runs on across codes, so a code may straddle two bytes. The codes 256, 0,
    // 257 set bits 8, 18 and 26, which gives 00 01 04 04. Unused high bits of the last byte stay
    // zero.
    QByteArray bytes;
    int bit = 0;
    for (int code : codes) {
        for (int i = 0; i < 9; ++i, ++bit) {
            if (bit % 8 == 0) bytes.append(char(0));
            if (code & (1 << i)) bytes[bytes.size() - 1] = char(bytes.back() | (1 << (bit % 8)));
        }
    }
    QByteArray blocks;
    // Each block is a count byte followed by up to 255 data bytes. The zero-length block that ends
    // the image data is not added, because imageData cuts it off the file as well.
    for (qsizetype at = 0; at < bytes.size(); at += 255) {
        const qsizetype n = qMin<qsizetype>(255, bytes.size() - at);
        blocks.append(char(n));
        blocks.append(bytes.mid(at, n));
    }
    return blocks;
}

QImage indexedRow(const QList<int>& indices)
{
    QImage img(int(indices.size()), 1, QImage::Format_Indexed8);
    QList<QRgb> table;
    // Red equals the index, so no two entries are alike and a colour lookup could not swap one
    // index for another. With all 256 entries present, any index from 0 to 255 is valid.
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, 255 - i, (i * 7) & 0xFF));
    img.setColorTable(table);
    for (int x = 0; x < indices.size(); ++x)
        img.scanLine(0)[x] = uchar(indices[x]);
    return img;
}

QImage rgbPicture(int w, int h, QRgb color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    return img;
}

QByteArray imageData(const QByteArray& file, bool withExtension = false)
{
    const int start = kImageDataOffset + (withExtension ? 8 : 0);
    // The count bytes stay in the result. Only the last two bytes go: the empty block 00 and the
    // trailer 3b.
    return file.mid(start, file.size() - start - 2); // without terminator and trailer
}

QImage decode(const QByteArray& file)
{
    QImageReader reader;
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setFormat("gif");
    // A failed read gives a null image, and converting that gives a null image again, so a broken
    // file shows up in the caller's size or pixel check. The fixed format lets the result be
    // compared directly with RGB32 sources.
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Both ends are included: range(0, 253) gives 254 numbers.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out.append(i);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot named before the suffix, which then runs once per row.
class TestGifWriter : public QObject
{
    Q_OBJECT

private slots:
    void oneByOneFile();
    void codeSequences_data();
    void codeSequences();
    void subBlockBoundary_data();
    void subBlockBoundary();
    void cubeIndex_data();
    void cubeIndex();
    void transparentIndex_data();
    void transparentIndex();
    void roundTrip_data();
    void roundTrip();
    void progressAndBusy();
    void sizeOverflowRefused();
    void failuresKeepOldFile();
};

void TestGifWriter::oneByOneFile()
{
    GIF gif;
    const QByteArray file = gif.encode(rgbPicture(1, 1, qRgb(0, 0, 0)), false, 0);
    // The 5 is one count byte plus four data bytes, the 2 is the empty block and the trailer. The
    // total of 799 also shows that no extension was written.
    QCOMPARE(file.size(), 13 + 768 + 10 + 1 + 5 + 2);
    QCOMPARE(file.left(13), QByteArray::fromHex("474946383761"
                                                "0100"
                                                "0100"
                                                "f7"
                                                "00"
                                                "00"));
    const QByteArray table = file.mid(13, 768);
    // Entry i holds the red level i % 5, the green level i / 5 % 5 and the blue level i / 25, with
    // levels 00, 40, 80, c0 and ff. Entry 69 = 4 + 15 + 50 is therefore ff c0 80.
    auto entry = [&](int i) { return table.mid(3 * i, 3).toHex(); };
    QCOMPARE(entry(0), QByteArray("000000"));
    QCOMPARE(entry(1), QByteArray("400000"));
    QCOMPARE(entry(5), QByteArray("004000"));
    QCOMPARE(entry(25), QByteArray("000040"));
    QCOMPARE(entry(62), QByteArray("808080"));
    QCOMPARE(entry(4 + 5 * 3 + 25 * 2), QByteArray("ffc080"));
    QCOMPARE(entry(124), QByteArray("ffffff"));
    // The 125 cube colours end at index 124. The first and the last entry after them are checked
    // to be black padding.
    QCOMPARE(entry(125), QByteArray("000000"));
    QCOMPARE(entry(255), QByteArray("000000"));
    // Clear 256, pixel 0, end 257: 27 bits in 4 bytes of one sub-block.
    QCOMPARE(file.mid(781).toHex(), QByteArray("2c"
                                               "00000000"
                                               "0100"
                                               "0100"
                                               "07"
                                               "08"
                                               "04"
                                               "00010404"
                                               "00"
                                               "3b"));
}

void TestGifWriter::codeSequences_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QList<int>>("codes");

    // White is cube entry 124. Code 258 goes to a one-element key and is never sent.
    QTest::newRow("row of one colour grows 259, 260")
        << rgbPicture(10, 1, qRgb(255, 255, 255)) << QList<int>{256, 124, 124, 259, 260, 260, 257};
    // Each row decodes as 1 + 1 + 2 = 4 pixels. The clear code between the rows makes 259 mean two
    // pixels again instead of continuing the strings of the first row.
    QTest::newRow("table restarts every row")
        << rgbPicture(4, 2, qRgb(255, 255, 255))
        << QList<int>{256, 124, 124, 259, 256, 124, 124, 259, 257};
    // Blue is entry 4 * 25 = 100. With one pixel per row no string can form, so each row costs a
    // clear code and one pixel code.
    QTest::newRow("one column") << rgbPicture(1, 3, qRgb(0, 0, 255))
                                << QList<int>{256, 100, 256, 100, 256, 100, 257};

    // Every pair new: entries 258..510 fill at pixel 253; the next miss writes the prefix, then
    // the clear code, and the row goes on with an empty table.
    QList<int> full = {256};
    // These 254 codes leave a decoder with 253 new entries, since the first code after a clear
    // defines none. Its last entry is then 510, and the clear code comes before the table would
    // need codes wider than 9 bits.
    full += range(0, 253);
    full += QList<int>{256, 254, 255, 257};
    QTest::newRow("row fills the table") << indexedRow(range(0, 255)) << full;

    QList<int> afterReset = {256};
    afterReset += range(0, 253);
    afterReset += QList<int>{256, 254, 255, 0, 257};
    QList<int> pixels = range(0, 255);
    // The extra pixel 0 shows that the old strings are gone and that the codes after the clear are
    // plain pixels once more, up to the end code.
    pixels.append(0);
    QTest::newRow("coding goes on after the reset") << indexedRow(pixels) << afterReset;

    // After the reset the key holds one pixel, so pair (7, 7) is a real entry, code 258.
    QList<int> repeat = range(0, 253);
    repeat += QList<int>{7, 7, 7, 7};
    QList<int> repeatCodes = {256};
    repeatCodes += range(0, 253);
    // The four sevens decode as 1 + 2 + 1 pixels. At the start of a row the first pair gets code
    // 259, but after a reset within a row it gets 258, so the two cases need separate rows here.
    repeatCodes += QList<int>{256, 7, 258, 7, 257};
    QTest::newRow("first entry after a reset is matched") << indexedRow(repeat) << repeatCodes;
}

void TestGifWriter::codeSequences()
{
    QFETCH(QImage, picture);
    QFETCH(QList<int>, codes);
    GIF gif;
    const QByteArray file = gif.encode(picture, false, 0);
    // Comparing as hex text makes a failure readable, as raw bytes would contain zeros and control
    // characters.
    QCOMPARE(imageData(file).toHex(), packCodes(codes).toHex());
    QCOMPARE(file.right(2), QByteArray("\x00\x3b", 2));
}

void TestGifWriter::subBlockBoundary_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("blockCounts");
    // Width w without repeated pairs gives w + 2 codes: 226 codes are exactly 255 bytes.
    QTest::newRow("exactly one full block") << 224 << QByteArray("\xff", 1);
    QTest::newRow("one bit into a second block") << 225 << QByteArray("\xff\x01", 2);
}

void TestGifWriter::subBlockBoundary()
{
    QFETCH(int, width);
    QFETCH(QByteArray, blockCounts);
    GIF gif;
    const QByteArray data = imageData(gif.encode(indexedRow(range(0, width - 1)), false, 0));
    QList<int> codes = {256};
    codes += range(0, width - 1);
    codes.append(257);
    QCOMPARE(data.toHex(), packCodes(codes).toHex());
    QByteArray counts;
    // Hops from count byte to count byte. The cast to quint8 matters where char is signed: 0xff
    // would read as -1, the step would be 0 and the loop would never end.
    for (qsizetype at = 0; at < data.size(); at += 1 + quint8(data[at]))
        counts.append(data[at]);
    QCOMPARE(counts.toHex(), blockCounts.toHex());
}

void TestGifWriter::cubeIndex_data()
{
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<int>("index");
    QTest::newRow("black is the first black entry") << qRgb(0, 0, 0) << 0;
    QTest::newRow("white") << qRgb(255, 255, 255) << 124;
    // The midpoints between the levels 0, 64, 128 and 192 are 32, 96 and 160. An exact tie goes
    // down, giving levels 0, 1, 2 and index 55; one more in each channel gives 1, 2, 3 and index
    // 86.
    QTest::newRow("halfway values take the lower level") << qRgb(32, 96, 160) << 0 + 5 * 1 + 25 * 2;
    QTest::newRow("just past halfway") << qRgb(33, 97, 161) << 1 + 5 * 2 + 25 * 3;
    // The top step is 63 wide, not 64, so its midpoint is 223.5: 223 falls to level 3 and 224
    // rises to level 4.
    QTest::newRow("between 192 and 255") << qRgb(223, 224, 200) << 3 + 5 * 4 + 25 * 3;
    QTest::newRow("red channel is the units") << qRgb(255, 0, 0) << 4;
}

void TestGifWriter::cubeIndex()
{
    QFETCH(QRgb, pixel);
    QFETCH(int, index);
    // The index is checked twice, once from the function itself and once as the pixel code in a
    // file, so the encoder cannot use another mapping unnoticed.
    QCOMPARE(gifCubeIndex(pixel), index);
    GIF gif;
    const QByteArray file = gif.encode(rgbPicture(1, 1, pixel), false, 0);
    QCOMPARE(imageData(file).toHex(), packCodes({256, index, 257}).toHex());
}

void TestGifWriter::transparentIndex_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("transColor");
    QTest::addColumn<int>("index");
    QTest::newRow("white on a true-colour picture")
        << rgbPicture(2, 2, qRgb(255, 255, 255)) << rgb24(255, 255, 255) << 124;
    // The transparent colour goes through the same nearest-level mapping as the pixels: 1, 2, 3
    // all fall to level 0, hence index 0.
    QTest::newRow("colour outside the cube")
        << rgbPicture(2, 2, qRgb(1, 2, 3)) << rgb24(1, 2, 3) << 0;
    QImage own = indexedRow({0, 1, 2});
    QList<QRgb> table = {qRgb(9, 9, 9), qRgb(10, 20, 30), qRgb(10, 20, 30)};
    own.setColorTable(table);
    QTest::newRow("own table, first equal entry") << own << rgb24(10, 20, 30) << 1;
    // The picture's table has three entries, 0 to 2, none of them black, so the first match is the
    // first padding entry, 3.
    QTest::newRow("own table padded with black") << own << rgb24(0, 0, 0) << 3;
}

void TestGifWriter::transparentIndex()
{
    QFETCH(QImage, picture);
    QFETCH(int, transColor);
    QFETCH(int, index);
    GIF gif;
    // The colour is passed here too, with transparency off. That it leaves no trace is shown by
    // the comparisons with the other file below.
    const QByteArray plain = gif.encode(picture, false, transColor);
    const QByteArray trans = gif.encode(picture, true, transColor);
    QCOMPARE(plain.left(6), QByteArray("GIF87a"));
    QCOMPARE(trans.left(6), QByteArray("GIF89a"));
    QByteArray extension = QByteArray::fromHex("21f904090000");
    extension.append(char(index));
    extension.append(char(0));
    QCOMPARE(trans.mid(781, 8).toHex(), extension.toHex());
    // Apart from the version and the extension, both files are the same.
    QCOMPARE(trans.mid(6, 775), plain.mid(6, 775));
    QCOMPARE(trans.mid(789), plain.mid(781));
}

void TestGifWriter::roundTrip_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colours");
    // Few colours make long strings and table resets; many make nearly every pixel a code.
    for (int w : {1, 253, 254, 255, 256, 509, 510, 511, 1000}) {
        QTest::addRow("width %d, 2 colours", w) << w << 7 << 2;
        QTest::addRow("width %d, 125 colours", w) << w << 5 << 125;
    }
    QTest::newRow("tall") << 3 << 700 << 3;
}

void TestGifWriter::roundTrip()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colours);
    const auto cube = gifColorCube();
    // A seed taken from the row's own numbers gives the same picture on each run, so a failure can
    // be repeated.
    QRandomGenerator rng(quint32(width * 31 + height * 7 + colours));
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = cube[colours == 2 ? (rng.bounded(8) ? 124 : 3) : rng.bounded(colours)];
    }
    GIF gif;
    const QByteArray file = gif.encode(picture, false, 0);
    const QImage back = decode(file);
    QCOMPARE(back.size(), picture.size());
    MORVANE_COMPARE_PICTURES(back, picture, Equal);

    // The same through the own-table path.
    QImage indexed(width, height, QImage::Format_Indexed8);
    indexed.setColorTable(QList<QRgb>(cube.begin(), cube.end()));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indexed.scanLine(y)[x] = uchar(gifCubeIndex(picture.pixel(x, y)));
    // Both pictures hold the same indices and colours, so the two ways into the encoder must meet
    // in identical bytes, not merely in equal pixels.
    QCOMPARE(gif.encode(indexed, false, 0), file);
}

void TestGifWriter::progressAndBusy()
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.gif");
    const QString second = dir.filePath("second.gif");
    GIF gif;
    QList<int> seen;
    // Starts as true so that the later check fails if the handler never ran. A failing QVERIFY
    // inside the lambda leaves only the lambda, not the test.
    bool nestedResult = true;
    gif.setProgressHandler([&](int percents) {
        seen.append(percents);
        QVERIFY(gif.isBusy());
        // Saving from within the handler reaches the object while it is busy. The call must return
        // false, create no file and leave no error behind in the running save.
        nestedResult = gif.SaveGIF(rgbPicture(2, 2, 0), second, false, 0);
    });
    QVERIFY(gif.SaveGIF(rgbPicture(3, 80, qRgb(255, 0, 0)), first, false, 0));
    // Every tenth row of 80: 12.5 and 62.5 go to the even neighbour, 37.5 and 87.5 up.
    QCOMPARE(seen, (QList<int>{12, 25, 38, 50, 62, 75, 88, 100}));
    QVERIFY(!nestedResult);
    QVERIFY(!QFile::exists(second));
    QVERIFY(!gif.isBusy());
    QVERIFY(!gif.lastError().isError());
    QCOMPARE(decode([&] {
                 QFile f(first);
                 f.open(QIODevice::ReadOnly);
                 return f.readAll();
             }())
                 .pixel(1, 40),
             qRgb(255, 0, 0));
}

void TestGifWriter::sizeOverflowRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.gif");
    GIF gif;
    // 32767 is the largest signed 16-bit number, and the writer stops there although the two-byte
    // width field of a GIF could hold more. The second save uses the same object and path to show
    // that nothing lingers from the refusal.
    QVERIFY(!gif.SaveGIF(rgbPicture(32768, 1, 0), path, false, 0));
    QCOMPARE(gif.lastError().number, 6);
    QCOMPARE(gif.lastError().description, QString("Overflow"));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!gif.isBusy()); // the object stays usable after a failure
    QVERIFY(gif.SaveGIF(rgbPicture(32767, 1, 0), path, false, 0));
}

void TestGifWriter::failuresKeepOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.gif");
    const QByteArray oldBytes("previous contents");
    morvane::test::writeFile(path, oldBytes);
    // Photo-like noise compresses badly: several megabytes of output.
    QImage noise(1500, 1500, QImage::Format_RGB32);
    QRandomGenerator rng(5);
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        // The generator fills all 32 bits; the top byte is forced to FF, the value an RGB32 pixel
        // is expected to carry there.
        for (int x = 0; x < noise.width(); ++x)
            line[x] = 0xFF000000u | rng.generate();
    }
    GIF gif;
    {
        // The limit lives only in this block, so the checks and the second failure below run
        // without it. 256 KiB lets writing begin and then fail midway, and active() makes sure the
        // limit is in force before the result counts.
        FileSizeLimit limit(256 * 1024);
        QVERIFY(limit.active());
        QVERIFY(!gif.SaveGIF(noise, path, false, 0));
    }
    QVERIFY(gif.lastError().isError());
    QCOMPARE(morvane::test::readFile(path), oldBytes);
    // The listing must hold the old file alone: a partly written temporary file left in the folder
    // would show up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.gif"});

    // A folder where the file should be.
    const QString blocked = path + "/inside.gif";
    QVERIFY(!gif.SaveGIF(noise, blocked, false, 0));
    QCOMPARE(gif.lastError().number, 75);
    QCOMPARE(gif.lastError().text(), QString("75 - Path/File access error"));
}

// QImage needs no window system, so a QCoreApplication is enough. The .moc include below is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestGifWriter)
#include "test_gifwriter.moc"
