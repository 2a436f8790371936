// Picture memory: pooled buffers come back cleared where a cleared picture is asked for, are never
// shared by two live pictures, outlive the windows that made them, and the pool keeps at most two
// spares of a size and nothing once the last image window has closed.

#include "base/PixelMemory.h"
#include "document/DrawingSurface.h"
#include "effects/TiledPicture.h"
#include "formats/DibSection.h"
#include "support/FilesHelpers.h"
#include "support/PictureDiff.h"

#include <QClipboard>
#include <QtTest>
#include <cstring>

using namespace morvane;
using namespace morvane::test;

namespace
{

// 2.4 MB of pixels: pooled, in a 4 MB mapping.
constexpr int kW = 1000, kH = 600;

enum class Maker { ZeroedPicture, FilledPicture, DibCreate, SurfaceResize, SnapshotRestore };

// A spare of the mapping `bytes` takes, every byte 0xA5, left at the top of the pool.
void leaveDirtySpare(qsizetype bytes)
{
    PixelBuffer dirty(bytes, PixelInit::Uninitialized);
    QVERIFY(!dirty.isNull());
    std::memset(dirty.data(), 0xA5, size_t(dirty.size()));
}

// Every pixel equals `value` (compared word for word, alpha byte included).
bool allPixels(const QImage& img, quint32 value)
{
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] != value) return false;
    }
    return true;
}

QImage gradient(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x + seed) & 255, (y * 3 + seed) & 255, (x ^ y) & 255);
    }
    return img;
}

int spares()
{
    return PixelPool::stats().spareBuffers;
}

} // namespace

class TestPixelMemory : public QObject
{
    Q_OBJECT
private slots:
    void init() { PixelPool::releaseSpares(); }

    void reusedBuffersComeBackCleared_data();
    void reusedBuffersComeBackCleared();
    void livePicturesNeverShareABuffer();
    void writesAfterASnapshotLeaveItAlone();
    void firstWriteAfterACommitFindsItsBufferReady();
    void poolKeepsTwoSparesOfASize();
    void poolKeepsNothingWithoutAWindow();
    void closingTheLastWindowGivesEverythingBack();
    void picturesOutliveTheirWindows();
};

void TestPixelMemory::reusedBuffersComeBackCleared_data()
{
    QTest::addColumn<Maker>("maker");
    QTest::newRow("zeroed picture") << Maker::ZeroedPicture;
    QTest::newRow("filled picture") << Maker::FilledPicture;
    QTest::newRow("24-bit buffer, Create") << Maker::DibCreate;
    QTest::newRow("surface resized from nothing") << Maker::SurfaceResize;
    QTest::newRow("snapshot restored into a new buffer") << Maker::SnapshotRestore;
}

// Each way a caller asks for a cleared or fully written buffer gets one, also when the pool
// hands it a buffer another picture has just scribbled over.
void TestPixelMemory::reusedBuffersComeBackCleared()
{
    QFETCH(Maker, maker);
    PixelPool::Keeper keeper;
    const qsizetype pictureBytes = qsizetype(kW) * kH * 4;
    const qsizetype dibBytes = qsizetype(cDIBSection::bytesPerScanLine(kW)) * kH;
    leaveDirtySpare(maker == Maker::DibCreate ? dibBytes : pictureBytes);
    const qint64 reusesBefore = PixelPool::stats().reuses;

    switch (maker) {
    case Maker::ZeroedPicture:
        QVERIFY(allPixels(newPicture(kW, kH, QImage::Format_RGB32, PixelInit::Zeroed), 0));
        break;
    case Maker::FilledPicture:
        QVERIFY(allPixels(newFilledPicture(QSize(kW, kH), QImage::Format_RGB32, 0xFF102030u),
                          0xFF102030u));
        break;
    case Maker::DibCreate: {
        cDIBSection dib;
        QVERIFY(dib.Create(kW, kH));
        const uchar* bits = dib.DIBSectionBitsPtr();
        QVERIFY(std::all_of(bits, bits + dibBytes, [](uchar b) { return b == 0; }));
        break;
    }
    case Maker::SurfaceResize: {
        DrawingSurface s;
        s.setBackColor(rgb24(1, 2, 3));
        QVERIFY(s.tryResize(kW, kH));
        QVERIFY(allPixels(s.image(), 0xFF010203u));
        break;
    }
    case Maker::SnapshotRestore: {
        const QImage picture = gradient(kW, kH, 5);
        QImage edited = picture.copy();
        edited.setPixel(3, 3, qRgb(1, 1, 1)); // one tile differs: the snapshot keeps tiles
        const TiledPicture base = TiledPicture::fromImage(picture);
        const TiledPicture step = TiledPicture::fromImage(edited, &base);
        QImage shown;
        step.toImage(shown);
        MORVANE_COMPARE_PICTURES(shown, edited, Bytes);
        break;
    }
    }
    QCOMPARE(PixelPool::stats().reuses, reusesBefore + 1); // the dirty spare was the one used
}

