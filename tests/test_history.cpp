// Tiled snapshots and the undo/redo history of an image window.

#include "effects/TileVault.h"
#include "effects/TiledPicture.h"
#include "effects/UndoHistory.h"
#include "support/PictureWords.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cerrno>
#include <cstring>

using namespace morvane;

using morvane::test::randomPicture;

namespace
{

// Tests picture snapshots cut into 64-pixel tiles and the undo history built on them. The snapshot
// tests turn random pictures into TiledPicture objects, change single pixels, and count how many
// tiles the newer snapshot shares with the older one; the pixels must come back exact in each
// case. The history tests feed UndoHistory with pictures recognisable by number, either as scripts
// of one-letter operations or as large pictures with small changes. The last test checks the error
// texts for steps that cannot be read back.
void flip(QImage& img, QPoint p)
{
    // Each colour byte c becomes 255 - c, which can never equal c, so the pixel is sure to differ.
    // On an opaque pixel a second flip restores the first value, which the memory test uses to
    // walk back through its steps.
    img.setPixel(p, ~img.pixel(p) | 0xFF000000u);
}

// Picture number `id` of a history script: its own size and colour, so a restored step shows
// both whether the right picture came back and whether its size did.
QImage scriptPicture(int id)
{
    // Picture 3, for example, is 17 x 11 in the colour (30, 225, 21). The green value 255 - 10 *
    // id stays valid up to number 25, more than the scripts or scriptId use.
    QImage img(8 + 3 * id, 5 + 2 * id, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(10 * id, 255 - 10 * id, 7 * id));
    return img;
}

// Finds the number by rebuilding candidates 0 to 19 and comparing bytes. The result -99 for no
// match differs from the -1 by which the scripts mean that no picture was returned.
int scriptId(const TiledPicture& picture)
{
    for (int id = 0; id < 20; ++id)
        if (morvane::test::samePictures(picture.toImage(), scriptPicture(id),
                                        morvane::test::PictureRule::Bytes))
            return id;
    return -99;
}

// Numbers appear in list order, first entry first; the current picture is the last one in the undo
// list.
QString ids(const QList<UndoHistory::Entry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << QString::number(scriptId(e.picture));
    return out.join(' ');
}

// An entry with an empty key still gets its comma, so "1," means two entries of which the second
// has no key.
QString keys(const QList<UndoHistory::Entry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.key;
    return out.join(',');
}

void scriptRow(const char* name, const char* ops, const char* undoIds, const char* undoKeys,
               const char* redoIds, int uniqueNum, bool canUndo, bool canRedo, int shown)
{
    // The values go in the order of the columns added in script_data, and Qt Test checks their
    // types against those columns, hence the explicit QString conversions.
    QTest::newRow(name) << QString(ops) << QString(undoIds) << QString(undoKeys) << QString(redoIds)
                        << uniqueNum << canUndo << canRedo << shown;
}

} // namespace

// The slots down to patchedRestore work on TiledPicture alone. From script on, they go through
// UndoHistory, and the last pair checks how a failed read is worded.
class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void reuseNeverWritesIntoASharedBuffer();
    void otherFormats_data();
    void otherFormats();
    void tileSharing_data();
    void tileSharing();
    void sizeChange_data();
    void sizeChange();
    void patchedRestore();

    void script_data();
    void script();
    void recordComparesWithTheShownPictureAfterUndo();
    void historyMemoryGrowsByChangedTiles();
    void readBackErrors_data();
    void readBackErrors();
};

void TestHistory::roundTrip_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1x1") << QSize(1, 1);
    QTest::newRow("one full tile") << QSize(64, 64);
    // Sizes one past a multiple of 64 leave the thinnest edge tiles: 65 x 3 has a second tile 1
    // pixel wide, and 130 x 129 makes 3 x 3 tiles, the last ones 2 wide and 1 high.
    QTest::newRow("65x3") << QSize(65, 3);
    QTest::newRow("130x129") << QSize(130, 129);
    QTest::newRow("3x200") << QSize(3, 200);
    QTest::newRow("257x1") << QSize(257, 1);
}

void TestHistory::roundTrip()
{
    QFETCH(QSize, size);
    const QImage img = randomPicture(size.width(), size.height(), quint32(size.width() * 977));
    const TiledPicture tp = TiledPicture::fromImage(img);
    QCOMPARE(tp.size(), size);
    MORVANE_COMPARE_PICTURES(tp.toImage(), img, Bytes);

    // A reused buffer of the right size is written in place, whatever it held.
    QImage reuse(size, QImage::Format_RGB32);
    reuse.fill(Qt::magenta);
    // constBits is needed here, as the non-const bits could detach the image and change the very
    // address being watched.
    const uchar* buffer = reuse.constBits();
    tp.toImage(reuse);
    QCOMPARE(reuse.constBits(), buffer);
    MORVANE_COMPARE_PICTURES(reuse, img, Bytes);

    // One of the wrong size is replaced.
    QImage wrong(size.width() + 1, size.height(), QImage::Format_RGB32);
    tp.toImage(wrong);
    MORVANE_COMPARE_PICTURES(wrong, img, Bytes);
}

void TestHistory::reuseNeverWritesIntoASharedBuffer()
{
    const QImage shown = randomPicture(100, 70, 1);
    // A deep copy: a plain assignment would share the buffer with the shown picture and change
    // along with it, so the comparison could not fail.
    const QImage keep = shown.copy();
    QImage reuse = shown; // shares the buffer, as a canvas and its display would
    TiledPicture::fromImage(randomPicture(100, 70, 2)).toImage(reuse);
    MORVANE_COMPARE_PICTURES(shown, keep, Bytes);
    MORVANE_COMPARE_PICTURES(reuse, randomPicture(100, 70, 2), Bytes);
}

void TestHistory::otherFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("kept");
    QTest::newRow("ARGB32 kept with its alpha")
        << int(QImage::Format_ARGB32) << int(QImage::Format_ARGB32);
    QTest::newRow("premultiplied kept")
        << int(QImage::Format_ARGB32_Premultiplied) << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("RGB888 to RGB32") << int(QImage::Format_RGB888) << int(QImage::Format_RGB32);
    QTest::newRow("Indexed8 to RGB32") << int(QImage::Format_Indexed8) << int(QImage::Format_RGB32);
}

void TestHistory::otherFormats()
{
    QFETCH(int, format);
    QFETCH(int, kept);
    // The expected picture is derived from this converted one, not from the random original,
    // because going to Indexed8 already loses colours. At 70 x 66 there are 2 x 2 tiles with
    // narrow edges.
    QImage src = randomPicture(70, 66, 5).convertToFormat(QImage::Format(format));
    // The colour bytes 10, 20 and 30 are all below the alpha of 40 (hex), so the value is valid as
    // a premultiplied pixel too.
    if (format == kept) src.setPixel(3, 3, 0x40102030u); // a translucent pixel survives as is
    const QImage back = TiledPicture::fromImage(src).toImage();
    QCOMPARE(int(back.format()), kept);
    MORVANE_COMPARE_PICTURES(back, src.convertToFormat(QImage::Format(kept)), Bytes);
}