// A buffer is handed to one picture at a time: pictures made one after another, with others
// freed in between, and the copies made on a first write, all keep their own pixels.
void TestPixelMemory::livePicturesNeverShareABuffer()
{
    PixelPool::Keeper keeper;
    QImage a = newFilledPicture(QSize(kW, kH), QImage::Format_RGB32, 0xFF0000FFu);
    QImage b = newFilledPicture(QSize(kW, kH), QImage::Format_RGB32, 0xFF00FF00u);
    QVERIFY(a.constBits() != b.constBits());
    a = QImage(); // a's buffer waits as a spare
    QImage c = newFilledPicture(QSize(kW, kH), QImage::Format_RGB32, 0xFFFF0000u);
    QImage d = newFilledPicture(QSize(kW, kH), QImage::Format_RGB32, 0xFF123456u);
    QVERIFY(c.constBits() != b.constBits() && d.constBits() != b.constBits() &&
            c.constBits() != d.constBits());
    QVERIFY(allPixels(b, 0xFF00FF00u));
    QVERIFY(allPixels(c, 0xFFFF0000u));

    // The first write to a shared picture copies it into a buffer of its own.
    QImage shared = b;
    makeWritable(shared);
    QVERIFY(shared.constBits() != b.constBits());
    shared.fill(0xFF000000u);
    QVERIFY(allPixels(b, 0xFF00FF00u));

    // And so does drawing on a surface whose picture is committed.
    DrawingSurface s;
    s.setAutoSize(true);
    s.setPicture(d);
    s.commit();
    s.Line(0, 0, kW - 1, kH - 1, rgb24(255, 255, 255), LineMode::BoxFilled);
    QVERIFY(allPixels(s.image(), 0xFFFFFFFFu));
    QVERIFY(allPixels(s.picture(), 0xFF123456u));
    QVERIFY(allPixels(d, 0xFF123456u));
}

// A snapshot may keep the very picture it was taken of; every way of writing to that picture
// afterwards leaves the snapshot as it was.
void TestPixelMemory::writesAfterASnapshotLeaveItAlone()
{
    PixelPool::Keeper keeper;
    const QImage original = gradient(kW, kH, 9);
    DrawingSurface s;
    s.setAutoSize(true);
    QImage opened = newPicture(kW, kH, QImage::Format_RGB32);
    std::memcpy(opened.bits(), original.constBits(), size_t(original.sizeInBytes()));
    s.setPicture(opened);
    opened = QImage();
    s.commit();
    TiledPicture base = TiledPicture::fromImage(s.picture());

    s.PSet(10, 10, rgb24(0, 0, 0));                                  // a stroke
    s.floodFillSurface(500, 300, s.Point(500, 300), rgb24(1, 2, 3)); // a fill
    QImage restored = base.toImage(); // shares the snapshot's picture
    restored.setPixel(0, 0, qRgb(9, 9, 9));
    MORVANE_COMPARE_PICTURES(base.toImage(), original, Bytes);

    // Patching a canvas that shares the snapshot's picture copies it first.
    s.commit();
    const TiledPicture step = TiledPicture::fromImage(s.picture(), &base);
    QImage canvas = base.toImage();
    step.toImage(canvas, &base);
    MORVANE_COMPARE_PICTURES(canvas, s.picture(), Bytes);
    MORVANE_COMPARE_PICTURES(base.toImage(), original, Bytes);

    // The later snapshot keeps the tiles it shares once the first and the picture are gone.
    const QImage expected = s.picture().copy();
    base = TiledPicture();
    canvas = QImage();
    s.setPicture(QImage());
    s.resize(0, 0);
    MORVANE_COMPARE_PICTURES(step.toImage(), expected, Bytes);
}

// The first write after a commit copies the picture; its buffer is made ready in the background
// while a window is open, and not at all once none is.
void TestPixelMemory::firstWriteAfterACommitFindsItsBufferReady()
{
    const auto fresh = [] { return PixelPool::stats().freshMappings; };
    {
        PixelPool::Keeper keeper;
        DrawingSurface s(kW, kH);
        s.commit();
        QTRY_COMPARE(spares(), 1);
        const qint64 reusesBefore = PixelPool::stats().reuses;
        const qint64 freshBefore = fresh();
        s.PSet(5, 5, rgb24(0, 0, 0));
        QCOMPARE(PixelPool::stats().reuses, reusesBefore + 1);
        QCOMPARE(fresh(), freshBefore);
        QVERIFY(s.picture().pixel(5, 5) != s.image().pixel(5, 5));

        // Asked for, then the last keeper goes before it is made: nothing is made.
        s.commit();
        s.PSet(6, 6, rgb24(0, 0, 0));
        const TiledPicture holdsThePicture = TiledPicture::fromImage(s.image());
        s.commit();
    }
    DrawingSurface alone(kW, kH);
    const qint64 freshAfter = fresh();
    alone.commit();
    QTest::qWait(int(PixelPool::kPrepareDelay.count()) * 3);
    QCOMPARE(fresh(), freshAfter);
    QCOMPARE(spares(), 0);
}