void TestHistory::tileSharing_data()
{
    // 200 x 150 is 4 x 3 tiles, the last column 8 wide and the last row 22 high.
    QTest::addColumn<QList<QPoint>>("changed");
    QTest::addColumn<QRect>("hint");
    QTest::addColumn<int>("newTiles");

    // An empty hint means that nothing is known about the change: the rows with changed pixels and
    // QRect() still expect the new tiles to be found.
    QTest::newRow("nothing changed") << QList<QPoint>{} << QRect() << 0;
    QTest::newRow("nothing changed, hint over a tile")
        << QList<QPoint>{} << QRect(0, 0, 64, 64) << 0;
    QTest::newRow("3 pixels in one tile")
        << QList<QPoint>{{10, 10}, {11, 10}, {12, 11}} << QRect() << 1;
    // Dividing by 64 gives the tile: the three pixels fall into tiles (0, 0), (1, 0) and (1, 1),
    // so three tiles are new although the pixels touch.
    QTest::newRow("3 pixels round a tile corner")
        << QList<QPoint>{{63, 63}, {64, 63}, {64, 64}} << QRect() << 3;
    QTest::newRow("4 pixels on 4 tiles")
        << QList<QPoint>{{63, 63}, {64, 63}, {63, 64}, {64, 64}} << QRect() << 4;
    QTest::newRow("bottom-right partial tile") << QList<QPoint>{{199, 149}} << QRect() << 1;
    QTest::newRow("exact hint") << QList<QPoint>{{10, 10}} << QRect(10, 10, 1, 1) << 1;
    QTest::newRow("hint over the whole picture")
        << QList<QPoint>{{10, 10}} << QRect(0, 0, 200, 150) << 1;
    QTest::newRow("hint reaching past the picture")
        << QList<QPoint>{{199, 149}} << QRect(150, 100, 500, 500) << 1;
    // The hint covers x from 60 to 79, in tile columns 0 and 1, while the changed pixel at 70 is
    // in column 1. A hint only says where to look; a tile inside it that is equal must still be
    // shared.
    QTest::newRow("hint spanning two tiles, one changed")
        << QList<QPoint>{{70, 5}} << QRect(60, 0, 20, 10) << 1;
}

void TestHistory::tileSharing()
{
    QFETCH(QList<QPoint>, changed);
    QFETCH(QRect, hint);
    QFETCH(int, newTiles);

    const QImage before = randomPicture(200, 150, 7);
    QImage after = before.copy();
    for (const QPoint& p : changed)
        flip(after, p);

    const TiledPicture a = TiledPicture::fromImage(before);
    const TiledPicture b = TiledPicture::fromImage(after, &a, hint);
    QCOMPARE(b.tileCount(), 12);
    // Counting shared tiles shows both faults at once: too few means needless copies, too many
    // means a change was missed.
    QCOMPARE(b.sharedTileCount(a), 12 - newTiles);
    MORVANE_COMPARE_PICTURES(b.toImage(), after, Bytes);
    MORVANE_COMPARE_PICTURES(a.toImage(), before, Bytes); // the older snapshot never changes
}

void TestHistory::sizeChange_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<QPoint>("changed"); // (-1, -1): none; (-2, -2): both pictures all white
    QTest::addColumn<QRect>("hint");
    QTest::addColumn<int>("shared");

    QTest::newRow("canvas grown, full tiles shared")
        << QSize(128, 128) << QSize(200, 130) << QPoint(-1, -1) << QRect() << 4;
    // The columns go from 64 and 36 wide to 64, 64 and 2. Only column 0 keeps its shape, with its
    // two tiles 64 and 36 high, so two are shared.
    QTest::newRow("grown past a narrow edge tile")
        << QSize(100, 100) << QSize(130, 100) << QPoint(-1, -1) << QRect() << 2;
    QTest::newRow("cropped to its corner tile")
        << QSize(200, 150) << QSize(64, 64) << QPoint(-1, -1) << QRect() << 1;
    QTest::newRow("cropped to a part tile")
        << QSize(200, 150) << QSize(50, 40) << QPoint(-1, -1) << QRect() << 0;
    // Pixel (5, 5) lies outside the hint. If the hint were followed, its tile would be shared with
    // the old pixel in it; comparing everything leaves three of the four full tiles shared.
    QTest::newRow("hint ignored across a size change")
        << QSize(128, 128) << QSize(200, 130) << QPoint(5, 5) << QRect(100, 100, 1, 1) << 3;
    // The four full tiles match. The edge column shrinks from 2 to 1 wide and the edge row grows
    // from 1 to 2 high, so no edge tile can be reused.
    QTest::newRow("rotated 130x129 to 129x130")
        << QSize(130, 129) << QSize(129, 130) << QPoint(-1, -1) << QRect() << 4;
    // All white: edge tiles of another shape hold equal words and must still not be shared.
    QTest::newRow("white 100x128 turned to 128x100")
        << QSize(100, 128) << QSize(128, 100) << QPoint(-2, -2) << QRect() << 1;
}

void TestHistory::sizeChange()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(QPoint, changed);
    QFETCH(QRect, hint);
    QFETCH(int, shared);

    QImage before = randomPicture(from.width(), from.height(), 11);
    // The new picture keeps the old one's top-left part, as a canvas resize or crop does.
    QImage after = randomPicture(to.width(), to.height(), 12);
    // Copies the common part row by row at 4 bytes per pixel. The rest of the new picture keeps
    // noise from another seed, so new areas do not match old tiles by chance.
    for (int y = 0; y < std::min(from.height(), to.height()); ++y)
        std::memcpy(after.scanLine(y), before.constScanLine(y),
                    size_t(std::min(from.width(), to.width())) * 4);
    // The flip must come after the copy, which would otherwise overwrite the changed pixel with
    // the old one.
    if (changed.x() >= 0) flip(after, changed);
    if (changed.x() == -2) {
        before.fill(Qt::white);
        after.fill(Qt::white);
    }

    const TiledPicture a = TiledPicture::fromImage(before);
    const TiledPicture b = TiledPicture::fromImage(after, &a, hint);
    QCOMPARE(b.size(), to);
    QCOMPARE(b.sharedTileCount(a), shared);
    MORVANE_COMPARE_PICTURES(b.toImage(), after, Bytes);
}

void TestHistory::patchedRestore()
{
    const QImage imgA = randomPicture(200, 150, 21);
    QImage imgB = imgA.copy();
    flip(imgB, {5, 5});
    flip(imgB, {150, 140});
    const TiledPicture a = TiledPicture::fromImage(imgA);
    const TiledPicture b = TiledPicture::fromImage(imgB, &a);

    QImage canvas = imgA.copy(); // a buffer of its own holding exactly a's pixels
    const uchar* buffer = canvas.constBits();
    // The second argument names the snapshot whose pixels the canvas already holds. It is a
    // promise by the caller: the canvas must match it exactly, since tiles shared by both
    // snapshots need no writing. Here two tiles differ, (0, 0) and (2, 2).
    b.toImage(canvas, &a);
    MORVANE_COMPARE_PICTURES(canvas, imgB, Bytes);
    a.toImage(canvas, &b);
    MORVANE_COMPARE_PICTURES(canvas, imgA, Bytes);
    // After a step in each direction the address is still the same, so both restores wrote into
    // the existing buffer.
    QCOMPARE(canvas.constBits(), buffer);

    // A "holds" of another size says nothing about the buffer: everything is written.
    const TiledPicture c = TiledPicture::fromImage(randomPicture(90, 90, 22));
    QImage other = c.toImage();
    b.toImage(other, &c);
    MORVANE_COMPARE_PICTURES(other, imgB, Bytes);
}