void TestPixelMemory::poolKeepsTwoSparesOfASize()
{
    PixelPool::Keeper keeper;
    {
        QList<QImage> four;
        for (int i = 0; i < 4; ++i)
            four.append(newPicture(kW, kH, QImage::Format_RGB32));
    }
    QCOMPARE(spares(), PixelPool::kSparesPerSize);
    QCOMPARE(PixelPool::stats().spareBytes,
             PixelPool::kSparesPerSize * PixelPool::mappedLength(qsizetype(kW) * kH * 4));

    // Taking one leaves one; small pictures never enter the pool.
    QImage again = newPicture(kW, kH, QImage::Format_RGB32);
    QCOMPARE(spares(), 1);
    newPicture(100, 100, QImage::Format_RGB32);
    QCOMPARE(spares(), 1);

    // Many sizes: a few spares in all, not two of each.
    for (int i = 1; i <= 10; ++i)
        newPicture(kW, kH + 600 * i, QImage::Format_RGB32);
    QVERIFY(spares() <= 6);
}

void TestPixelMemory::poolKeepsNothingWithoutAWindow()
{
    const qint64 liveBefore = PixelPool::stats().liveBuffers;
    {
        PixelPool::Keeper keeper;
        newPicture(kW, kH, QImage::Format_RGB32);
        QCOMPARE(spares(), 1);
    }
    QCOMPARE(spares(), 0);
    newPicture(kW, kH, QImage::Format_RGB32);
    QCOMPARE(spares(), 0);
    QCOMPARE(PixelPool::stats().liveBuffers, liveBefore);
}

// Image windows keep the pool while open; once the last one is gone, every buffer has gone
// back to the system.
void TestPixelMemory::closingTheLastWindowGivesEverythingBack()
{
    AppFixture app;
    const qint64 liveBefore = PixelPool::stats().liveBuffers;
    frmImage* a = windowWithPicture(app, gradient(kW, kH, 1), "a.bmp");
    frmImage* b = windowWithPicture(app, gradient(kW, kH, 2), "b.bmp");
    for (frmImage* w : {a, b})
        for (int i = 0; i < 3; ++i)
            paintDot(w, 10 * i, 5);
    QVERIFY(PixelPool::stats().liveBuffers > liveBefore);

    a->setDirtyFlag(false);
    a->subWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(spares() <= PixelPool::kSparesPerSize);
    paintDot(b, 50, 50); // the other window goes on painting from the pool
    QVERIFY(b->picImage->surface().Point(50, 50) == rgb24(255, 0, 0));

    closeAllWindows(app);
    QCOMPARE(app.main->imageWindows().size(), 0);
    const PixelPool::Stats s = PixelPool::stats();
    QCOMPARE(s.spareBuffers, 0);
    QCOMPARE(s.spareBytes, qint64(0));
    QCOMPARE(s.liveBuffers, liveBefore);
    QCOMPARE(s.keepers, 0);
}

// A frame window's picture kept by the clipboard, and another kept by the caller, stay whole
// after every window has closed and the pool has given its spares back.
void TestPixelMemory::picturesOutliveTheirWindows()
{
    AppFixture app;
    const QList<QImage> frames = {gradient(kW, kH, 1).convertToFormat(QImage::Format_Indexed8),
                                  gradient(kW, kH, 2).convertToFormat(QImage::Format_Indexed8),
                                  gradient(kW, kH, 3).convertToFormat(QImage::Format_Indexed8)};
    const QString path = app.home.filePath("frames.gif");
    writeFile(path, animation(frames, true));
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    openThroughToolbar(app, path);
    const QList<frmImage*> windows = app.main->imageWindows();
    QCOMPARE(windows.size(), 3);

    // Painted, so the pictures live in pooled buffers.
    paintDot(windows[0], 7, 7);
    paintDot(windows[1], 8, 8);
    const QImage kept = windows[0]->picImage->surface().picture();
    const QImage expectedKept = kept.copy();
    QGuiApplication::clipboard()->setImage(windows[1]->picImage->surface().picture());
    const QImage expectedClip = windows[1]->picImage->surface().picture().copy();

    closeAllWindows(app);
    QCOMPARE(spares(), 0);
    // Every pixel read: AddressSanitizer reports any read of memory given back.
    MORVANE_COMPARE_PICTURES(kept, expectedKept, Bytes);
    MORVANE_COMPARE_PICTURES(
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), expectedClip,
        Bytes);

    // Pasted into a new window, painted, closed: the clipboard's picture is still whole.
    app.command("pastenew")->trigger();
    QCOMPARE(app.main->imageWindows().size(), 1);
    paintDot(app.main->imageWindows().first(), 1, 1);
    closeAllWindows(app);
    MORVANE_COMPARE_PICTURES(
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), expectedClip,
        Bytes);
}

QTEST_MAIN(TestPixelMemory)
#include "test_pixelmemory.moc"