void TestHistory::script_data()
{
    // Operations: r record the next picture (0, 1, 2, ... in recording order), u undo, d redo,
    // c clear redo, D delete collections. `shown` is what the last operation returned when it
    // was an undo or redo: a picture number, or -1 for nothing.
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("undoIds");
    QTest::addColumn<QString>("undoKeys");
    QTest::addColumn<QString>("redoIds");
    QTest::addColumn<int>("uniqueNum");
    QTest::addColumn<bool>("canUndo");
    QTest::addColumn<bool>("canRedo");
    QTest::addColumn<int>("shown");

    //   name, ops, undo ids, undo keys, redo ids, UniqueNum, canUndo, canRedo, shown
    scriptRow("fresh picture", "r", "0", "1", "", 1, false, false, -1);
    // The first entry is the base picture. Undo never removes it and returns nothing when it
    // stands alone.
    scriptRow("undo on a fresh picture", "ru", "0", "1", "", 1, false, false, -1);
    scriptRow("undo on an empty history", "u", "", "", "", 0, false, false, -1);
    scriptRow("redo on an empty history", "d", "", "", "", 0, false, false, -1);
    scriptRow("redo with nothing undone", "rrd", "0 1", "1,2", "", 2, true, false, -1);
    scriptRow("one change", "rr", "0 1", "1,2", "", 2, true, false, -1);
    // Undo moves the top entry to the redo list and returns the picture now on top, here 0, not
    // the one it took away.
    scriptRow("undo it", "rru", "0", "1", "1", 2, false, true, 0);
    // A redone step comes back with an empty key, so the keys read "1," and not "1,2".
    scriptRow("redo it", "rrud", "0 1", "1,", "", 2, true, false, 1);
    // Recording after an undo keeps the redo list. Picture 2 gets key 3 on top of 0, and the redo
    // then puts the old picture 1 above it, giving 0 2 1.
    scriptRow("undo, change, redo", "rrurd", "0 2 1", "1,3,", "", 3, true, false, 1);
    scriptRow("then undo shows the change", "rrurdu", "0 2", "1,3", "1", 3, true, true, 2);
    // The redo list grows at its end and is taken from there: after two undos it reads 2 1, so
    // picture 1 comes back first.
    scriptRow("two undos", "rrruu", "0", "1", "2 1", 3, false, true, 0);
    scriptRow("two undos, two redos", "rrruudd", "0 1 2", "1,,", "", 3, true, false, 2);
    // Four records bring the number to 4. The two undos leave two entries but do not lower it, so
    // a later key cannot repeat one already given out.
    scriptRow("UniqueNum counts steps, not entries", "rrrruu", "0 1", "1,2", "3 2", 4, true, true,
              1);
    scriptRow("clear redo", "rrruc", "0 1", "1,2", "", 3, true, false, -1);
    scriptRow("delete collections", "rrruD", "", "", "", 0, false, false, -1);
    scriptRow("undo after delete", "rrruDu", "", "", "", 0, false, false, -1);
    // Picture numbers run on through the script, hence 3, while the history starts over with key 1
    // and the new picture as its base.
    scriptRow("new base after delete", "rrruDr", "3", "1", "", 1, false, false, -1);
}

void TestHistory::script()
{
    QFETCH(QString, ops);
    QFETCH(QString, undoIds);
    QFETCH(QString, undoKeys);
    QFETCH(QString, redoIds);
    QFETCH(int, uniqueNum);
    QFETCH(bool, canUndo);
    QFETCH(bool, canRedo);
    QFETCH(int, shown);

    UndoHistory h;
    int next = 0;
    std::optional<TiledPicture> last;
    for (QChar op : ops) {
        // Cleared before each operation, so that only the last one decides `shown`. A script
        // ending in r, c or D yields -1 even when an earlier undo returned a picture.
        last.reset();
        switch (op.toLatin1()) {
        case 'r':
            QVERIFY(h.record(scriptPicture(next++)));
            break;
        case 'u':
            last = h.undo();
            break;
        case 'd':
            last = h.redo();
            break;
        case 'c':
            h.clearRedo();
            break;
        case 'D':
            h.deleteCollections();
            break;
        }
    }
    QCOMPARE(ids(h.colUndo()), undoIds);
    QCOMPARE(keys(h.colUndo()), undoKeys);
    QCOMPARE(ids(h.colRedo()), redoIds);
    QCOMPARE(h.uniqueNum(), uniqueNum);
    QCOMPARE(h.canUndo(), canUndo);
    QCOMPARE(h.canRedo(), canRedo);
    QCOMPARE(last ? scriptId(*last) : -1, shown);
    if (last) {
        QCOMPARE(last->size(), scriptPicture(shown).size());
        QVERIFY(last->isSameAs(h.current())); // what is shown is the top of the undo list
    }
}

void TestHistory::recordComparesWithTheShownPictureAfterUndo()
{
    // After an undo the canvas shows the base again; the next step's hint describes changes
    // against that picture, not against the undone one.
    const QImage base = randomPicture(256, 256, 31);
    QImage first = base.copy();
    // The two changes lie in different tiles, (0, 0) and (3, 3). Compared with the undone picture,
    // the second record would look only in the hinted tile and keep the flipped pixel at (3, 3),
    // which the pixel comparison would show.
    flip(first, {3, 3});
    QImage second = base.copy();
    flip(second, {200, 200});

    UndoHistory h;
    h.record(base);
    h.record(first, QRect(3, 3, 1, 1));
    QVERIFY(h.undo());
    QVERIFY(h.record(second, QRect(200, 200, 1, 1)));
    MORVANE_COMPARE_PICTURES(h.current().toImage(), second, Bytes);
    // A 256 x 256 picture has 16 tiles and one changed, so 15 are shared with the base at the
    // front of the undo list.
    QCOMPARE(h.current().sharedTileCount(h.colUndo().first().picture), 15);
}

void TestHistory::historyMemoryGrowsByChangedTiles()
{
    QImage img = randomPicture(512, 512, 41);
    UndoHistory h;
    h.record(img);
    const qint64 base = h.heldBytes();
    QVERIFY(base >= 512 * 512 * 4);
    for (int i = 0; i < 20; ++i) {
        const QPoint p(i * 25, i * 25);
        flip(img, p);
        h.record(img, QRect(p, QSize(1, 1)));
    }
    // The base holds 1 MiB of pixels. Each step changes one pixel and so one tile of 64 * 64 * 4 =
    // 16384 bytes; twenty of them make 327680 bytes, about a third of the base, which leaves room
    // for bookkeeping below the limit of one half. Whole copies would take 20 MiB.
    QVERIFY2(h.heldBytes() < base * 3 / 2, qPrintable(QString::number(h.heldBytes())));
    // Every step still gives back exactly its own picture.
    for (int i = 0; i < 20; ++i) {
        // Takes back the newest flip first: i = 0 restores the pixel at (475, 475). With 21
        // entries, all twenty undos have a picture to return, and the last one gives the base.
        flip(img, QPoint((19 - i) * 25, (19 - i) * 25));
        MORVANE_COMPARE_PICTURES(h.undo()->toImage(), img, Bytes);
    }
}

// What the window tells when a step does not read back: the error and why.
void TestHistory::readBackErrors_data()
{
    QTest::addColumn<int>("trouble");
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    QTest::newRow("memory") << int(ChunkTrouble::OutOfMemory) << 0 << "7 - Out of memory"
                            << "There is not enough memory to bring this step back.";
    // Only this row carries a system error number. Its wording differs between platforms, so the
    // expected text is built with strerror instead of being written out.
    QTest::newRow("read refused") << int(ChunkTrouble::ReadError) << EIO
                                  << "75 - Path/File access error"
                                  << "The history file could not be read: " +
                                         QString::fromLocal8Bit(std::strerror(EIO)) + ".";
    QTest::newRow("cut short") << int(ChunkTrouble::CutShort) << 0 << "75 - Path/File access error"
                               << "The history file was cut short: this step is no longer in it.";
    QTest::newRow("damaged") << int(ChunkTrouble::Damaged) << 0 << "75 - Path/File access error"
                             << "The history file is damaged: this step does not read back as it "
                                "was written.";
}

void TestHistory::readBackErrors()
{
    QFETCH(int, trouble);
    QFETCH(int, cause);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    // The table holds the trouble as a plain int, which is cast back to the enum here.
    const ClassicError error = stepReadBackError({ChunkTrouble(trouble), cause});
    QCOMPARE(error.text(), text);
    QCOMPARE(error.detail, detail);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
